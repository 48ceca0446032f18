#pragma once

#include <xcb/xcb.h>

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
