#pragma once
#include <QString>

// The few variables that live for the whole run and that several subsystems share.
struct SharedState
{
    bool CancelSync = false;
    bool ContinuousPlay = false;

    static SharedState &instance();
    // Back to the values of a fresh start (tests).
    static void reset();
};
