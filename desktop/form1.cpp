#include "form1.h"

#include "controls.h"
#include "covering_button.h"
#include "fonts.h"
#include "layout.h"
#include "placement.h"
#include "solved_notice.h"
#include "spoken.h"
#include "wayland_dialog.h"
#ifdef Q_OS_WIN
#include "uia_notification.h"
#endif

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

namespace {

const QColor WindowBlue(0, 0, 255);
const QColor ButtonFace(128, 128, 255);

QFont SansSerif(qreal points, bool bold)
{
    QFont font(ControlFace());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QRect ToQRect(const puzzle::Rect& rect)
{
    return {rect.left, rect.top, rect.width, rect.height};
}

QString FromU16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text)
{
    return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Зоривек"));
    resize(puzzle::WindowWidth, puzzle::WindowHeight);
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
    edit->setGeometry(ToQRect(puzzle::CellRect(cell)));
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
    auto* button = new CoveringButton(QString::number(entry), this);
    // Lower in the stacking order, so made already.
    button->Cover(Cell(clue.firstCell));
    button->setObjectName(QString::fromLatin1(clue.button.data(), static_cast<qsizetype>(clue.button.size())));
    button->setGeometry(ToQRect(puzzle::ClueButtonRect(entry)));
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
        QWidget* next = ControlWidget(control);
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

QWidget* Form1::ControlWidget(puzzle::Control control) const
{
    return control.isButton ? static_cast<QWidget*>(ClueButton(control.number)) : Cell(control.number);
}

QString Form1::LatestAnswer() const
{
    return FromU16(game.LatestAnswer());
}

void Form1::HideClueButton(int entry)
{
    QPushButton* button = ClueButton(entry);
    // Hidden with the focus, the button would hand it to the cell beneath, whose
    // letter a screen reader would then read as a typed key: the focus moves on
    // only once the word is written.
    if (focusWidget() == button)
        button->clearFocus();
    button->hide();
    const int cell = puzzle::Entry(entry).firstCell;
    Cell(cell)->setAccessibleName(FromU16(puzzle::SpokenCellName(cell, false)));
}

void Form1::SetCellText(int cell, std::u16string_view text)
{
    Cell(cell)->setText(FromU16(text));
}

bool Form1::ClueButtonShown(int entry) const
{
    return !ClueButton(entry)->isHidden();
}

std::optional<puzzle::Control> Form1::FocusedControl() const
{
    // The window's own focus, which it keeps while a dialog has the keyboard.
    const QWidget* focused = focusWidget();
    for (const puzzle::Control& control : puzzle::TabOrder)
        if (ControlWidget(control) == focused)
            return control;
    return std::nullopt;
}

void Form1::FocusControl(puzzle::Control control)
{
    ControlWidget(control)->setFocus(Qt::TabFocusReason);
}

void Form1::Announce(std::u16string_view text)
{
    if (!Notice)
        Notice = new SolvedNotice(new QObject(this), this);
    Notice->Say(FromU16(text));
#ifdef Q_OS_WIN
    RaiseUiaNotification(*this, FromU16(text));
#endif
}

void Form1::OnClueButtonClick(int entry)
{
    // No exception may cross the event loop: this is the one place a click can fail.
    try {
        game.OnClueButtonClick(entry);
    } catch (const std::exception& failure) {
        ReportFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        ReportFailure(QStringLiteral("unknown failure"));
    }
}

std::optional<std::u16string> Form1::ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                   std::u16string_view spokenName)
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
    dialog.setWindowTitle(FromU16(title));
    dialog.setAccessibleName(FromU16(spokenName));
    dialog.setLabelText(FromU16(prompt));
    dialog.setFont(DialogFont());
    dialog.setTextValue(QString());
    // Qt guesses the dialog's frame from the window's, which some managers draw
    // wider than they show.
    FitToScreen(dialog);
    CentreFrameOn(dialog, FrameRect(*this));
    const QString reply = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    dialog.setTextValue(QString());
    return ToU16(reply);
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
    const int room = shown->availableGeometry().width() - 2 * puzzle::CellPitch;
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
