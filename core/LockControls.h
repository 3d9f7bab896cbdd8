#pragma once

class QWidget;

// The busy lock: every control, menu item and timer of the window is disabled (locked) or
// enabled; labels are never greyed. Containers stay enabled so that the labels on them keep
// their colour; each control inside is locked by itself.
void LockControls(QWidget *window, bool locked);
