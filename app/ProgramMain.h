#pragma once
#include <memory>

class Form1;

// The start procedure: the standard dialogs' Chinese texts, the main window, its load.
namespace ProgramMain {

// Qt's own Chinese translation of its standard dialogs, from Qt's translations folder, else
// from the program's "Support" folder; false when neither holds it.
bool loadDialogTranslation();

// Connects what one list announces to the other lists: the player list's deletes to the
// order match. After the subsystems are attached; a list not attached is left out (tests).
void connectLists(Form1 &form);

// Creates the main window, attaches the subsystems and runs its load handler. Returns 0 with
// the shown window in window, or the exit status when the program is to end at once.
int start(std::unique_ptr<Form1> &window);

} // namespace ProgramMain
