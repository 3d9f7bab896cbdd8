#pragma once

class Form1;

// The main window's load and unload: libraries, hook, layout, lists, player search, lock.
namespace StartUp {

// The audio engine could not start.
extern const char *const AudioFailedText;
extern const char *const AudioFailedTitle;

// Runs the load handler; false when the audio engine could not start: the message has been
// shown, the window was never shown and the program is to end.
bool FormLoad(Form1 &form);
// Stops the libraries, removes the hook and unloads the settings and search windows.
void FormUnload(Form1 &form);

} // namespace StartUp
