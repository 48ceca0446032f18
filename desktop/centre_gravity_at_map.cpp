/*
 * Centres a window's gravity by rewriting WM_NORMAL_HINTS while the X server is grabbed. The event
 * filter takes the grab on Show; on ShowToParent it changes the property, lets go, and removes and
 * deletes itself. One object thus serves one showing.
 */
#include "centre_gravity_at_map.h"
#include "x11_window.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

void GiveCentreGravity(xcb_connection_t* connection, xcb_window_t id)
{
    // WM_SIZE_HINTS: flags, four obsolete fields, then the sizes; gravity last.
    constexpr std::uint32_t Fields = 18, Gravity = 17, GravityGiven = 1U << 9, CentreGravity = 5;
    const auto hints = x11::Property(connection, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, Fields);
    // Zeros stand in for whatever the property lacks: it may be missing, not in 32-bit units, or
    // shorter than 18 fields.
    std::array<std::uint32_t, Fields> value{};
    if (hints && hints->format == 32) {
        const auto* given = static_cast<const std::uint32_t*>(xcb_get_property_value(hints.get()));
        std::copy_n(given, std::min<std::uint32_t>(hints->value_len, Fields), value.begin());
    }
    // Or-ed in, so flags already set for sizes or position survive the replacement.
    value[0] |= GravityGiven;
    value[Gravity] = CentreGravity;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, Fields, value.data());
}

}  // namespace

CentreGravityAtMap::CentreGravityAtMap(QWidget& window) : QObject(&window), window(window)
{
    window.installEventFilter(this);
}

bool CentreGravityAtMap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        grab.emplace(x11::Connection());
    } else if (event->type() == QEvent::ShowToParent && grab) {
        GiveCentreGravity(x11::Connection(), static_cast<xcb_window_t>(window.internalWinId()));
        grab.reset();
        watched->removeEventFilter(this);
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
