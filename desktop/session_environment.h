#pragma once

#include <string>

class QString;

// What the game takes from the session it is started in, settled before the
// toolkit starts: the session's own bus and runtime folder, or none, never ones
// of the game's making; and X11, XWayland on a Wayland desktop included, wherever
// there is an X display, since only there can the window be centred.
void SettleSession();

// Undoes what only the toolkit's start needed; call once the application exists.
void SessionStarted();

// Whether a message of the toolkit's start is only about the runtime folder that
// the game kept it from making.
bool AboutNoRuntimeFolder(const QString& message);

// Whether the session names no display for the window: neither DISPLAY nor
// WAYLAND_DISPLAY, and no platform of the user's that needs none.
bool NoDisplayNamed();

// One line for a start that failed, naming the variables it looked at: that no
// display was found, where none is named; else that the window could not be
// opened, the toolkit's own messages to follow, which say why.
std::string StartFailedMessage();
