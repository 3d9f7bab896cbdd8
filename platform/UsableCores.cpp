/*
 * Counts the cores in the process's affinity mask, else the hardware's thread count, never less
 * than one.
 */
#include "platform/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

int usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1, int(std::thread::hardware_concurrency()));
}
