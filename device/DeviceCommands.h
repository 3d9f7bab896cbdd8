#pragma once

class MainWindow;
class PlayerDiskService;

// Connects the removable device services to the main window: the start-up probe, the
// device-change hook, the search and remove commands.
namespace DeviceCommands {

void attach(MainWindow &form);
// The player-disk control of the window; the music library sets its hooks
// (LoadPlayerSongs, MatchOrderToCapacity) on it.
PlayerDiskService *playerDiskService(MainWindow &form);

} // namespace DeviceCommands
