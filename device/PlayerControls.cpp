/*
 * Keeps one process-wide PlayerControls; main returns a copy, bindMain replaces it, and unbindMain
 * clears it only when its window is the one given.
 */
#include "device/PlayerControls.h"

static PlayerControls &mainControls()
{
    static PlayerControls controls;
    return controls;
}

PlayerControls PlayerControls::main() { return mainControls(); }

void PlayerControls::bindMain(const PlayerControls &controls) { mainControls() = controls; }

void PlayerControls::unbindMain(const QWidget *window)
{
    if (mainControls().window == window)
        mainControls() = PlayerControls();
}
