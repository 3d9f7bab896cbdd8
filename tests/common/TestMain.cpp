// Every test program runs with a QApplication on the offscreen platform, so widgets,
// timers and event loops work without a display, and with no dialog that could wait for an answer.
#include "common/TestMain.h"

int main(int argc, char **argv)
{
    return runTestProgram(argc, argv);
}
