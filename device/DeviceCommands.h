#pragma once
#include <QString>
#include <functional>

class MainWindow;
class PlayerDiskService;

// Connects the removable device services to the main window: the start-up probe, the
// device-change hook, the search and remove commands.
namespace DeviceCommands {

void attach(MainWindow &form);
// The player-disk service of the window.
PlayerDiskService *playerDiskService(MainWindow &form);

// The lists' parts of choosing a player: the player list loads the chosen player's songs, the
// order list matches its rows against the new free space. Nothing before attach.
void setPlayerSongsLoader(MainWindow &form, std::function<void(const QString &root)> load);
void setOrderMatcher(MainWindow &form, std::function<void()> match);

} // namespace DeviceCommands
