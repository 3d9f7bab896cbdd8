#pragma once
#include "platform/PlayerRoot.h"

#include <functional>

class MainWindow;
class LyricsLibrary;
class SongListModel;
class QWidget;

// Puts the song information windows on the lists' context menus: the editor on the local and
// the player list ("checkthefile", "Checkthemp3inmp3"), the lyrics finder on the player list
// ("LRCget"). Each opens for the list's current row and does nothing when there is none.
namespace SongInfoCommands {

// The chosen player's identity, asked when a window for a player row opens.
using PlayerLookup = std::function<PlayerRoot()>;

void attach(MainWindow &window, PlayerLookup player);

// The editor, filled from the row and shown modally; a player row's song is saved only on player.
void openEditor(SongListModel &model, int row, bool fromLocalList, QWidget *parent,
                const PlayerRoot &player = PlayerRoot());
// The lyrics finder for a player row of player, with its title and artist in the boxes, shown
// modally.
void openLyricsFinder(SongListModel &playerModel, int row, LyricsLibrary &library, QWidget *parent,
                      const PlayerRoot &player);

} // namespace SongInfoCommands
