#pragma once
#include "common/TimeBounds.h"
#include "core/OperationGuard.h"

#include <QTest>

// Lets window events run until no operation holds the guard: a transfer started by its command
// goes on from the event loop, step by step, and has ended then. False when it did not end in ms
// (scaled to this machine).
inline bool waitForOperations(int ms = 60000)
{
    return QTest::qWaitFor([] { return !OperationGuard::instance().isHeld(); }, scaledMs(ms));
}
