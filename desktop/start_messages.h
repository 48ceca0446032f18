#pragma once

// A fatal start-up failure (no display, say) ends the program with a message and
// a failing status instead of an abort. Until StartingIsOver, the toolkit's other
// messages are held back, so that a failed start says only why it failed.
void ExitOnFatalMessages();
void StartingIsOver();
