/*
 * Holds one process-wide SharedState; reset overwrites it with default values.
 */
#include "core/SharedState.h"

SharedState &SharedState::instance()
{
    static SharedState state;
    return state;
}

void SharedState::reset()
{
    instance() = SharedState();
}
