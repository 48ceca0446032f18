/*
 * Shows the real window and holds its geometry, colours, stacking, tab order, focus marks and
 * accessible names to expectations mostly written out here. A character picture of the grid
 * supplies the place, number and opening letter of the cells. The application is configured once,
 * then every test and data row starts with a newly made window, so letters typed or buttons hidden
 * in one do not reach the next. Rendering checks grab a widget into an image and read its pixels,
 * allowing for the device pixel ratio. The palette and the style belong to the application rather
 * than the window, so the tests that change them also restore them.
 */
#include "application.h"
#include "fonts.h"
#include "form1.h"
#include "frame_cache_style.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The grid as a person sees it at start: '.' no cell, '#' an empty cell, a letter a
// cell showing it. Reading it in reading order numbers the cells.
const char16_t* const GridPicture[] = {
    u"..##А######.",
    u"####Г##.....",
    u"####Р#######",
    u"####Е######.",
    u".###Г.......",
    u".###А#####..",
    u".СОСТОЯНИЕ..",
    u"####Н##.....",
    u"...#О#####..",
    u"...#Е####...",
};

// Row and column count grid squares from zero, not pixels. An empty text stands for a cell that
// starts without a letter.
struct PictureCell {
    int row;
    int column;
    QString text;
};

// The position in the returned list is the cell's number, so the scan has to go row by row and
// left to right. In row 0 the two dots are skipped, the two marks after them become cells 0 and 1,
// and the letter in column 4 becomes cell 2.
QList<PictureCell> CellsOfPicture()
{
    QList<PictureCell> cells;
    // The bound is the number of picture rows: a row added to the picture stays unread until it
    // grows too.
    for (int row = 0; row < 10; ++row) {
        const QString line = QString::fromUtf16(GridPicture[row]);
        for (int column = 0; column < line.size(); ++column) {
            const QChar c = line.at(column);
            if (c != u'.')
                cells.append({row, column, c == u'#' ? QString() : QString(c)});
        }
    }
    return cells;
}

// The corner is in the window's logical pixels, and the covered cell is numbered as in
// CellsOfPicture.
struct ButtonPlace {
    int entry;
    QPoint topLeft;
    int coveredCell;
};

// Each corner is also that of the covered cell. Button 5 at (40, 136) is column 1 of row 4, as 8 +
// 32 * 1 = 40 and 8 + 32 * 4 = 136, where the picture has cell 39.
const ButtonPlace ButtonPlaces[] = {
    {1, {72, 8}, 0},   {2, {8, 40}, 9},    {3, {8, 72}, 16},
    {4, {8, 104}, 28}, {5, {40, 136}, 39}, {6, {40, 168}, 43},
    {7, {8, 232}, 61}, {8, {104, 264}, 68}, {9, {104, 296}, 75},
};

QString CellName(int cell) { return QStringLiteral("Text1_%1").arg(cell); }
QString ButtonName(int entry) { return QStringLiteral("Command%1").arg(entry); }

// Counts the paint events a widget gets while this lives.
struct Repaints : QObject {
    // Qt asks the filter installed last first, so this one sees an event before the filter that
    // the window keeps on its clue buttons.
    explicit Repaints(QWidget& widget) : widget(widget) { widget.installEventFilter(this); }
    ~Repaints() override { widget.removeEventFilter(this); }
    // Returning false lets the event go on to the widget, which is therefore painted as usual
    // while it is being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    // Has to outlive this object, whose destructor reaches through it to take the filter off.
    QWidget& widget;
    int count = 0;
};

QColor PixelAt(QWidget* widget, QPoint logical)
{
    // Renders the widget with its children but without siblings lying over it. The image is in
    // device pixels: at a ratio of 2, the logical point (5, 5) is read at (10, 10).
    const QImage image = widget->grab().toImage();
    return image.pixelColor((QPointF(logical) * image.devicePixelRatio()).toPoint());
}

// Ink: the dark grey pixels of a black glyph; the frame takes its tint from the blue window.
QRect InkBounds(const QImage& image)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel. An image without
    // ink therefore returns an empty rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Darkness alone would not do: qGray weighs blue so lightly that pure blue comes out
            // at 39, well under 128. The gap between red and blue, 255 there, is what rules it
            // out.
            if (qGray(c.rgb()) < 128 && qAbs(c.red() - c.blue()) < 40)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

// Contrast as readable-text guidelines count it, from relative luminance.
double Luminance(QColor c)
{
    const auto channel = [](double value) {
        value /= 255.0;
        // Undoes the sRGB curve, which is linear near black and a power above it; luminance has to
        // be summed from linear light.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The order of the colours does not matter. Equal ones give 1, and black with white gives 1.05 /
// 0.05 = 21; the added 0.05 also keeps the divisor above zero.
double Contrast(QColor a, QColor b)
{
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The strongest contrast any pixel of `area` makes with the background at its corner:
// the body of a glyph, not its anti-aliased edge.
double InkContrast(const QImage& image, QRect area)
{
    // Everything is measured against this one pixel, so the caller has to pass an area whose top
    // left corner is clear of both frame and glyph.
    const QColor background = image.pixelColor(area.topLeft());
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, Contrast(background, image.pixelColor(x, y)));
    return strongest;
}

QPalette ThemePalette(QColor window, QColor base, QColor text, QColor button, QColor buttonText)
{
    // This constructor takes the button colour first and derives the other roles from the two. The
    // calls after it replace the roles that cells and buttons draw with, in every colour group.
    QPalette palette(button, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, buttonText);
    return palette;
}

}  // namespace

// QtTest goes by the slots' names and order: initTestCase runs once at the start, init before each
// test and again for each data row, and a slot ending in _data supplies the rows for the test
// named before the suffix.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controls_data();
    void controls();
    void windowAtStart();
    void buttonFacesShowTheirOwnColour();
    void fixedBackgroundsKeepTheirTextReadable_data();
    void fixedBackgroundsKeepTheirTextReadable();
    void buttonsLieAboveTheCellsTheyCover();
    void siblingsStackInTheDesignedOrder();
    void tabOrderWalksAllNinetyControls();
    void focusStartsOnTheFirstButtonAndSkipsHiddenOnes();
    void keyboardFocusShowsOnTheButton_data();
    void keyboardFocusShowsOnTheButton();
    void coveredCellShowsItsFocusOnItsButton_data();
    void coveredCellShowsItsFocusOnItsButton();
    void resizingMovesNothing();
    void cellsTakeTextOfAnyLength();
    void everyCapitalFitsItsCell_data();
    void everyCapitalFitsItsCell();
    void viewOperationsChangeOnlyWhatTheyName();
    void viewOperationsRejectBadIndices();
    void controlsSpeakToScreenReaders();
    void everyCellNamesAWordThatTheCluesReach();
    void theGameDeclaresItsLanguage();

private:
    // Owns the window and through it all its controls, so a control's pointer is good only until
    // init replaces the window. The last window goes with the test object, which QTEST_MAIN
    // destroys before the application.
    std::unique_ptr<Form1> form;
};

void Form1Test::initTestCase()
{
    // Comes before any window is made. The language test at the end does no setup of its own and
    // rests on what this leaves in place.
    ConfigureApplication(*qApp);
}

void Form1Test::init()
{
    // The new window is built before the assignment destroys the previous one, so for a moment
    // both exist.
    form = std::make_unique<Form1>();
    form->show();
    // Painting and focus checks need a window that is really on show. If this fails, QtTest does
    // not go on to the test itself.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// A data slot runs before init has made the window for its test, so the rows are built from the
// tables above without touching `form`.
void Form1Test::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");

    int cell = 0;
    for (const PictureCell& at : CellsOfPicture()) {
        // Cells are 33 pixels wide but stand 32 apart, so neighbours share a line of pixels. Cell
        // 0, in row 0 and column 2, starts at x = 8 + 64 = 72 and covers 72 to 104, and cell 1
        // begins at 104.
        const QRect rect(8 + 32 * at.column, 8 + 32 * at.row, 33, 33);
        QTest::newRow(qPrintable(CellName(cell))) << CellName(cell) << rect << at.text << 18.0 << true;
        ++cell;
    }
    // Guards the picture itself: a character too many or too few would shift the number of every
    // later cell, and the rows would then blame the wrong controls.
    QCOMPARE(cell, 81);
    for (const ButtonPlace& place : ButtonPlaces) {
        const bool second = place.entry == 2;
        QTest::newRow(qPrintable(ButtonName(place.entry)))
            << ButtonName(place.entry) << QRect(place.topLeft, QSize(33, 33))
            << QString::number(place.entry) << (second ? 12.0 : 13.5) << second;
    }
}

void Form1Test::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(qreal, points);
    QFETCH(bool, bold);

    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), form.get());
    QVERIFY(control->isVisible());
    QCOMPARE(control->geometry(), geometry);
    // The Windows face where it exists, else the narrow face that fits every capital.
    const QString face = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
        ? QStringLiteral("MS Sans Serif") : QStringLiteral("Liberation Sans Narrow");
    // This is only the family asked for. QFontInfo, on the next line, tells which one was found,
    // so a silent substitution fails there.
    QCOMPARE(control->font().family(), face);
    QCOMPARE(QFontInfo(control->font()).family(), face);
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().bold(), bold);

    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        return;
    }
    auto* cell = qobject_cast<QLineEdit*>(control);
    QVERIFY(cell);
    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->alignment(), Qt::AlignCenter);
    QVERIFY(cell->hasFrame());
    QVERIFY(!cell->isReadOnly());
    QVERIFY(cell->isEnabled());
    QCOMPARE(cell->maxLength(), std::numeric_limits<int>::max());
    if (name == CellName(0)) {
        // A light theme's base may be white anyway, so the colour by itself would not show that
        // cell 0 sets its own. The palette's record of what was set does.
        QVERIFY(cell->palette().isBrushSet(QPalette::Active, QPalette::Base));
        QCOMPARE(cell->palette().color(QPalette::Base), QColor(255, 255, 255));
        QCOMPARE(cell->palette().color(QPalette::Text), QColor(0, 0, 0));
    } else {
        // The other cells must not fix their colours: they are held to the application's palette,
        // whatever theme the machine runs.
        QCOMPARE(cell->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        QCOMPARE(cell->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    }
}

void Form1Test::windowAtStart()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Зоривек"));
    QCOMPARE(form->size(), QSize(399, 336));
    QCOMPARE(form->findChildren<QLineEdit*>().size(), 81);
    QCOMPARE(form->findChildren<QPushButton*>().size(), 9);
    QCOMPARE(PixelAt(form.get(), {2, 2}), QColor(0, 0, 255));
    QCOMPARE(PixelAt(form.get(), {390, 330}), QColor(0, 0, 255));
    QCOMPARE(PixelAt(form.get(), {8 + 32 * 0 + 16, 8 + 16}), QColor(0, 0, 255));  // row 0 starts at column 2

    // Frames come later from the window manager (offscreen fakes one): allow for them.
    const QRect available = form->screen()->availableGeometry();
    const QPoint offset = form->geometry().center() - available.center();
    // How far the frame reaches beyond the content on the left and at the top. It is the slack
    // allowed below, plus one pixel for rounding, so a frameless window may be off by one pixel at
    // most.
    const QPoint frame = form->geometry().topLeft() - form->frameGeometry().topLeft();
    QVERIFY2(qAbs(offset.x()) <= frame.x() + 1 && qAbs(offset.y()) <= frame.y() + 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

void Form1Test::buttonFacesShowTheirOwnColour()
{
    for (const ButtonPlace& place : ButtonPlaces) {
        // Button 1 is checked along with the others although the window gives it the focus at the
        // start: focus set from code must leave it flat, and so its colour plain.
        QWidget* button = form->findChild<QWidget*>(ButtonName(place.entry));
        // Inside the border, away from the digit.
        QCOMPARE(PixelAt(button, {5, 5}), QColor(128, 128, 255));
        QCOMPARE(PixelAt(button, {27, 27}), QColor(128, 128, 255));
    }
}

void Form1Test::fixedBackgroundsKeepTheirTextReadable_data()
{
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("light") << QApplication::palette();
    // If cell 0 took this theme's light text on its own white background, the contrast would be
    // only about 1.16:1, far below what the test asks.
    QTest::newRow("dark") << ThemePalette(QColor(0x35, 0x35, 0x35), QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xec),
                                          QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec));
    QTest::newRow("high contrast") << ThemePalette(Qt::black, Qt::black, Qt::yellow, Qt::black, Qt::white);
}

void Form1Test::fixedBackgroundsKeepTheirTextReadable()
{
    QFETCH(QPalette, theme);
    const QPalette before = QApplication::palette();
    // Set before the window is built, as the controls take and adjust their palettes while they
    // are made.
    QApplication::setPalette(theme);
    Form1 themed;
    themed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed));
    // Entry 1 solved as far as its first two letters.
    themed.HideClueButton(1);
    themed.SetCellText(0, u"П");
    themed.SetCellText(1, u"Л");
    // The focus leaves for a cell far away, taking its frame and text cursor along.
    themed.Cell(80)->setFocus();
    const QImage image = themed.grab().toImage();
    // Put back before the colour checks, because a failing check returns from the function at once
    // and would leave the theme to the tests that follow. The image is already taken, so restoring
    // cannot recolour it.
    QApplication::setPalette(before);

    // Turns window coordinates into image pixels, corner and size each by the same ratio. At a
    // ratio of 2, the 23-pixel square at (77, 13) becomes a 46-pixel square at (154, 26).
    const auto scaled = [&image](QRect logical) {
        const qreal ratio = image.devicePixelRatio();
        return QRect((QPointF(logical.topLeft()) * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize());
    };
    // Insides of cell 0 and of button 5, well within their frames.
    const QRect cell0 = scaled(QRect(72 + 5, 8 + 5, 23, 23));
    const QRect button5 = scaled(QRect(40 + 5, 136 + 5, 23, 23));
    QVERIFY2(InkContrast(image, cell0) >= 4.5, qPrintable(QString::number(InkContrast(image, cell0))));
    QVERIFY2(InkContrast(image, button5) >= 4.5, qPrintable(QString::number(InkContrast(image, button5))));
    QCOMPARE(image.pixelColor(cell0.topLeft()), QColor(255, 255, 255));
    QCOMPARE(image.pixelColor(button5.topLeft()), QColor(128, 128, 255));
    // The other cells follow the theme, letter and all.
    const QRect cell1 = scaled(QRect(72 + 32 + 5, 8 + 5, 23, 23));
    QCOMPARE(image.pixelColor(cell1.topLeft()), theme.color(QPalette::Base));
    // Measured against the theme's own contrast, not a fixed number, since the theme picks both
    // colours. The tenth given away allows for anti-aliased strokes that never quite reach the
    // text colour.
    QVERIFY(InkContrast(image, cell1) >= Contrast(theme.color(QPalette::Base), theme.color(QPalette::Text)) * 0.9);
}

void Form1Test::buttonsLieAboveTheCellsTheyCover()
{
    for (const ButtonPlace& place : ButtonPlaces) {
        const QPoint centre = place.topLeft + QPoint(16, 16);
        // childAt returns the topmost visible child at a point. Button and cell share one
        // rectangle, so getting the button proves that it lies above.
        QCOMPARE(form->childAt(centre), form->findChild<QWidget*>(ButtonName(place.entry)));
        QCOMPARE(form->findChild<QWidget*>(CellName(place.coveredCell))->geometry(),
                 QRect(place.topLeft, QSize(33, 33)));
    }
    // Nothing covers the keyword column or row 6.
    for (int cell : {2, 13, 20, 32, 42, 46, 52, 53, 54, 55, 56, 57, 58, 59, 60, 65, 69, 76}) {
        // Cells 2, 13, 20, 32, 42, 46, 65, 69 and 76 stand in picture column 4, and 52 to 60 fill
        // row 6; the two cross at 55.
        QWidget* edit = form->findChild<QWidget*>(CellName(cell));
        QCOMPARE(form->childAt(edit->geometry().center()), edit);
    }
    // childAt passes over hidden widgets, so once button 5 is gone the cell in the same place has
    // to come up.
    form->HideClueButton(5);
    QCOMPARE(form->childAt(QPoint(40 + 16, 136 + 16)), form->findChild<QWidget*>(CellName(39)));
}

void Form1Test::siblingsStackInTheDesignedOrder()
{
    // Buttons 1 and 2 lie in the middle of the cells, not above them all. They still cover cells 0
    // and 9, because those lie lower in the list.
    QStringList topDown;
    for (int entry = 9; entry >= 3; --entry)
        topDown << ButtonName(entry);
    for (int cell = 80; cell >= 16; --cell)
        topDown << CellName(cell);
    topDown << ButtonName(2);
    for (int cell = 15; cell >= 6; --cell)
        topDown << CellName(cell);
    topDown << ButtonName(1);
    for (int cell = 5; cell >= 0; --cell)
        topDown << CellName(cell);

    QStringList bottomUp;
    // Qt keeps child widgets in stacking order, the lowest first, so the list has to be turned
    // round before it is compared.
    for (QObject* child : form->children())
        if (child->isWidgetType())
            bottomUp << child->objectName();
    std::reverse(bottomUp.begin(), bottomUp.end());
    QCOMPARE(bottomUp, topDown);
}

void Form1Test::tabOrderWalksAllNinetyControls()
{
    // Unlike the stacking order, the tab order puts button 1 ahead of the cell beneath it, while
    // button 2 comes after cell 15 and long after cell 9, which it covers.
    QStringList expected{ButtonName(1)};
    for (int cell = 0; cell <= 15; ++cell)
        expected << CellName(cell);
    expected << ButtonName(2);
    for (int cell = 16; cell <= 80; ++cell)
        expected << CellName(cell);
    for (int entry = 3; entry <= 9; ++entry)
        expected << ButtonName(entry);

    QStringList walked;
    QWidget* widget = form->findChild<QWidget*>(ButtonName(1));
    // The walk begins at the widget that also ends it, so the condition can be tested only after a
    // step. The limit on names stops a chain that would circle without coming back to button 1.
    do {
        // The focus chain also runs through widgets that Tab passes over, such as the window
        // itself.
        if (widget->focusPolicy() & Qt::TabFocus)
            walked << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form->findChild<QWidget*>(ButtonName(1)) && walked.size() <= 100);
    QCOMPARE(walked, expected);
}

void Form1Test::focusStartsOnTheFirstButtonAndSkipsHiddenOnes()
{
    // QApplication::focusWidget() is null unless one of the application's windows is active, so
    // the checks have to wait for that.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(ButtonName(1)));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(CellName(0)));

    // Button 2 is the stop between cells 15 and 16, so with it hidden, one Tab from cell 15 has to
    // land on cell 16.
    form->HideClueButton(2);
    form->findChild<QWidget*>(CellName(15))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(CellName(16)));
}

void Form1Test::keyboardFocusShowsOnTheButton_data()
{
    QTest::addColumn<QString>("styleName");
    // Fusion on Linux; the Windows styles, where the build has them.
    for (const QString& name : QStyleFactory::keys())
        QTest::newRow(qPrintable(name)) << name;
}

void Form1Test::keyboardFocusShowsOnTheButton()
{
    QFETCH(QString, styleName);
    // The application takes ownership of a style and deletes the one it replaces, so every call
    // needs a new object.
    QApplication::setStyle(new FrameCacheStyle(QStyleFactory::create(styleName)));
    // Runs however the test ends, a failed check included, so no later test draws with this row's
    // style.
    const auto restore = qScopeGuard([] { QApplication::setStyle(new FrameCacheStyle); });
    // The window from init was built under the earlier style, so it is replaced by one made under
    // the style being tested.
    form = std::make_unique<Form1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* second = qobject_cast<QPushButton*>(form->findChild<QWidget*>(ButtonName(2)));
    QVERIFY(second->isFlat());
    const QImage unfocused = second->grab().toImage();

    // Cell 15 comes just before button 2 in the tab order. A real key press from there gives the
    // focus event the Tab reason, which the window's filter looks for before it raises a button; a
    // plain setFocus() would not.
    form->findChild<QWidget*>(CellName(15))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QVERIFY(second->grab().toImage() != unfocused);
    if (styleName.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        // Fusion marks no focus on a flat button: it is raised.
        QVERIFY(!second->isFlat());
    } else {
        // The others frame the focus, and the face keeps its colour.
        QVERIFY(second->isFlat());
        QCOMPARE(PixelAt(second, {6, 6}), QColor(128, 128, 255));
        QCOMPARE(PixelAt(second, {26, 26}), QColor(128, 128, 255));
    }

    QTest::keyClick(second, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>(CellName(16)));
    // Raising must end with the focus: the same filter makes the button flat again when it hears
    // the focus leave.
    QVERIFY(second->isFlat());
    QCOMPARE(PixelAt(second, {5, 5}), QColor(128, 128, 255));
}

void Form1Test::coveredCellShowsItsFocusOnItsButton_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("coveredCell");
    for (const ButtonPlace& place : ButtonPlaces)
        QTest::newRow(qPrintable(ButtonName(place.entry))) << place.entry << place.coveredCell;
}

// The first Tab after the window opens goes to cell 0, under button 1: a letter
// typed there would change nothing in sight, unless the button shows the focus.
void Form1Test::coveredCellShowsItsFocusOnItsButton()
{
    QFETCH(int, entry);
    QFETCH(int, coveredCell);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* button = form->findChild<QPushButton*>(ButtonName(entry));
    QWidget* covered = form->findChild<QWidget*>(CellName(coveredCell));
    // The button as drawn next: after it has been drawn anew on its own, since
    // a render made for the test would draw the mark either way.
    const auto drawnAnew = [button] {
        // Counting starts after the focus has moved, while the repaint asked for by the button is
        // still waiting; processing the events delivers it. If none comes, the image returned is
        // null, and the caller fails on that.
        Repaints repaints(*button);
        QCoreApplication::processEvents();
        return repaints.count > 0 ? button->grab().toImage() : QImage();
    };
    form->findChild<QWidget*>(CellName(80))->setFocus();
    // Delivers the repaints left over from opening the window and moving the focus, which would
    // otherwise be counted later as the mark's own.
    QCoreApplication::processEvents();
    const QImage unmarked = button->grab().toImage();
    // Dark pixels inside the border that were not there without the mark.
    const auto marked = [&unmarked](const QImage& image) {
        // The border is one logical pixel, rounded up to whole image pixels: at a ratio of 1.5 two
        // are skipped on every side.
        const int border = qCeil(image.devicePixelRatio());
        int count = 0;
        // The bare face has a grey value of 147 and the black pen 0, so the limit of 60 counts the
        // mark and not the face. The digit is just as dark, but it is in both images and drops out
        // by the comparison.
        for (int y = border; y < image.height() - border; ++y)
            for (int x = border; x < image.width() - border; ++x)
                if (image.pixel(x, y) != unmarked.pixel(x, y) && qGray(image.pixel(x, y)) < 60)
                    ++count;
        return count;
    };

    // Only cell 0 follows its own button in the tab order, so there a real Tab press makes the
    // move. The other covered cells are given the focus directly, with the reason a Tab would
    // carry.
    if (entry == 1) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Tab);
    } else {
        covered->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), covered);
    // Taking the focus must not bring the cell up: it stays under the button, which is why the
    // button has to show the mark.
    QCOMPARE(form->childAt(button->geometry().center()), button);
    const QImage focused = drawnAnew();
    QVERIFY(!focused.isNull());
    // The dashes run round a square of 33 - 2 * 4 = 25 pixels, some 100 in all and two pixels
    // thick, so even with the gaps they stay well above 30.
    QVERIFY2(marked(focused) >= 30 * focused.devicePixelRatio(), qPrintable(QString::number(marked(focused))));

    form->findChild<QWidget*>(CellName(80))->setFocus();
    const QImage left = drawnAnew();
    QVERIFY(!left.isNull());
    QCOMPARE(marked(left), 0);
}

void Form1Test::resizingMovesNothing()
{
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    QList<QRect> before;
    for (QWidget* control : controls)
        before << control->geometry();
    // One size is larger and one smaller than the window's own 399 by 336. The small one cuts
    // controls off, yet their geometry must stay the same.
    for (const QSize size : {QSize(700, 600), QSize(150, 120)}) {
        form->resize(size);
        // The window system may apply a new size late, so this keeps trying for a while rather
        // than comparing once.
        QTRY_COMPARE(form->size(), size);
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
        // In the large window this corner is bare blue. In the small one it is the point (145,
        // 115), which lies in column 4 of row 3, inside cell 32, so the cell's white shows
        // instead.
        QCOMPARE(PixelAt(form.get(), {size.width() - 5, size.height() - 5}),
                 size.width() > 399 ? QColor(0, 0, 255) : QColor(255, 255, 255));
    }
}

void Form1Test::cellsTakeTextOfAnyLength()
{
    auto* cell = form->findChild<QLineEdit*>(CellName(30));
    // Far beyond the 32767 characters that a QLineEdit takes by default, so the paste is cut short
    // unless the cell raises its limit.
    const QString typed(120000, QChar(u'Ж'));
    QApplication::clipboard()->setText(typed);
    cell->paste();
    QCOMPARE(cell->text().size(), typed.size());
    QCOMPARE(cell->text(), typed);

    auto* first = form->findChild<QLineEdit*>(CellName(2));
    first->selectAll();
    first->del();
    QCOMPARE(first->text(), QString());  // nothing locks a pre-shown letter
}

void Form1Test::everyCapitalFitsItsCell_data()
{
    QTest::addColumn<QString>("face");
    // The face the cells take, and every face said to fit that this machine has,
    // as another machine may choose it.
    QTest::newRow("the cells' own") << QString();
    // A face that is not installed gets no row, since Qt would quietly put another in its place
    // and the test would measure that one.
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : FittingFaces())
        if (FamilyListed(installed, face))
            QTest::newRow(qPrintable(face)) << face;
}

void Form1Test::everyCapitalFitsItsCell()
{
    QFETCH(QString, face);
    auto* cell = form->findChild<QLineEdit*>(CellName(30));
    // An empty name leaves the cell exactly as the window made it. Otherwise only the family
    // changes, and the size and weight stay the cell's own.
    if (!face.isEmpty()) {
        QFont font = cell->font();
        font.setFamily(face);
        cell->setFont(font);
        // As the window sets its cells for its own face.
        cell->setTextMargins(CellTextMargins(font));
    }
    const QFontInfo used(cell->font());
    if (!face.isEmpty())
        QCOMPARE(used.family(), face);
    // A face without Cyrillic would borrow its glyphs from some other font, and the measurements
    // would then say nothing about this one.
    QVERIFY2(QFontMetrics(cell->font()).inFont(QChar(u'Щ')), qPrintable(used.family()));

    QStyleOptionFrame option;
    option.initFrom(cell);
    const int frame = cell->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, cell);

    // Ё stands outside the run from А to Я in Unicode, so the loop does not reach it; with the 32
    // letters of the run it makes 33.
    QString capitals = QStringLiteral("Ё");
    for (char16_t c = u'А'; c <= u'Я'; ++c)
        capitals += QChar(c);
    QCOMPARE(capitals.size(), 33);

    for (const QChar letter : capitals) {
        cell->setText(letter);
        const QImage image = cell->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // The space within the frame, in image pixels. With a frame of 2 at a ratio of 1, it would
        // be 29 by 29, starting at (2, 2). At fractional ratios it is widened to whole pixels.
        const QRect inside = QRectF(QPointF(frame, frame) * ratio,
                                    QSizeF(33 - 2 * frame, 33 - 2 * frame) * ratio).toAlignedRect();
        const QRect ink = InkBounds(image);
        const QString where = QStringLiteral("%1 in %2 at %3: ink %4,%5 %6x%7 inside %8,%9 %10x%11")
                                  .arg(letter).arg(used.family()).arg(ratio)
                                  .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                  .arg(inside.x()).arg(inside.y()).arg(inside.width()).arg(inside.height());
        QVERIFY2(!ink.isEmpty(), qPrintable(where));
        // Whole: a clipped glyph would run up to the edge of the space inside the frame.
        QVERIFY2(ink.left() > inside.left() && ink.right() < inside.right(), qPrintable(where));
        QVERIFY2(ink.top() > inside.top() && ink.bottom() < inside.bottom(), qPrintable(where));
        // Both gaps are in image pixels, so the tolerance grows with the ratio: at 1.25 it is
        // 3.75, rounded up to 4.
        const int leftGap = ink.left() - inside.left();
        const int rightGap = inside.right() - ink.right();
        // Centred by advance, not by ink: the text cursor's pixel and the glyphs' own
        // side bearings leave up to 3 pixels between the two sides.
        QVERIFY2(qAbs(leftGap - rightGap) <= qCeil(3 * ratio), qPrintable(where));
    }
}

void Form1Test::viewOperationsChangeOnlyWhatTheyName()
{
    // Cell 55 holds the fourth letter of the word given in row 6. Its neighbours 54 and 56 are
    // read back to show that the write went nowhere else.
    form->SetCellText(55, u"Ъ");
    QCOMPARE(form->findChild<QLineEdit*>(CellName(55))->text(), QStringLiteral("Ъ"));
    QCOMPARE(form->findChild<QLineEdit*>(CellName(54))->text(), QStringLiteral("С"));
    QCOMPARE(form->findChild<QLineEdit*>(CellName(56))->text(), QStringLiteral("О"));

    form->HideClueButton(9);
    for (const ButtonPlace& place : ButtonPlaces)
        QCOMPARE(form->findChild<QWidget*>(ButtonName(place.entry))->isVisible(), place.entry != 9);
}

void Form1Test::viewOperationsRejectBadIndices()
{
    // Only std::out_of_range is caught here; an exception of another type leaves the lambda and
    // does not pass for a rejection. "no error" holds no number, so a call that wrongly succeeds
    // fails the check on the text.
    const auto failureText = [](const std::function<void()>& call) -> QString {
        try {
            call();
        } catch (const std::out_of_range& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("no error");
    };
    // The indices sit just outside the valid ranges, 1 to 9 for entries and 0 to 80 for cells. The
    // spaces round the number make it match whole, so that a message about 10 cannot pass for one
    // about 0.
    QVERIFY(failureText([this] { form->HideClueButton(0); }).contains(QStringLiteral(" 0 ")));
    QVERIFY(failureText([this] { form->HideClueButton(10); }).contains(QStringLiteral(" 10 ")));
    QVERIFY(failureText([this] { form->SetCellText(81, u"А"); }).contains(QStringLiteral(" 81 ")));
    QVERIFY(failureText([this] { form->SetCellText(-1, u"А"); }).contains(QStringLiteral(" -1 ")));
    // A rejected call must change nothing: the lookup throws before any button is hidden.
    for (const ButtonPlace& place : ButtonPlaces)
        QVERIFY(form->findChild<QWidget*>(ButtonName(place.entry))->isVisible());
}

void Form1Test::controlsSpeakToScreenReaders()
{
    // Qt keeps and frees these interfaces itself, so the test must not delete them.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Зоривек"));

    // The description is compared for buttons only and the value for cells only, so a row leaves
    // the field that does not apply to it empty.
    struct Expected {
        QString name;
        QAccessible::Role role;
        QString accessibleName;
        QString description;
        QString value;
    };
    // Clue texts are compared to the character, stray spaces included. Cell 42 shows how a name
    // adds up: word 5 starts at cell 39, so 42 is its fourth letter, and it is the fifth cell down
    // the keyword column after 2, 13, 20 and 32.
    const Expected expected[] = {
        {ButtonName(1), QAccessible::Button, QStringLiteral("Вопрос 1"),
         QStringLiteral("1. Переход вещества из твердого состояния в жидкое."), {}},
        {ButtonName(2), QAccessible::Button, QStringLiteral("Вопрос 2"),
         QStringLiteral("2. Физическая величина , измеряемая Джоулях. "), {}},
        {ButtonName(9), QAccessible::Button, QStringLiteral("Вопрос 9"),
         QStringLiteral("9. Вещество, сжигаемое для получения тепла."), {}},
        // A cell names its word, its place in it and in the keyword, and the button over it.
        {CellName(0), QAccessible::EditableText, QStringLiteral("Слово 1, буква 1 из 9, под кнопкой 1"), {}, {}},
        {CellName(1), QAccessible::EditableText, QStringLiteral("Слово 1, буква 2 из 9"), {}, {}},
        {CellName(2), QAccessible::EditableText,
         QStringLiteral("Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10"), {}, QStringLiteral("А")},
        {CellName(9), QAccessible::EditableText, QStringLiteral("Слово 2, буква 1 из 7, под кнопкой 2"), {}, {}},
        {CellName(27), QAccessible::EditableText, QStringLiteral("Слово 3, буква 12 из 12"), {}, {}},
        {CellName(42), QAccessible::EditableText,
         QStringLiteral("Слово 5, буква 4 из 4, ключевое слово, буква 5 из 10"), {}, QStringLiteral("Г")},
        {CellName(52), QAccessible::EditableText, QStringLiteral("Слово без вопроса, буква 1 из 9"), {},
         QStringLiteral("С")},
        {CellName(55), QAccessible::EditableText,
         QStringLiteral("Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10"), {}, QStringLiteral("Т")},
        {CellName(61), QAccessible::EditableText, QStringLiteral("Слово 7, буква 1 из 7, под кнопкой 7"), {}, {}},
        {CellName(62), QAccessible::EditableText, QStringLiteral("Слово 7, буква 2 из 7"), {}, {}},
        {CellName(80), QAccessible::EditableText, QStringLiteral("Слово 9, буква 6 из 6"), {}, {}},
    };
    for (const Expected& e : expected) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(e.name));
        QVERIFY2(control, qPrintable(e.name));
        QCOMPARE(control->role(), e.role);
        QCOMPARE(control->text(QAccessible::Name), e.accessibleName);
        if (e.role == QAccessible::Button) {
            QCOMPARE(control->text(QAccessible::Description), e.description);
        } else {
            QCOMPARE(control->text(QAccessible::Value), e.value);
        }
    }

    // Every control has a name of its own.
    QSet<QString> names;
    // Equal names would merge in the set, so a count of 90 shows that the 81 cells and 9 buttons
    // all differ. The question dialog is made at the first click, so its controls are not among
    // them yet.
    for (QWidget* control : form->findChildren<QWidget*>())
        names.insert(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name));
    QCOMPARE(names.size(), 90);

    // A solved word's first cell is no longer under a button.
    form->HideClueButton(7);
    // Hiding a button renames the cell it covered. Cell 68, still under button 8, must keep the
    // longer name.
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Cell(61))->text(QAccessible::Name),
             QStringLiteral("Слово 7, буква 1 из 7"));
    QCOMPARE(QAccessible::queryAccessibleInterface(form->Cell(68))->text(QAccessible::Name),
             QStringLiteral("Слово 8, буква 1 из 7, под кнопкой 8"));
}

void Form1Test::everyCellNamesAWordThatTheCluesReach()
{
    // Each entry's cells count its letters from 1 to its length; the given row and
    // the keyword column have names of their own.
    for (const puzzle::ClueEntry& clue : puzzle::EntryTable)
        for (int letter = 1; letter <= clue.length; ++letter) {
            // Letters count from 1 and a word's cells follow one another: word 5 starts at cell 39
            // and has four letters, so they are cells 39 to 42.
            const QString name = QAccessible::queryAccessibleInterface(form->Cell(clue.firstCell + letter - 1))
                                     ->text(QAccessible::Name);
            QVERIFY2(name.startsWith(QStringLiteral("Слово %1, буква %2 из %3").arg(clue.number).arg(letter)
                                         .arg(clue.length)), qPrintable(name));
        }
    int keyword = 0;
    // Cells are numbered down the rows, so the keyword's letters turn up in order: cell 2 has to
    // say 1, cell 13 has to say 2, and cell 76 comes last with 10.
    for (int cell = 0; cell < puzzle::CellCount; ++cell) {
        const QString name = QAccessible::queryAccessibleInterface(form->Cell(cell))->text(QAccessible::Name);
        if (name.contains(QStringLiteral("ключевое слово")))
            QVERIFY2(name.endsWith(QStringLiteral("ключевое слово, буква %1 из 10").arg(++keyword)), qPrintable(name));
    }
    QCOMPARE(keyword, 10);
}

void Form1Test::theGameDeclaresItsLanguage()
{
    // Assistive technology asks the default locale for every object's language.
    QCOMPARE(QLocale().name(), QStringLiteral("ru_RU"));
    QCOMPARE(QLocale().language(), QLocale::Russian);
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
