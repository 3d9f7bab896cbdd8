#pragma once
class MainWindow;
class PlayerDiskService;

// Connects the removable device services to the main window: the start-up probe, the
// device-change hook, the search and remove commands.
namespace DeviceCommands {

void attach(MainWindow &form);
// The player-disk service of the window.
PlayerDiskService *playerDiskService(MainWindow &form);

} // namespace DeviceCommands
