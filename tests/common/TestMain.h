#pragma once

// What every test program does before its tests: the offscreen platform unless one is set,
// the dummy audio driver, a runtime folder in the build, and no dialog that could wait for an
// answer. Then it runs the tests.
int runTestProgram(int argc, char **argv);
