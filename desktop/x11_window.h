#pragma once

#include <QMargins>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

class QWidget;

// What the placement asks of the X server and its window manager, through the
// toolkit's own connection.
namespace x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The toolkit's connection; none on a platform other than X11's.
xcb_connection_t* Connection();
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t length);
// Whether a window manager runs, and what it says it supports.
bool ManagerRunning(xcb_connection_t* connection, xcb_window_t root);
bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature);
// The frame the manager has put, or says it will put, around the window; none
// while it has said nothing.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t id, const QWidget& window);

}  // namespace x11
