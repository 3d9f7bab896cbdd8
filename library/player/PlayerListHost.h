#pragma once
#include "library/LibraryHost.h"

// What the player list's commands need from the main window besides the local list's needs.
// setCountText writes the player list's summary (lblMBinMp3).
class PlayerListHost : public LibraryHost
{
public:
    // Hides the loading splash without unloading it.
    virtual void hideSplash() = 0;
    // The busy lock of the main window's controls.
    virtual void lockControls(bool locked) = 0;
    // Reads the player disk's figures again and shows them.
    virtual void showDiskInfo() = 0;
    // Judges the whole order list again against the free space.
    virtual void matchOrderToCapacity() = 0;
};
