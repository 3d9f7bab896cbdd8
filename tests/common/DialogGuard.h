#pragma once
#include "core/DialogProvider.h"

// No test waits on a dialog nobody answers.
//
// Every test program starts with unexpectedDialogs() installed: any dialog the program asks the
// provider for fails the running test at once, naming it, and is answered as cancelled. A test
// that expects dialogs installs ScriptedDialogs (or its own provider) over it.
DialogProvider &unexpectedDialogs();

// Every test program also watches for modal windows (QMessageBox, QDialog::exec): one shown
// while no ExpectModalWindows is held fails the running test at once, naming it, and is closed,
// so the test goes on instead of waiting for CTest's time-out.
void installModalWindowGuard();

// Held by a test that drives real modal windows itself: a window it leaves open fails the test
// and is closed only after a generous bound.
class ExpectModalWindows
{
public:
    ExpectModalWindows();
    ~ExpectModalWindows();
    ExpectModalWindows(const ExpectModalWindows &) = delete;
    ExpectModalWindows &operator=(const ExpectModalWindows &) = delete;
};

// Held by a test of the real Qt dialogs: the program's requests reach them, and the modal
// windows they show are expected.
class RealDialogs : public ExpectModalWindows
{
public:
    RealDialogs() { DialogProvider::install(nullptr); }
    ~RealDialogs() { DialogProvider::install(&unexpectedDialogs()); }
};
