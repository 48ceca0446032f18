#pragma once

#include <QApplication>

// What every run of the game sets up in the toolkit before the window opens:
// names, version, icon, style and Qt's own Russian texts.
void ConfigureApplication(QApplication& app);

// Settles, before the toolkit starts, what the game takes from the session it
// starts in, and holds the toolkit's messages until it has started.
struct StartingSession {
    StartingSession();
};

// The game's application: the session settled first, as a base made before the
// toolkit's, then the toolkit set up for the game.
class Application : private StartingSession, public QApplication {
public:
    Application(int& argc, char** argv);
};
