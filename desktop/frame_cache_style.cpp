#include "frame_cache_style.h"

#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Looks come and go with focus, activation and palettes; a handful is the norm.
constexpr std::size_t MaxFrames = 64;

// The ratio's bits, so that looks told apart by it compare exactly. (std::bit_cast
// is missing from the web build's C++ library.)
std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Whole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

// The pixel ratio at which a pixmap of the frame would be copied one to one onto
// the device, where there is one.
std::optional<qreal> CopyRatio(const QPainter& painter, const QRect& rect)
{
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0)
        return std::nullopt;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QRectF onDevice = toDevice.mapRect(QRectF(rect));
    if (rect.isEmpty() || !Whole(onDevice.x()) || !Whole(onDevice.y()) || !Whole(onDevice.width())
        || !Whole(onDevice.height()))
        return std::nullopt;
    return toDevice.m11();
}

// Whether an image holds premultiplied pixels alone, none with a colour above its
// alpha. A theme engine that leaves a pixel's alpha out gives it such a colour:
// straight on the window the colour shows, blended into a copy it is lost.
bool AllPremultiplied(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (qRed(line[x]) > alpha || qGreen(line[x]) > alpha || qBlue(line[x]) > alpha)
                return false;
        }
    }
    return true;
}

}  // namespace

FrameCacheStyle::FrameCacheStyle(QStyle* base) : QProxyStyle(base) {}

std::size_t FrameCacheStyle::CachedFrames() const
{
    return static_cast<std::size_t>(
        std::count_if(frames_.begin(), frames_.end(), [](const auto& seen) { return !seen.second.isNull(); }));
}

std::size_t FrameCacheStyle::LookHash::operator()(const Look& look) const
{
    return qHashRange(look.begin(), look.end());
}

std::optional<FrameCacheStyle::Look> FrameCacheStyle::LookOf(const QStyleOptionFrame& frame, qreal ratio)
{
    Look look{static_cast<std::uint64_t>(frame.rect.width()),
              static_cast<std::uint64_t>(frame.rect.height()),
              Bits(static_cast<double>(ratio)),
              static_cast<std::uint64_t>(frame.state.toInt()),
              static_cast<std::uint64_t>(frame.direction),
              static_cast<std::uint64_t>(frame.lineWidth),
              static_cast<std::uint64_t>(frame.midLineWidth),
              static_cast<std::uint64_t>(frame.features.toInt()),
              static_cast<std::uint64_t>(frame.frameShape)};
    std::size_t at = look.size() - QPalette::NColorRoles;
    const QPalette::ColorGroup group = frame.palette.currentColorGroup();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QBrush& brush = frame.palette.brush(group, static_cast<QPalette::ColorRole>(role));
        if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
            return std::nullopt;
        look[at++] = static_cast<std::uint64_t>(brush.color().rgba64());
    }
    return look;
}

void FrameCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const std::optional<qreal> ratio =
        element == PE_FrameLineEdit && frame && painter ? CopyRatio(*painter, frame->rect) : std::nullopt;
    const std::optional<Look> look = ratio ? LookOf(*frame, *ratio) : std::nullopt;
    if (!look) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }

    auto found = frames_.find(*look);
    if (found == frames_.end()) {
        if (frames_.size() >= MaxFrames)
            frames_.clear();
        found = frames_.emplace(*look, Copy(*frame, *ratio, widget)).first;
    }
    if (found->second.isNull())
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    else
        painter->drawPixmap(frame->rect.topLeft(), found->second);
}

QPixmap FrameCacheStyle::Copy(const QStyleOptionFrame& frame, qreal ratio, const QWidget* widget) const
{
    QStyleOptionFrame atOrigin(frame);
    atOrigin.rect.moveTo(0, 0);
    const auto paint = [&](QPaintDevice& device, QPainter::CompositionMode mode) {
        QPainter painter(&device);
        painter.setCompositionMode(mode);
        QProxyStyle::drawPrimitive(PE_FrameLineEdit, &atOrigin, &painter, widget);
    };
    // The style's pixels as they come, unblended, to see that each has its alpha.
    QImage given(frame.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    given.setDevicePixelRatio(ratio);
    given.fill(Qt::transparent);
    paint(given, QPainter::CompositionMode_Source);
    if (!AllPremultiplied(given))
        return {};
    QPixmap copy(frame.rect.size() * ratio);
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::transparent);
    paint(copy, QPainter::CompositionMode_SourceOver);
    return copy;
}
