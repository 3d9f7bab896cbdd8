#pragma once

class MainWindow;
class PlayerDiskControl;

// Connects the removable device services to the main window: the start-up probe, the
// device-change hook, the search and remove commands.
namespace DeviceCommands {

void attach(MainWindow &form);
// The player-disk control of the window; the music library sets its hooks
// (LoadPlayerSongs, MatchOrderToCapacity) on it.
PlayerDiskControl *playerDiskControl(MainWindow &form);

} // namespace DeviceCommands
