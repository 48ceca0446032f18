#pragma once

class QApplication;

// What every run of the game sets up in the toolkit before the window opens:
// names, version, icon and Qt's own Russian texts.
void ConfigureApplication(QApplication& app);

// A fatal start-up failure (no display, say) ends the program with a message and
// a failing status instead of an abort. Until StartingIsOver, the toolkit's other
// messages are held back, so that a failed start says only why it failed.
void ExitOnFatalMessages();
void StartingIsOver();
