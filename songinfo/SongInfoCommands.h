#pragma once

class MainWindow;
class LyricsLibrary;
class SongListModel;
class QWidget;

// Puts the song information windows on the lists' context menus: the editor on the local and
// the player list ("checkthefile", "Checkthemp3inmp3"), the lyrics finder on the player list
// ("LRCget"). Each opens for the list's current row and does nothing when there is none.
namespace SongInfoCommands {

void attach(MainWindow &window);

// The editor, filled from the row and shown modally.
void openEditor(SongListModel &model, int row, bool fromLocalList, QWidget *parent);
// The lyrics finder for a player row, with its title and artist in the boxes, shown modally.
void openLyricsFinder(SongListModel &playerModel, int row, LyricsLibrary &library, QWidget *parent);

} // namespace SongInfoCommands
