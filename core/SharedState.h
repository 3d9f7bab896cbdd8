#pragma once
#include <QString>

// The few variables that live for the whole run and that several subsystems share.
struct SharedState
{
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
