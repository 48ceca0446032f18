#pragma once

#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

class QStyleOptionFrame;

// The application's style: it paints each distinct look of a line edit's frame once
// and copies it afterwards. The grid's cells all look alike, and stroking a rounded,
// anti-aliased outline was most of the cost of painting a cell at start. A frame is
// copied only where the copy lands on whole device pixels at full opacity, so that it
// is what the wrapped style would have painted there, to within rounding, and only
// where the style gives each pixel its alpha: a theme engine may leave it out (Wine
// 10's did on a frame's edges), and that look is then painted anew each time.
class FrameCacheStyle : public QProxyStyle {
public:
    // Without a base, wraps the style that the application would have used.
    explicit FrameCacheStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    std::size_t CachedFrames() const;

private:
    // Everything in a frame's option that its pixels may depend on: nine fields and
    // the colours of the palette's current group.
    using Look = std::array<std::uint64_t, 9 + QPalette::NColorRoles>;
    struct LookHash {
        std::size_t operator()(const Look& look) const;
    };
    // None where a brush is more than its colour.
    static std::optional<Look> LookOf(const QStyleOptionFrame& frame, qreal ratio);
    // The copy of a look, or none where it would not be what the style paints.
    QPixmap Copy(const QStyleOptionFrame& frame, qreal ratio, const QWidget* widget) const;

    // Each look seen, with its copy or none.
    mutable std::unordered_map<Look, QPixmap, LookHash> frames_;
};
