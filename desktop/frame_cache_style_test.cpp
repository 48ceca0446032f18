#include "application.h"
#include "frame_cache_style.h"

#include <QApplication>
#include <QCommonStyle>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Fusion under the cache, counting the frames that Fusion itself is asked to paint.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        if (element == PE_FrameLineEdit)
            ++framesPainted;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable int framesPainted = 0;
};

// Marks the image that stands for a window's buffer.
const QString WindowKey = QStringLiteral("window");

// A frame as Wine 10's theme engine draws it: the corners with their alpha, the
// edges with none. Onto the window's buffer it writes straight; elsewhere through
// an image of its own, as Qt's style for Windows does.
class ThemeEngineStyle : public QCommonStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        if (element != PE_FrameLineEdit) {
            QCommonStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        ++framesPainted;
        const QRect& rect = option->rect;
        auto* device = dynamic_cast<QImage*>(painter->device());
        const bool straight = device && device->text(WindowKey) == WindowKey
            && painter->deviceTransform().type() <= QTransform::TxTranslate;
        QImage buffer(rect.size(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(Qt::transparent);
        QImage& target = straight ? *device : buffer;
        const QPoint at = straight ? painter->deviceTransform().map(rect.topLeft()) : QPoint();
        const int right = rect.width() - 1;
        const int bottom = rect.height() - 1;
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x <= right; ++x) {
                if (x != 0 && y != 0 && x != right && y != bottom)
                    continue;
                const bool corner = (x < 2 || x > right - 2) && (y < 2 || y > bottom - 2);
                reinterpret_cast<QRgb*>(target.scanLine(at.y() + y))[at.x() + x] = corner ? 0xffaeaeae : 0x00aeaeae;
            }
        }
        if (!straight)
            painter->drawImage(rect.topLeft(), buffer);
    }

    mutable int framesPainted = 0;
};

struct Frame {
    QSize size{33, 33};
    qreal ratio = 1;
    QPointF shift;
    qreal opacity = 1;
    bool focused = false;
    QPalette palette = QApplication::palette();
};

// A cell's frame over the window's blue and the cell's white, as a line edit paints it.
QImage Paint(const QStyle& style, const Frame& frame)
{
    const QRect rect(QPoint(8, 8), frame.size);
    QImage image(QSize(64, 64) * frame.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(frame.ratio);
    image.setText(WindowKey, WindowKey);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.translate(frame.shift);
    painter.setOpacity(frame.opacity);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), Qt::white);
    QStyleOptionFrame option;
    option.rect = rect;
    option.palette = frame.palette;
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (frame.focused)
        option.state |= QStyle::State_HasFocus;
    option.lineWidth = 1;
    style.drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter);
    return image;
}

int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

}  // namespace

class FrameCacheTest : public QObject {
    Q_OBJECT

private slots:
    void copyMatchesStyle_data();
    void copyMatchesStyle();
    void eachLookPaintedOnlyForItsCopy();
    void gradientsAreNotCopied();
    void themeEngineFramesAreNotCopied();
    void cacheStaysSmall();
    void applicationUsesCache();
};

void FrameCacheTest::copyMatchesStyle_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("shift");
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("copied");

    QTest::newRow("a cell") << 1.0 << QPointF() << 1.0 << false << true;
    QTest::newRow("a focused cell") << 1.0 << QPointF() << 1.0 << true << true;
    QTest::newRow("moved by whole pixels") << 1.0 << QPointF(3, 5) << 1.0 << false << true;
    QTest::newRow("twice the density") << 2.0 << QPointF() << 1.0 << true << true;
    // 33 pixels at 1.25 or 1.5 end between device pixels.
    QTest::newRow("a quarter more density") << 1.25 << QPointF() << 1.0 << false << false;
    QTest::newRow("half again the density") << 1.5 << QPointF() << 1.0 << true << false;
    QTest::newRow("moved by half a pixel") << 1.0 << QPointF(0.5, 0) << 1.0 << false << false;
    QTest::newRow("half opaque") << 1.0 << QPointF() << 0.5 << false << false;
}

// Painted three times through the cache, the frame is what Fusion paints, but for
// rounding where translucent strokes lie on each other: a copy lays them on a clear
// pixmap. A look that is copied is painted twice first: once to see that each pixel
// has its alpha, once for the copy.
void FrameCacheTest::copyMatchesStyle()
{
    QFETCH(qreal, ratio);
    QFETCH(QPointF, shift);
    QFETCH(qreal, opacity);
    QFETCH(bool, focused);
    QFETCH(bool, copied);

    Frame frame;
    frame.ratio = ratio;
    frame.shift = shift;
    frame.opacity = opacity;
    frame.focused = focused;

    CountingStyle fusion;
    const QImage expected = Paint(fusion, frame);
    auto* counting = new CountingStyle;
    FrameCacheStyle cache(counting);
    Paint(cache, frame);
    Paint(cache, frame);
    const QImage painted = Paint(cache, frame);

    QCOMPARE(counting->framesPainted, copied ? 2 : 3);
    QCOMPARE(cache.CachedFrames(), copied ? 1u : 0u);
    QVERIFY2(LargestDifference(painted, expected) <= 2,
             qPrintable(QStringLiteral("differs by %1").arg(LargestDifference(painted, expected))));
}

void FrameCacheTest::eachLookPaintedOnlyForItsCopy()
{
    auto* counting = new CountingStyle;
    FrameCacheStyle cache(counting);
    Frame cell;
    Frame focused = cell;
    focused.focused = true;
    Frame otherColours = cell;
    otherColours.palette.setColor(QPalette::Window, QColor(0, 0, 255));
    Frame wider = cell;
    wider.size = QSize(40, 33);

    for (int n = 0; n < 5; ++n)
        Paint(cache, cell);
    QCOMPARE(counting->framesPainted, 2);
    for (const Frame& look : {focused, otherColours, wider, cell, focused})
        Paint(cache, look);
    QCOMPARE(counting->framesPainted, 8);
    QCOMPARE(cache.CachedFrames(), 4u);
}

void FrameCacheTest::gradientsAreNotCopied()
{
    auto* counting = new CountingStyle;
    FrameCacheStyle cache(counting);
    Frame frame;
    QLinearGradient shade(0, 0, 0, 33);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, Qt::gray);
    frame.palette.setBrush(QPalette::Window, shade);

    CountingStyle fusion;
    const QImage expected = Paint(fusion, frame);
    QCOMPARE(Paint(cache, frame), expected);
    QCOMPARE(Paint(cache, frame), expected);
    QCOMPARE(counting->framesPainted, 2);
    QCOMPARE(cache.CachedFrames(), 0u);
}

// Copied through a pixmap, the frame of Wine 10's theme kept its corners alone: it
// is painted anew each time, once more the first time to see its pixels.
void FrameCacheTest::themeEngineFramesAreNotCopied()
{
    Frame frame;
    const QImage expected = Paint(ThemeEngineStyle(), frame);
    auto* engine = new ThemeEngineStyle;
    FrameCacheStyle cache(engine);
    QCOMPARE(Paint(cache, frame), expected);
    QCOMPARE(Paint(cache, frame), expected);
    QCOMPARE(engine->framesPainted, 3);
    QCOMPARE(cache.CachedFrames(), 0u);
}

void FrameCacheTest::cacheStaysSmall()
{
    FrameCacheStyle cache(new CountingStyle);
    Frame frame;
    for (int width = 3; width < 60; ++width) {
        for (const bool focused : {false, true}) {
            frame.size = QSize(width, 33);
            frame.focused = focused;
            Paint(cache, frame);
        }
    }
    QVERIFY(cache.CachedFrames() > 0);
    QVERIFY(cache.CachedFrames() <= 64);
}

void FrameCacheTest::applicationUsesCache()
{
    ConfigureApplication(*qApp);
    auto* style = dynamic_cast<FrameCacheStyle*>(QApplication::style());
    QVERIFY(style);
    QVERIFY(style->baseStyle());
    QVERIFY(!dynamic_cast<FrameCacheStyle*>(style->baseStyle()));
}

QTEST_MAIN(FrameCacheTest)
#include "frame_cache_style_test.moc"
