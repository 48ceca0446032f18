#pragma once

#include "server_grab.h"

#include <QObject>

#include <optional>

class QWidget;

// Where the manager cannot tell the frame in advance, it is left to centre the
// frame itself: under centre gravity (ICCCM 4.1.2.3) it puts the middle of the
// frame where the middle of the window was asked for. The toolkit writes gravity of
// its own as it maps the window, within show(): the server is held from the Show
// event, just before the map, to ShowToParent, just after it in the same call,
// and the gravity is rewritten in between; the manager reads the hints only then.
class CentreGravityAtMap : public QObject {
public:
    explicit CentreGravityAtMap(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window;
    // Let go with this object at the latest, should the window go mid-show.
    std::optional<ServerGrab> grab;
};
