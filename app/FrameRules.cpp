/*
 * Stateless decisions for the main window's frame: the page offset for a window state, flipping
 * the sort order, and whether list menus are shown and File-menu items enabled. Callers apply the
 * values these functions return.
 */
#include "app/FrameRules.h"

#include <QAction>

namespace FrameRules {

double pageLeftTwips(Qt::WindowStates state)
{
    return state & (Qt::WindowMaximized | Qt::WindowMinimized) ? 87 : 60;
}

Qt::SortOrder flippedOrder(Qt::SortOrder order)
{
    return order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
}

bool LocalListMouseUp(int rowCount, Qt::MouseButton button, bool playerChosen, QAction *addall, QAction *addtomp3)
{
    // An empty list leaves both items as they were and never shows the menu.
    if (rowCount <= 0)
        return false;
    addall->setEnabled(playerChosen);
    addtomp3->setEnabled(playerChosen);
    return button == Qt::RightButton;
}

bool popupOnMouseUp(int rowCount, Qt::MouseButton button)
{
    return rowCount > 0 && button == Qt::RightButton;
}

void FileMenuOpening(int localRowCount, QAction *saveTheMusicList)
{
    saveTheMusicList->setEnabled(localRowCount > 0);
}

} // namespace FrameRules
