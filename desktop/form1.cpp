#include "form1.h"
#include "controls.h"
#include "face.h"
#include "input_box.h"
#include "placement.h"
#include "spoken.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

namespace {

constexpr int GridMargin = 8;
constexpr int CellPitch = 32;
// One pixel more than the pitch, so that neighbours share their border lines.
constexpr int CellSize = 33;

const QColor WindowBlue(0, 0, 255);
const QColor ButtonFace(128, 128, 255);

QFont SansSerif(qreal points, bool bold)
{
    QFont font(ControlFace());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QRect CellRect(puzzle::CellPosition at)
{
    return {GridMargin + CellPitch * at.column, GridMargin + CellPitch * at.row, CellSize, CellSize};
}

QString FromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string_view ToU16(const QString& text)
{
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

}  // namespace

// Said once when a reply solves an entry. Qt 6.4 has no announcement of its own;
// a notification that shows is what screen readers present unasked.
class SolvedNotice : public QAccessibleObject {
public:
    SolvedNotice(QObject* owner, QWidget* window) : QAccessibleObject(owner), window(window) {}
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? said : QString(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    void Say(const QString& text)
    {
        said = text;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    QWidget* window;
    QString said;
};

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Зоривек"));
    resize(399, 336);
    QPalette background = palette();
    background.setColor(QPalette::Window, WindowBlue);
    setPalette(background);
    setAutoFillBackground(true);
    // The cells take the window's font as they are made, rather than laying out
    // their text again for a font of their own.
    setFont(SansSerif(18, true));
    CellMargins = CellTextMargins(font());

    // Later siblings lie above earlier ones.
    for (const puzzle::Control& control : puzzle::StackingOrder)
        control.isButton ? CreateClueButton(control.number) : CreateCell(control.number);

    for (const auto& initial : puzzle::InitialLetters)
        Text1[static_cast<std::size_t>(initial.cell)]->setText(QString(QChar(initial.letter)));

    ChainTabOrder();
    ClueButton(1)->setFocus();
    CentreOnScreen();
}

void Form1::CreateCell(int cell)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Text1_%1").arg(cell));
    const puzzle::CellPosition at = puzzle::PositionOfCell(cell);
    edit->setGeometry(CellRect(at));
    edit->setAlignment(Qt::AlignCenter);
    edit->setTextMargins(CellMargins);
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setAccessibleName(FromU16(puzzle::SpokenCellName(cell, true)));
    if (cell == 0) {
        // A fixed background takes a fixed text colour: a dark theme's light text
        // would vanish on white.
        QPalette white = edit->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, Qt::black);
        edit->setPalette(white);
    }
    Text1[static_cast<std::size_t>(cell)] = edit;
}

void Form1::CreateClueButton(int entry)
{
    const puzzle::ClueEntry& clue = puzzle::Entry(entry);
    auto* button = new QPushButton(QString::number(entry), this);
    button->setObjectName(QString::fromLatin1(clue.button.data(), static_cast<qsizetype>(clue.button.size())));
    button->setGeometry(CellRect(puzzle::PositionOfCell(clue.firstCell)));
    button->setFont(entry == 2 ? SansSerif(12, true) : SansSerif(13.5, false));
    // Flat and filled: Fusion paints a raised button's colour as a lighter gradient,
    // and a style sheet would cost the start a tenth of its time.
    button->setFlat(true);
    button->setAutoFillBackground(true);
    QPalette face = button->palette();
    face.setColor(QPalette::Button, ButtonFace);
    // Black reads at 6.4:1 on the face, whatever the theme; white would at 3.3:1.
    face.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(face);
    button->installEventFilter(this);
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
    button->setAccessibleName(FromU16(puzzle::SpokenClueName(entry)));
    button->setAccessibleDescription(FromU16(clue.clue));
    connect(button, &QPushButton::clicked, this, [this, entry] { OnClueButtonClick(entry); });
    Command[static_cast<std::size_t>(entry - 1)] = button;
}

// Fusion shows no focus on a flat button: there the button that the keyboard has
// reached is raised, as Fusion marks focus only once the keyboard moves it. Styles
// that frame the focus on a flat button (Windows') keep it flat, and so its face.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const auto* proxy = qobject_cast<const QProxyStyle*>(style());
    const QStyle* drawing = proxy ? proxy->baseStyle() : style();
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && drawing->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || testAttribute(Qt::WA_KeyboardFocusChange);
            button->setFlat(!(event->type() == QEvent::FocusIn && byKeyboard));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ChainTabOrder()
{
    QWidget* previous = nullptr;
    for (const puzzle::Control& control : puzzle::TabOrder) {
        QWidget* next = control.isButton ? static_cast<QWidget*>(ClueButton(control.number)) : Cell(control.number);
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void Form1::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        CentreFrameOn(*this, screen->availableGeometry());
}

QPushButton* Form1::ClueButton(int entry) const
{
    return Command[static_cast<std::size_t>(puzzle::Entry(entry).number - 1)];
}

QLineEdit* Form1::Cell(int cell) const
{
    return Text1[static_cast<std::size_t>(puzzle::CheckedCell(cell))];
}

void Form1::HideClueButton(int entry)
{
    QPushButton* button = ClueButton(entry);
    // The focus moves on only once the word is written: a screen reader reads a
    // letter that lands in the focused cell as a typed key.
    if (focusWidget() == button) {
        FocusAfterReveal = button;
        button->clearFocus();
    }
    button->hide();
    const int cell = puzzle::Entry(entry).firstCell;
    Cell(cell)->setAccessibleName(FromU16(puzzle::SpokenCellName(cell, false)));
}

void Form1::SetCellText(int cell, std::u16string_view text)
{
    Cell(cell)->setText(FromU16(text));
}

void Form1::OnClueButtonClick(int entry)
{
    // No exception may cross the event loop: this is the one place a click can fail.
    try {
        const puzzle::ClueEntry& clue = puzzle::Entry(entry);
        Answer = ShowInputBox(FromU16(clue.clue), QString(), FromU16(puzzle::SpokenClueName(entry)));
        if (puzzle::TryAnswer(entry, ToU16(Answer), *this))
            AfterReveal(clue);
    } catch (const std::exception& failure) {
        ReportFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        ReportFailure(QStringLiteral("unknown failure"));
    }
}

void Form1::AfterReveal(const puzzle::ClueEntry& clue)
{
    // The notice needs an object of its own: the window's is taken by the window.
    if (!Notice)
        Notice = new SolvedNotice(new QObject(this), this);
    Notice->Say(FromU16(puzzle::SolvedMessage(clue.number)));
    if (QWidget* hidden = std::exchange(FocusAfterReveal, nullptr))
        if (QWidget* next = NextFocusAfterReveal(hidden, clue))
            next->setFocus(Qt::TabFocusReason);
}

// The next clue in tab order, or once none is left, the next control outside the
// word just written: a screen reader reads a focused cell that has just been
// written as a lone letter.
QWidget* Form1::NextFocusAfterReveal(QWidget* hidden, const puzzle::ClueEntry& clue) const
{
    const auto takesFocus = [this](QWidget* w) {
        return w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    const auto written = [&clue, this](QWidget* w) {
        for (int cell = clue.firstCell; cell < clue.firstCell + clue.length; ++cell)
            if (w == Cell(cell))
                return true;
        return false;
    };
    for (const bool buttonsOnly : {true, false})
        for (QWidget* next = hidden->nextInFocusChain(); next != hidden; next = next->nextInFocusChain())
            if (takesFocus(next) && (buttonsOnly ? qobject_cast<QPushButton*>(next) != nullptr : !written(next)))
                return next;
    return nullptr;
}

QString Form1::ShowInputBox(const QString& prompt, const QString& title, const QString& spokenName)
{
    // One dialog for the window's life: Qt 6.8's accessibility bridge still asks
    // about a closed dialog's controls, and a screen reader waiting on those
    // answers falls behind the keys.
    if (!InputBox) {
        InputBox = new QInputDialog(this);
        InputBox->setInputMode(QInputDialog::TextInput);
        // The reply is compared whole, so the field must not cut it.
        if (auto* field = InputBox->findChild<QLineEdit*>())
            field->setMaxLength(std::numeric_limits<int>::max());
        KeepWindowWhenClosed(*InputBox);
    }
    QInputDialog& dialog = *InputBox;
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(spokenName);
    dialog.setLabelText(prompt);
    dialog.setFont(DialogFont());
    dialog.setTextValue(QString());
    // Qt guesses the dialog's frame from the window's, which some managers draw
    // wider than they show.
    FitToScreen(dialog);
    CentreFrameOn(dialog, FrameRect(*this));
    const QString reply = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    dialog.setTextValue(QString());
    return reply;
}

// A prompt too long for the screen wraps, so that the whole dialog shows;
// elsewhere it keeps to one line.
void Form1::FitToScreen(QInputDialog& dialog) const
{
    auto* prompt = dialog.findChild<QLabel*>();
    if (prompt)
        prompt->setWordWrap(false);
    dialog.adjustSize();
    const QScreen* shown = screen();
    if (!prompt || !shown)
        return;
    // The room beside the dialog's frame, as wide as a cell's on either side.
    const int room = shown->availableGeometry().width() - 2 * 32;
    if (dialog.width() <= room)
        return;
    prompt->setWordWrap(true);
    // The dialog's least width is still the prompt's on one line until its layout
    // takes the wrapping in.
    if (QLayout* layout = dialog.layout())
        layout->activate();
    dialog.resize(room, dialog.heightForWidth(room));
}

void Form1::ReportFailure(const QString& what)
{
    // Parentless: the window may be what failed.
    QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), what);
    QCoreApplication::exit(EXIT_FAILURE);
}
