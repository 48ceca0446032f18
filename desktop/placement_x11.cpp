#include "placement_x11.h"
#include "centre_gravity_at_map.h"
#include "centre_when_framed.h"
#include "x11_window.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

namespace x11 {

// Asked before the window is mapped, so that it can be placed frame and all at
// once. Mutter 48 draws its frames in a client of its own and answers the question
// with no frame at all, and fluxbox offers to answer and does not; a manager that
// let the question go by once is not kept waiting for again.
std::optional<QMargins> ExpectedFrameMargins(QWidget& window)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return QMargins();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (!ManagerRunning(connection, root))
        return QMargins();
    // Not winId(): on a dialog that would turn every control of its parent into a
    // native window of its own.
    window.createWinId();
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (window.isVisible())
        return FrameExtents(connection, id, window).value_or(QMargins());
    static bool answers = true;
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!answers || !Supports(connection, root, request))
        return std::nullopt;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // Asking the property rather than waiting for its change leaves every event to Qt.
    const QDeadlineTimer deadline(250);
    do {
        if (const auto extents = FrameExtents(connection, id, window))
            return extents->isNull() ? std::nullopt : extents;
        QThread::msleep(2);
    } while (!deadline.hasExpired());
    answers = false;
    return std::nullopt;
}

void CentreOnceFramed(QWidget& window, const QRect& area)
{
    if (Connection() && window.windowHandle()) {
        new CentreGravityAtMap(window);
        new CentreWhenFramed(window, area);
    }
}

}  // namespace x11
