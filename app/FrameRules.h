#pragma once
#include <QString>
#include <Qt>

class QAction;

// The small rules of the main window's frame, apart from its widgets.
namespace FrameRules {

// A shown page's left edge: 60 twips in the normal state, 87 maximised or minimised.
double pageLeftTwips(Qt::WindowStates state);

// One order for the local list: every header click flips it.
Qt::SortOrder flippedOrder(Qt::SortOrder order);

// Mouse-button release over the local list: sets the two transfer items by the player state
// when the list has rows; true when its context menu is to be shown.
bool LocalListMouseUp(int rowCount, Qt::MouseButton button, bool playerChosen, QAction *addall, QAction *addtomp3);
// The order and player lists: the menu shows for the right button over a list with rows.
bool popupOnMouseUp(int rowCount, Qt::MouseButton button);

// The File menu opens: saving the local list is offered only when it has rows.
void FileMenuOpening(int localRowCount, QAction *saveTheMusicList);

} // namespace FrameRules
