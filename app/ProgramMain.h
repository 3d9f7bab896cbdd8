#pragma once
#include <memory>

class Form1;

// The start procedure: the standard dialogs' Chinese texts, the main window, its load.
namespace ProgramMain {

// Qt's own Chinese translation of its standard dialogs, from Qt's translations folder, else
// from the program's "Support" folder; false when neither holds it.
bool loadDialogTranslation();

// Connects the lists to the chosen player's signals: a chosen player's songs are listed, new
// figures judge the order list again, a forgotten player leaves the order rows without a
// destination and the player list empty. After the subsystems are attached; a list not
// attached is left out (tests).
void connectLists(Form1 &form);

// Creates the main window, attaches the subsystems and runs its load handler. Returns 0 with
// the shown window in window, or the exit status when the program is to end at once.
int start(std::unique_ptr<Form1> &window);

} // namespace ProgramMain
