#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Where the frame could not be told in advance, the manager has put it around the
// window by the time the window is first exposed: the window then moves, frame and
// all, into the middle, before it has painted anything.
class CentreWhenFramed : public QObject {
public:
    CentreWhenFramed(QWidget& window, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window;
    QRect area;
};
