/*
 * Drives the clue dialog of Form1 as a player would and checks what follows: the button, the
 * cells, the focus and the notice for screen readers. The dialog runs its own event loop, so
 * WhileDialogOpen queues the answering code first and then opens; ClickAndReply builds on it,
 * copies what the dialog showed into a DialogSeen and closes the dialog in a chosen way. Checks on
 * those values come after the dialog is gone, since a failing QVERIFY or QCOMPARE returns from its
 * function. The test slots share `form`, which init() makes anew for each test row, so no solved
 * word carries over.
 */
#include "application.h"
#include "fonts.h"
#include "form1.h"
#include "wayland_dialog.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace {

// Ok and Return accept the dialog, the other three dismiss it; replies() relies on that split. The
// data tables store the values as int and cast them back.
enum class Close { Ok, Return, Cancel, Escape, CloseBox };

// Runs `answer` on the input dialog that `open` shows, while it is open, and
// closes the dialog afterwards whatever `answer` did. Where `open` shows no input
// dialog the test fails there and then: a modal window of another kind is closed
// rather than waited on.
void WhileDialogOpen(const std::function<void()>& open, const std::function<void(QInputDialog&)>& answer)
{
    // The timer goes with it should nothing open.
    QObject armed;
    // Ends up in the failure message: the class name of a modal window found in the dialog's
    // place, or "nothing".
    QString found = QStringLiteral("nothing");
    bool answered = false;
    // Queued before open() is called, because open() does not return while a modal dialog runs its
    // event loop; the timer fires inside that loop. The lambda holds references to locals here, so
    // it must not outlive this call, which `armed` as its context ensures.
    QTimer::singleShot(0, &armed, [&] {
        // Found whether modal or not: its modality is checked by what it does.
        QInputDialog* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QInputDialog*>(window); shown && shown->isVisible())
                dialog = shown;
        if (!dialog) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                found = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
            return;
        }
        answered = true;
        answer(*dialog);
        // Without this a dialog that `answer` left open would keep open() from returning, and the
        // test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    open();
    // qFail records the failure but neither returns nor throws: the caller goes on with whatever
    // its variables held before, so they should start at values that fail its checks.
    if (!answered)
        QTest::qFail(qPrintable(QStringLiteral("no input dialog opened: %1 instead").arg(found)), __FILE__, __LINE__);
}

// Joins the cells from first to last, both included, with "_" for an empty one. A position in the
// result equals the cell's offset only while no cell holds more than one character. A range with
// last below first, such as 0 to -1, gives an empty string.
QString CellsText(const Form1& form, int first, int last)
{
    QString text;
    for (int cell = first; cell <= last; ++cell)
        text += form.Cell(cell)->text().isEmpty() ? QStringLiteral("_") : form.Cell(cell)->text();
    return text;
}

// The 81 cells run through the ten rows in order: cells 0 to 8 hold the first word, 39 to 42 the
// fifth, 75 to 80 the last.
QString AllCells(const Form1& form) { return CellsText(form, 0, 80); }

// The window's controls that have a native window of their own: none should. Where
// the platform keeps native windows apart, as Wayland's sub-surfaces, each costs.
QStringList NativeControls(const Form1& form)
{
    // internalWinId() reads the window id without creating one, whereas winId() would make the
    // very native window this looks for. Top-level children such as dialogs are passed over, as
    // they need a window of their own.
    QStringList native;
    for (const QWidget* control : form.findChildren<QWidget*>())
        if (!control->isWindow() && (control->testAttribute(Qt::WA_NativeWindow) || control->internalWinId()))
            native << control->objectName();
    return native;
}

// Whether a click on a cell of the window behind the open dialog and a key sent to
// that window, as the platform would hand them over, leave the window as it was.
bool LeftAlone(Form1& form)
{
    // The events go to the QWindow rather than to a widget, so the toolkit's own blocking of
    // windows behind a modal dialog gets to act on them. Sent straight to the cell, they would
    // bypass it. If the window were not blocked, the click could move the focus to cell 44 and the
    // key could add a letter, hence both comparisons.
    QWindow* behind = form.windowHandle();
    const QString before = AllCells(form);
    const QWidget* focus = form.focusWidget();
    QTest::mouseClick(behind, Qt::LeftButton, Qt::NoModifier, form.Cell(44)->geometry().center());
    QTest::keyClick(behind, Qt::Key_X);
    return AllCells(form) == before && form.focusWidget() == focus;
}

// Plain copies, since the dialog may be gone when they are checked. The defaults describe a dialog
// that never opened: blocksTheWindow and promptShownWhole start false, so tests that verify them
// fail rather than pass by accident.
struct DialogSeen {
    QString prompt;
    QString title;
    QString accessibleName;
    QString initialText;
    QStringList buttonTexts;
    bool blocksTheWindow = false;
    bool promptShownWhole = false;
    bool promptWrapped = false;
    bool promptFitsOneLine = false;
};

// Answers the input dialog that a click on the button opens, as a person would:
// types the reply and closes it. Every check happens afterwards.
DialogSeen ClickAndReply(QWidget* button, const QString& reply, Close close, bool typeKeys = true)
{
    // The button must sit in a Form1, as the cast is dereferenced unchecked. The order inside the
    // callback matters: the dialog is described and the window behind it tried before the reply is
    // typed, and closing comes last.
    DialogSeen seen;
    Form1& form = *qobject_cast<Form1*>(button->window());
    WhileDialogOpen([button] { QTest::mouseClick(button, Qt::LeftButton); }, [&](QInputDialog& dialog) {
        seen.prompt = dialog.labelText();
        seen.title = dialog.windowTitle();
        seen.accessibleName = QAccessible::queryAccessibleInterface(&dialog)->text(QAccessible::Name);
        seen.blocksTheWindow = LeftAlone(form);
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            seen.buttonTexts << b->text();
        if (auto* label = dialog.findChild<QLabel*>()) {
            // Whole: on one line where it fits the screen, else wrapped to fit it.
            const int screenWidth = dialog.screen()->availableGeometry().width();
            seen.promptWrapped = label->wordWrap();
            // Half the screen's width is the bound for a prompt that surely needs no wrapping. On
            // a screen 1000 pixels wide, a prompt of 400 must stay on one line, while one of 600
            // may or may not wrap.
            seen.promptFitsOneLine = label->fontMetrics().horizontalAdvance(label->text()) < screenWidth / 2;
            // A wrapped label is whole if the height its text needs at the present width is there;
            // an unwrapped one if it is at least as wide as its size hint. Measuring a wrapped
            // label by width alone would miss lines cut off at the bottom.
            const bool allShows = seen.promptWrapped ? label->heightForWidth(label->width()) <= label->height()
                                                     : label->width() >= label->sizeHint().width();
            seen.promptShownWhole = label->text() == dialog.labelText() && allShows
                && dialog.frameGeometry().width() <= screenWidth;
        }
        auto* field = dialog.findChild<QLineEdit*>();
        if (field) {
            seen.initialText = field->text();
            // Typing sends one key event per UTF-16 unit, with the character as text and no key
            // code, so the Cyrillic letters need no keyboard layout. Inserting puts the whole
            // reply in at once, which the 100 000-character reply and the memory test use.
            if (typeKeys) {
                for (const QChar c : reply)
                    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            } else {
                field->insert(reply);
            }
        }
        // Ok and Cancel go through the real buttons, Return and Escape through the text field as
        // the keyboard would reach it, and CloseBox through close(), so each route a player has is
        // tried by itself.
        switch (close) {
        case Close::Ok:
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            break;
        case Close::Return:
            QTest::keyClick(field ? static_cast<QWidget*>(field) : &dialog, Qt::Key_Return);
            break;
        case Close::Cancel:
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            break;
        case Close::Escape:
            QTest::keyClick(field ? static_cast<QWidget*>(field) : &dialog, Qt::Key_Escape);
            break;
        case Close::CloseBox:
            dialog.close();
            break;
        }
    });
    return seen;
}

// The notification that solved words are said with, as screen readers find it.
QAccessibleInterface* Notice(const Form1& form)
{
    // Looks through the form's direct children and takes the first with the notification role.
    // Callers must allow for a null result: there may be no notice before a word is solved.
    for (QObject* child : form.children())
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child))
            if (face->role() == QAccessible::Notification)
                return face;
    return nullptr;
}

// What a notification's labels read, as Orca 43 puts them on a braille display and
// into its list: a label named as the notification itself is passed over.
QString LabelsRead(QAccessibleInterface* notice)
{
    // Labels are joined without a separator, so a test compares the whole line at once. Invisible
    // labels are left out, which makes a notice whose labels are hidden read as empty.
    QStringList read;
    for (int i = 0; i < notice->childCount(); ++i) {
        QAccessibleInterface* child = notice->child(i);
        if (child && child->role() == QAccessible::StaticText && !child->state().invisible
            && child->text(QAccessible::Name) != notice->text(QAccessible::Name))
            read << child->text(QAccessible::Name);
    }
    return read.join(QString());
}

}  // namespace

// Slots with a _data partner run once per row of its table, and init() runs before each of those
// runs. A slot may therefore solve clues or overwrite cells without cleaning up.
class ClueDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void replies_data();
    void replies();
    void fieldOpensEmptyEvenAfterAWrongReply();
    void promptShowsTheClueExactly_data();
    void promptShowsTheClueExactly();
    void dialogSpeaksRussian();
    void dialogTextIsNeverMonospace_data();
    void dialogTextIsNeverMonospace();
    void spaceOrReturnOnTheButtonAsksToo();
    void theControlsStayDrawnByTheWindow();
    void repliesThatOnlyLookRight_data();
    void repliesThatOnlyLookRight();
    void manyWrongRepliesLeaveMemoryFlat();
    void aRightReplyIsToldAndTheFocusMovesOn_data();
    void aRightReplyIsToldAndTheFocusMovesOn();
    void theWordShowsOnceTheWindowIsActiveAgain_data();
    void theWordShowsOnceTheWindowIsActiveAgain();
    void playThrough();

private:
    // The window under test. It is replaced by init() and stays alive between slots; the last one
    // goes with the test object.
    std::unique_ptr<Form1> form;
};

void ClueDialogTest::initTestCase()
{
    // QTEST_MAIN makes a plain QApplication, not the game's Application class, so the names, style
    // and Russian texts are set up here. dialogSpeaksRussian() depends on it.
    ConfigureApplication(*qApp);
}

void ClueDialogTest::init()
{
    // The assignment builds the new window before it destroys the previous one, so for a moment
    // both exist. The wait matters because the tests send clicks that need a window already on the
    // screen.
    form = std::make_unique<Form1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// An empty solvedRow marks a reply that must leave the board untouched. The right words are
// followed by near misses: other capitals, blanks around the word, another clue's answer, and "ё"
// in place of "е". Three rows type the right word but dismiss the dialog, which must count as no
// answer.
void ClueDialogTest::replies_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("close");
    QTest::addColumn<QString>("solvedRow");  // empty: nothing may change

    const int ok = int(Close::Ok);
    QTest::newRow("right reply 1") << 1 << QStringLiteral("плавление") << ok << QStringLiteral("ПЛАВЛЕНИЕ");
    QTest::newRow("right reply 5 by Return") << 5 << QStringLiteral("снег") << int(Close::Return) << QStringLiteral("СНЕГ");
    QTest::newRow("right reply 3") << 3 << QStringLiteral("отвердевание") << ok << QStringLiteral("ОТВЕРДЕВАНИЕ");
    QTest::newRow("right reply 8") << 8 << QStringLiteral("топливо") << ok << QStringLiteral("ТОПЛИВО");
    QTest::newRow("right reply 9") << 9 << QStringLiteral("бензин") << ok << QStringLiteral("БЕНЗИН");
    QTest::newRow("capitals") << 1 << QStringLiteral("ПЛАВЛЕНИЕ") << ok << QString();
    QTest::newRow("capital first letter") << 1 << QStringLiteral("Плавление") << ok << QString();
    QTest::newRow("blank after") << 1 << QStringLiteral("плавление ") << ok << QString();
    QTest::newRow("blank before") << 5 << QStringLiteral(" снег") << ok << QString();
    QTest::newRow("empty OK") << 5 << QString() << ok << QString();
    QTest::newRow("right word, Cancel") << 5 << QStringLiteral("снег") << int(Close::Cancel) << QString();
    QTest::newRow("right word, Escape") << 5 << QStringLiteral("снег") << int(Close::Escape) << QString();
    QTest::newRow("right word, close box") << 5 << QStringLiteral("снег") << int(Close::CloseBox) << QString();
    // Clues 8 and 9 are worded alike but have different answers, so swapping them shows whether
    // the reply is judged by the entry asked and not by the clue's text.
    QTest::newRow("8's answer to 9") << 9 << QStringLiteral("топливо") << ok << QString();
    QTest::newRow("9's answer to 8") << 8 << QStringLiteral("бензин") << ok << QString();
    QTest::newRow("another entry's answer") << 1 << QStringLiteral("снег") << ok << QString();
    QTest::newRow("yo for ye") << 6 << QStringLiteral("испарёние") << ok << QString();
}

void ClueDialogTest::replies()
{
    QFETCH(int, entry);
    QFETCH(QString, reply);
    QFETCH(int, close);
    QFETCH(QString, solvedRow);

    const QString before = AllCells(*form);
    const DialogSeen seen = ClickAndReply(form->ClueButton(entry), reply, Close(close));
    QVERIFY(seen.blocksTheWindow);
    QVERIFY(!QApplication::activeModalWidget());

    // The reply is kept exactly as typed, right or wrong, when the dialog is accepted; a dismissal
    // leaves an empty string.
    const bool accepted = Close(close) == Close::Ok || Close(close) == Close::Return;
    QCOMPARE(form->LatestAnswer(), accepted ? reply : QString());

    const puzzle::ClueEntry& clue = puzzle::Entry(entry);
    // The range is inclusive: clue 5 starts at cell 39 with four letters, so last is 39 + 4 - 1 =
    // 42.
    const int last = clue.firstCell + clue.length - 1;
    if (solvedRow.isEmpty()) {
        QVERIFY(form->ClueButton(entry)->isVisible());
        QCOMPARE(AllCells(*form), before);
    } else {
        QVERIFY(form->ClueButton(entry)->isHidden());
        QCOMPARE(CellsText(*form, clue.firstCell, last), solvedRow);
        // This and the next check show that solving wrote nothing outside the word. At the ends
        // the ranges are empty: for clue 1 the cells 0 to -1 are compared with left(0), for clue 9
        // the cells 81 to 80 with mid(81).
        QCOMPARE(CellsText(*form, 0, clue.firstCell - 1), before.left(clue.firstCell));
        QCOMPARE(CellsText(*form, last + 1, 80), before.mid(last + 1));
        // childAt() returns the topmost visible child at that point, so this holds only if no
        // button or other control covers the word's first cell any more.
        QCOMPARE(form->childAt(form->Cell(clue.firstCell)->geometry().center()), form->Cell(clue.firstCell));
    }
    for (int other = 1; other <= 9; ++other)
        if (other != entry)
            QVERIFY(form->ClueButton(other)->isVisible());
}

// Asks the same clue three times: a wrong reply, a cancel, then the right one. It guards against a
// dialog that remembers the last text and against a wrong reply that blocks later tries.
void ClueDialogTest::fieldOpensEmptyEvenAfterAWrongReply()
{
    const DialogSeen wrong = ClickAndReply(form->ClueButton(4), QStringLiteral("конденсат"), Close::Ok);
    QCOMPARE(wrong.initialText, QString());
    QCOMPARE(form->LatestAnswer(), QStringLiteral("конденсат"));
    const DialogSeen again = ClickAndReply(form->ClueButton(4), QString(), Close::Cancel);
    QCOMPARE(again.initialText, QString());
    QCOMPARE(again.prompt, wrong.prompt);
    // A cancel is an empty reply: it replaces the earlier one.
    QCOMPARE(form->LatestAnswer(), QString());

    const DialogSeen right = ClickAndReply(form->ClueButton(4), QStringLiteral("конденсация"), Close::Ok);
    QCOMPARE(right.initialText, QString());
    QVERIFY(form->ClueButton(4)->isHidden());
}

// The texts are compared character by character, so the blank before a comma and the one at the
// end of clue 2 are part of what is expected. Tidying a clue's wording means changing its row here
// too.
void ClueDialogTest::promptShowsTheClueExactly_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("2, stray blanks") << 2 << QStringLiteral("2. Физическая величина , измеряемая Джоулях. ");
    QTest::newRow("3") << 3 << QStringLiteral("3. Переход вещества из жидкого состояния в твердое .");
    QTest::newRow("4") << 4 << QStringLiteral("4. Переход вещества из парообразного состояние в жидкое .");
    QTest::newRow("7, the longest")
        << 7 << QStringLiteral("7. Процесс, сопровождающийся быстрым образованием и ростом пузырьков жидкости.");
    QTest::newRow("8") << 8 << QStringLiteral("8. Вещество, сжигаемое для получения тепла.");
    QTest::newRow("9, worded as 8") << 9 << QStringLiteral("9. Вещество, сжигаемое для получения тепла.");
}

void ClueDialogTest::promptShowsTheClueExactly()
{
    QFETCH(int, entry);
    QFETCH(QString, prompt);
    const DialogSeen seen = ClickAndReply(form->ClueButton(entry), QString(), Close::Cancel);
    QCOMPARE(seen.prompt, prompt);
    QCOMPARE(seen.title, QString());
    // A screen reader names the dialog by its clue, which the empty title cannot.
    QCOMPARE(seen.accessibleName, QStringLiteral("Вопрос %1").arg(entry));
    QVERIFY(seen.promptShownWhole);
    // A short prompt never wraps; at twice the scale the longest does.
    if (seen.promptFitsOneLine)
        QVERIFY(!seen.promptWrapped);
    // Applies only in a run with QT_SCALE_FACTOR set to 2; an unset variable reads as 0 and the
    // check is skipped.
    if (entry == 7 && qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2)
        QVERIFY(seen.promptWrapped);
}

void ClueDialogTest::dialogSpeaksRussian()
{
    const DialogSeen seen = ClickAndReply(form->ClueButton(6), QString(), Close::Cancel);
    QStringList texts = seen.buttonTexts;
    // Button order differs between platforms and styles. Sorted, the Latin "OK" comes before the
    // Cyrillic text, as QString compares by code unit.
    texts.sort();
    // Qt's Russian translation keeps "OK" as it is.
    QCOMPARE(texts, (QStringList{QStringLiteral("OK"), QStringLiteral("Отмена")}));
}

void ClueDialogTest::dialogTextIsNeverMonospace_data()
{
    QTest::addColumn<QString>("desktopFace");
    QTest::addColumn<QString>("dialogFace");
    // A desktop's own proportional face stays; a monospace one gives way to the window's.
    QTest::newRow("proportional") << QStringLiteral("DejaVu Sans") << QStringLiteral("DejaVu Sans");
    QTest::newRow("monospace") << QStringLiteral("Liberation Mono") << ControlFace();
}

// QFontInfo reports the font really used, not the one requested, so the faces named in the table
// must be installed for the comparison to hold.
void ClueDialogTest::dialogTextIsNeverMonospace()
{
    QFETCH(QString, desktopFace);
    QFETCH(QString, dialogFace);
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(desktopFace, 9));
    QString labelFace, fieldFace;
    // Starts as true so that the last check fails if the dialog never opens and nothing is
    // measured.
    bool fixed = true;
    WhileDialogOpen([this] { QTest::mouseClick(form->ClueButton(3), Qt::LeftButton); }, [&](QInputDialog& dialog) {
        const QFontInfo label(dialog.findChild<QLabel*>()->font());
        const QFontInfo field(dialog.findChild<QLineEdit*>()->font());
        labelFace = label.family();
        fieldFace = field.family();
        fixed = label.fixedPitch() || field.fixedPitch();
    });
    // Put back before the comparisons: a failing one returns at once and would leave the changed
    // font to the tests that follow.
    QApplication::setFont(before);
    QCOMPARE(labelFace, dialogFace);
    QCOMPARE(fieldFace, dialogFace);
    QVERIFY(!fixed);
}

void ClueDialogTest::spaceOrReturnOnTheButtonAsksToo()
{
    // The callback gives no answer, so WhileDialogOpen rejects the dialog and button 1 is still
    // there for the second key. The prefix "1. " shows that the focused button asked its own clue.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        bool asked = false;
        WhileDialogOpen([this, key] { QTest::keyClick(form->ClueButton(1), key); }, [&asked](QInputDialog& dialog) {
            asked = dialog.labelText().startsWith(QStringLiteral("1. "));
        });
        QVERIFY2(asked, qPrintable(QKeySequence(key).toString()));
    }
}

void ClueDialogTest::theControlsStayDrawnByTheWindow()
{
    // A wrong word on purpose: the dialog goes through a full round, yet all nine buttons stay and
    // can be checked for native windows.
    ClickAndReply(form->ClueButton(5), QStringLiteral("вода"), Close::Ok);
    QCOMPARE(NativeControls(*form), QStringList());

    // What the game does to its dialog where it keeps the dialog's window (Qt 6.4 on
    // Wayland), done here: the window is made at once and kept when the dialog closes.
    QInputDialog dialog(form.get());
    HideWhenClosed(dialog);
    QWindow* window = dialog.windowHandle();
    // handle() is the platform's window behind the QWindow. It must exist before the dialog is
    // first shown, because making it later could give the form's controls native windows as well.
    QVERIFY(window && window->handle());
    QCOMPARE(NativeControls(*form), QStringList());
    // Two rounds, as keeping the window shows only on the second: the same QWindow with a live
    // handle must serve both. The timer queued before exec() accepts the dialog from inside its
    // loop.
    for (int shown = 1; shown <= 2; ++shown) {
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.windowHandle(), window);
        QVERIFY(window->handle());
    }
    QCOMPARE(NativeControls(*form), QStringList());
}

// Replies that look like "снег", or contain it, but differ in their characters: Latin letters,
// invisible marks, a NUL, a newline. The first repeats the four letters 25 000 times, to show that
// length alone does no harm.
void ClueDialogTest::repliesThatOnlyLookRight_data()
{
    QTest::addColumn<QString>("reply");
    QString huge;
    for (int i = 0; i < 25000; ++i)
        huge += QStringLiteral("снег");
    QTest::newRow("100 000 characters") << huge;
    QTest::newRow("Latin c and e") << QStringLiteral("cнeг");
    QTest::newRow("zero-width space") << QStringLiteral("сн\u200Bег");
    QTest::newRow("right-to-left mark") << QStringLiteral("\u200Fснег");
    QTest::newRow("combining accent") << QStringLiteral("сне\u0301г");
    QTest::newRow("NUL inside") << (QStringLiteral("сн") + QChar(u'\0') + QStringLiteral("ег"));
    QTest::newRow("emoji") << QStringLiteral("снег\U0001F328");
    QTest::newRow("trailing newline") << QStringLiteral("снег\n");
}

void ClueDialogTest::repliesThatOnlyLookRight()
{
    QFETCH(QString, reply);
    const QString before = AllCells(*form);
    const DialogSeen seen = ClickAndReply(form->ClueButton(5), reply, Close::Ok, false);
    // The reply arrives whole and unchanged, and is refused.
    QCOMPARE(form->LatestAnswer().size(), reply.size());
    // Compared whole, so a field that dropped a newline or cut at the NUL would fail here even
    // though the reply is refused either way. Sizes are in UTF-16 units: the emoji counts as two,
    // which makes that reply 6 long.
    QCOMPARE(form->LatestAnswer(), reply);
    QVERIFY(form->ClueButton(5)->isVisible());
    QCOMPARE(AllCells(*form), before);

    // The same clue must still accept the plain word after the odd reply.
    ClickAndReply(form->ClueButton(5), QStringLiteral("снег"), Close::Ok);
    QVERIFY(form->ClueButton(5)->isHidden());
    QCOMPARE(CellsText(*form, 39, 42), QStringLiteral("СНЕГ"));
}

namespace {

// Resident memory of this process in KiB, or -1 if it cannot be read; the caller's check for a
// positive value catches that.
qint64 ResidentKiB()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<qint64>(counters.WorkingSetSize / 1024);
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages. With pages of 4096 bytes the factor is 4,
    // so 5000 pages give 20 000 KiB. A missing field converts to 0.
    return fields.value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

}  // namespace

void ClueDialogTest::manyWrongRepliesLeaveMemoryFlat()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine; its leak check covers this build");
#endif
    // Odd rounds accept a wrong word, even ones cancel. The clue is 1 + i % 9, and as 9 is odd, 18
    // rounds in a row give each clue both treatments.
    const auto reply = [this](int i) {
        if (i % 2)
            ClickAndReply(form->ClueButton(1 + i % 9), QStringLiteral("неверно"), Close::Ok, false);
        else
            ClickAndReply(form->ClueButton(1 + i % 9), QString(), Close::Cancel);
    };
    // Caches (glyphs, style, dialog resources) fill up first.
    for (int i = 0; i < 200; ++i)
        reply(i);
    const qint64 before = ResidentKiB();
    QVERIFY(before > 0);
    for (int i = 0; i < 1000; ++i)
        reply(i);
    const qint64 after = ResidentKiB();
    // Less than 1024 KiB over 1000 dialogs allows about one KiB for each, so a leaked dialog would
    // go well past it while small shifts in the allocator pass.
    QVERIFY2(after - before < 1024, qPrintable(QStringLiteral("grew from %1 KiB to %2 KiB").arg(before).arg(after)));
    for (int entry = 1; entry <= 9; ++entry)
        QVERIFY(form->ClueButton(entry)->isVisible());
}

// focusAfter names the control expected to hold the focus. It goes to the next unsolved clue,
// skips solved ones, and wraps from 9 to 1. With no clue left it lands on Text1_9, beyond the nine
// cells of word 1. An empty `told` means that nothing new may be announced.
void ClueDialogTest::aRightReplyIsToldAndTheFocusMovesOn_data()
{
    QTest::addColumn<QList<int>>("solvedBefore");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("1, to the next clue, not into the word") << QList<int>{} << 1 << QStringLiteral("плавление")
        << QStringLiteral("Слово 1 разгадано: ПЛАВЛЕНИЕ") << QStringLiteral("Command2");
    QTest::newRow("2, to the next clue, not under it") << QList<int>{} << 2 << QStringLiteral("энергия")
        << QStringLiteral("Слово 2 разгадано: ЭНЕРГИЯ") << QStringLiteral("Command3");
    QTest::newRow("5, past the solved 6") << QList<int>{6} << 5 << QStringLiteral("снег")
        << QStringLiteral("Слово 5 разгадано: СНЕГ") << QStringLiteral("Command7");
    QTest::newRow("9, round to the first") << QList<int>{} << 9 << QStringLiteral("бензин")
        << QStringLiteral("Слово 9 разгадано: БЕНЗИН") << QStringLiteral("Command1");
    QTest::newRow("the last, past its own word") << QList<int>{2, 3, 4, 5, 6, 7, 8, 9} << 1
        << QStringLiteral("плавление") << QStringLiteral("Слово 1 разгадано: ПЛАВЛЕНИЕ")
        << QStringLiteral("Text1_9");
    QTest::newRow("wrong: nothing told, focus stays") << QList<int>{} << 5 << QStringLiteral("лёд")
        << QString() << QStringLiteral("Command5");
}

void ClueDialogTest::aRightReplyIsToldAndTheFocusMovesOn()
{
    QFETCH(QList<int>, solvedBefore);
    QFETCH(int, entry);
    QFETCH(QString, reply);
    QFETCH(QString, told);
    QFETCH(QString, focusAfter);

    for (const int solved : solvedBefore) {
        const puzzle::ClueEntry& clue = puzzle::Entry(solved);
        // Solved through the dialog like any other word, so the focus and the notice are in the
        // state that real play would leave.
        ClickAndReply(form->ClueButton(solved), QString::fromStdU16String(std::u16string(clue.answer)), Close::Ok);
        QVERIFY(form->ClueButton(solved)->isHidden());
    }
    // Taken before the reply, because a notice from an earlier word may still be there; a wrong
    // reply must leave its text as it was.
    const QString before = Notice(*form) ? LabelsRead(Notice(*form)) : QString();
    ClickAndReply(form->ClueButton(entry), reply, Close::Ok);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(form->focusWidget());
    QCOMPARE(form->focusWidget()->objectName(), focusAfter);
    QAccessibleInterface* notice = Notice(*form);
    if (told.isEmpty()) {
        QVERIFY(!notice || LabelsRead(notice) == before);
    } else {
        QVERIFY(notice);
        QCOMPARE(LabelsRead(notice), told);
    }
}

void ClueDialogTest::theWordShowsOnceTheWindowIsActiveAgain_data()
{
    QTest::addColumn<bool>("activated");
    QTest::newRow("activated again") << true;
    QTest::newRow("never activated, as with no window manager") << false;
}

// A screen reader presents a window activated again after a dialog, and its
// focus, anew: on a braille display that would take the word's place.
void ClueDialogTest::theWordShowsOnceTheWindowIsActiveAgain()
{
    QFETCH(bool, activated);

    ClickAndReply(form->ClueButton(2), QStringLiteral("энергия"), Close::Ok);
    QAccessibleInterface* notice = Notice(*form);
    QVERIFY(notice);
    // Confirms the starting point: the closing dialog has not made the form active by itself, and
    // the notice is still hidden. Otherwise the times measured below would mean nothing.
    QVERIFY(!form->isActiveWindow());
    QVERIFY(notice->state().invisible);
    QElapsedTimer waited;
    waited.start();
    if (activated)
        form->activateWindow();
    // The two rows have separate bounds. After activation the notice must show within 500 ms;
    // without it, not before 900 ms, as a fallback. One that came at 700 ms would fail both rows,
    // which keeps the two routes apart.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->state().invisible, 3000);
    if (activated)
        QVERIFY2(waited.elapsed() < 500, qPrintable(QString::number(waited.elapsed())));
    else
        QVERIFY2(waited.elapsed() >= 900, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(LabelsRead(notice), QStringLiteral("Слово 2 разгадано: ЭНЕРГИЯ"));
}

void ClueDialogTest::playThrough()
{
    // The player's own letters: row 5 will be solved over them, row 6 never is.
    form->Cell(44)->setText(QStringLiteral("Ж"));
    // Two letters in one cell shift the positions in AllCells(), but cell 50 lies in the sixth
    // word, cells 43 to 51, and solving that word must replace both.
    form->Cell(50)->setText(QStringLiteral("ЩЩ"));
    form->Cell(53)->setText(QStringLiteral("Ы"));
    form->Cell(52)->clear();

    const QString answers[] = {
        QStringLiteral("плавление"), QStringLiteral("энергия"), QStringLiteral("отвердевание"),
        QStringLiteral("конденсация"), QStringLiteral("снег"), QStringLiteral("испарение"),
        QStringLiteral("кипение"), QStringLiteral("топливо"), QStringLiteral("бензин"),
    };
    // The clues are taken out of order, each with a wrong reply first, so no step can depend on
    // the previous number having been solved. The answer sits one place lower than its number:
    // clue 6 takes answers[5].
    for (const int entry : {6, 9, 1, 5, 2, 8, 3, 7, 4}) {
        ClickAndReply(form->ClueButton(entry), QStringLiteral("неверно"), Close::Ok);
        QVERIFY(form->ClueButton(entry)->isVisible());
        ClickAndReply(form->ClueButton(entry), answers[entry - 1], Close::Ok);
        QVERIFY2(form->ClueButton(entry)->isHidden(), qPrintable(QString::number(entry)));
    }

    QCOMPARE(CellsText(*form, 43, 51), QStringLiteral("ИСПАРЕНИЕ"));
    // No clue fills cells 52 to 60, so the emptied cell 52 and the player's letter in 53 must
    // outlast all nine answers.
    QCOMPARE(CellsText(*form, 52, 60), QStringLiteral("_ЫСТОЯНИЕ"));
    QCOMPARE(AllCells(*form),
             QStringLiteral("ПЛАВЛЕНИЕ" "ЭНЕРГИЯ" "ОТВЕРДЕВАНИЕ" "КОНДЕНСАЦИЯ" "СНЕГ" "ИСПАРЕНИЕ"
                            "_ЫСТОЯНИЕ" "КИПЕНИЕ" "ТОПЛИВО" "БЕНЗИН"));
    for (int entry = 1; entry <= 9; ++entry)
        QVERIFY(form->ClueButton(entry)->isHidden());

    // Nothing follows the ninth answer.
    QTest::qWait(50);
    // Checked after the event loop has run for 50 ms, so a message box or window opened by a
    // queued event would have appeared by then. The form must be the sole visible top-level
    // window.
    QVERIFY(!QApplication::activeModalWidget());
    QWidgetList open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            open << window;
    QCOMPARE(open, QWidgetList{form.get()});
}

QTEST_MAIN(ClueDialogTest)
#include "clue_dialog_test.moc"
