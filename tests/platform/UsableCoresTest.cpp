// The threads a process starts follow the cores it may use, not the machine's count.
#include "platform/UsableCores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

TEST(UsableCores, CountsTheCoresTheProcessIsHeldTo)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const int all = CPU_COUNT(&before);
    EXPECT_EQ(usableCores(), all);
    if (all < 2)
        GTEST_SKIP() << "one core only: no fewer can be asked for";
    // A thread held to two of them counts two.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &before)) {
            CPU_SET(c, &two);
            ++taken;
        }
    int inThread = 0;
    std::thread([&] {
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        inThread = usableCores();
    }).join();
    EXPECT_EQ(inThread, 2);
    EXPECT_EQ(usableCores(), all) << "another thread's affinity left this one's alone";
}
