#include "placement_x11.h"
#include "placement.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t length)
{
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
    return onChild && xcb_get_property_value_length(onChild.get()) == 4
        && *static_cast<xcb_window_t*>(xcb_get_property_value(onChild.get())) == child;
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto supported = Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

QMargins Logical(const std::uint32_t* side, const QWidget& window)
{
    // The manager counts device pixels; the window is placed in logical ones.
    const qreal ratio = window.devicePixelRatioF();
    return QMargins(qRound(side[0] / ratio), qRound(side[2] / ratio), qRound(side[1] / ratio),
                    qRound(side[3] / ratio));
}

// The frame the manager has put, or says it will put, around the window; none
// while it has said nothing.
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

// Holds the X server for as long as it lives: no other client, the window manager
// among them, is served meanwhile.
class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection) : connection(connection) { xcb_grab_server(connection); }
    ~ServerGrab()
    {
        xcb_ungrab_server(connection);
        xcb_flush(connection);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection;
};

// Where the manager cannot tell the frame in advance, it is left to centre the
// frame itself: under centre gravity (ICCCM 4.1.2.3) it puts the middle of the
// frame where the middle of the window was asked for. The toolkit writes gravity of
// its own as it maps the window, within show(): the server is held from the Show
// event, just before the map, to ShowToParent, just after it in the same call,
// and the gravity is rewritten in between; the manager reads the hints only then.
class CentreGravityAtMap : public QObject {
public:
    explicit CentreGravityAtMap(QWidget& window) : QObject(&window), window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            grab.emplace(Connection());
        } else if (event->type() == QEvent::ShowToParent && grab) {
            GiveCentreGravity(Connection(), static_cast<xcb_window_t>(window.internalWinId()));
            grab.reset();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void GiveCentreGravity(xcb_connection_t* connection, xcb_window_t id)
    {
        // WM_SIZE_HINTS: flags, four obsolete fields, then the sizes; gravity last.
        constexpr std::uint32_t Fields = 18, Gravity = 17, GravityGiven = 1U << 9, CentreGravity = 5;
        const auto hints = Property(connection, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, Fields);
        std::array<std::uint32_t, Fields> value{};
        if (hints && hints->format == 32) {
            const auto* given = static_cast<const std::uint32_t*>(xcb_get_property_value(hints.get()));
            std::copy_n(given, std::min<std::uint32_t>(hints->value_len, Fields), value.begin());
        }
        value[0] |= GravityGiven;
        value[Gravity] = CentreGravity;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, Fields, value.data());
    }

    QWidget& window;
    // Let go with this object at the latest, should the window go mid-show.
    std::optional<ServerGrab> grab;
};

// Where the frame could not be told in advance, the manager has put it around the
// window by the time the window is first exposed: the window then moves, frame and
// all, into the middle, before it has painted anything.
class CentreWhenFramed : public QObject {
public:
    CentreWhenFramed(QWidget& window, const QRect& area) : QObject(&window), window(window), area(area)
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && window.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            xcb_connection_t* connection = Connection();
            const auto id = static_cast<xcb_window_t>(window.internalWinId());
            const QMargins frame = FrameExtents(connection, id, window).value_or(QMargins());
            const QRect centred = CentredClientArea(window.size(), frame, area);
            // Within a pixel is centred: the manager rounds the half pixel its own way.
            const QPoint off = centred.topLeft() - window.geometry().topLeft();
            if (!frame.isNull() && (std::abs(off.x()) > 1 || std::abs(off.y()) > 1))
                window.setGeometry(centred);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window;
    QRect area;
};

}  // namespace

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
