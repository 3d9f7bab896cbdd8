#pragma once

class Form1;
class PlayerDiskControl;

// Connects the removable device services to the main window: the start-up probe, the
// device-change hook, the search and remove commands.
namespace DeviceCommands {

void attach(Form1 &form);
// The player-disk control of the window; the music library sets its hooks
// (LoadPlayerSongs, MatchOrderToCapacity) on it.
PlayerDiskControl *playerDiskControl(Form1 &form);

} // namespace DeviceCommands
