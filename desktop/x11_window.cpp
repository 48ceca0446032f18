/*
 * Asks the X server about its window manager over the toolkit's own connection. Atom and Property
 * each send a request and wait for its answer, and the other queries are built on them. A failed
 * request gives a null reply, and an absent property an empty one, so callers check the length as
 * well as the pointer.
 */
#include "x11_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstring>

namespace x11 {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create an atom it does not have yet, so XCB_ATOM_NONE comes back
    // only when the request itself fails.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t length)
{
    // `length` counts units of 32 bits, not bytes, while the length read from the reply is in
    // bytes: asking for 1 gives 4.
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, length), nullptr));
}

// The window manager names its own check window on the root and on itself; a stale
// name left by a manager that has gone does not count.
bool ManagerRunning(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto onRoot = Property(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (!onRoot || xcb_get_property_value_length(onRoot.get()) != 4)
        return false;
    const xcb_window_t child = *static_cast<xcb_window_t*>(xcb_get_property_value(onRoot.get()));
    const auto onChild = Property(connection, child, check, XCB_ATOM_WINDOW, 1);
    // If the named window has gone, the request fails and the null reply ends the test before its
    // value is read.
    return onChild && xcb_get_property_value_length(onChild.get()) == 4
        && *static_cast<xcb_window_t*>(xcb_get_property_value(onChild.get())) == child;
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto supported = Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // Four bytes to an atom; an absent property gives a count of 0, hence false.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

namespace {

QMargins Logical(const std::uint32_t* side, const QWidget& window)
{
    // The manager counts device pixels; the window is placed in logical ones.
    const qreal ratio = window.devicePixelRatioF();
    // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom. At
    // ratio 2, {4, 4, 48, 4} becomes QMargins(2, 24, 2, 2).
    return QMargins(qRound(side[0] / ratio), qRound(side[2] / ratio), qRound(side[1] / ratio),
                    qRound(side[3] / ratio));
}

}  // namespace

std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t id, const QWidget& window)
{
    const auto reply = Property(connection, id, Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (!reply || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    return Logical(static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())), window);
}

xcb_connection_t* Connection()
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers too, with no connection.
    return native ? native->connection() : nullptr;
}

}  // namespace x11
