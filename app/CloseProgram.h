#pragma once

class Form1;

// Ends the program as the window's close box does, from anywhere (a quit signal): the running
// operation is asked to stop at its next safe point, open dialogs are dismissed, and the main
// window is closed through its normal shut-down once start-up and the operation have ended.
void CloseProgram(Form1 &form);
