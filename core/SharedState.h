#pragma once
#include "platform/PlayerRoot.h"

#include <QString>

// The few variables that live for the whole run and that several subsystems share.
struct SharedState
{
    bool PlayerChosen = false;    // a player disk is shown on the main window
    QString PlayerDrive;          // root of the chosen player disk, with its closing "/"
    PlayerRoot PlayerIdentity;    // its file system when it was chosen: writes go there only
    double PlayerTotalBytes = 0;
    double PlayerFreeBytes = 0;
    double PlayerUsedBytes = 0;
    double PendingBytes = 0;
    QString TargetDir;            // destination folder of the current command, closing "/"
    bool CancelSync = false;
    bool ContinuousPlay = false;
    double PreviewLengthSec = 0;
    QString PreviewPath;
    int PreviewIndex = 0;

    static SharedState &instance();
    // Back to the values of a fresh start (tests).
    static void reset();
};
