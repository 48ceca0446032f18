#pragma once

class QString;
class QWidget;

// Tells Windows' screen readers a text at once, through UI Automation's
// notification on the window's own element, as Qt 6.8 does for an announcement;
// Qt 6.4 has none, and its accessibility tells nothing else of a solved word.
// Windows has the call from 10 (1709) on, Wine from 10 on: it is looked up as
// the game runs, and where it is missing the text goes untold.
void RaiseUiaNotification(QWidget& window, const QString& text);
