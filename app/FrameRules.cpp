#include "app/FrameRules.h"

#include <QAction>

namespace FrameRules {

QString noPlayerText()
{
    return QStringLiteral("未设置可插拔磁盘");
}

bool playerDiskSet(const QString &proBarUText)
{
    return proBarUText != noPlayerText();
}

double pageLeftTwips(Qt::WindowStates state)
{
    return state & (Qt::WindowMaximized | Qt::WindowMinimized) ? 87 : 60;
}

Qt::SortOrder flippedOrder(Qt::SortOrder order)
{
    return order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
}

bool LocalListMouseUp(int rowCount, Qt::MouseButton button, const QString &proBarUText, QAction *addall,
                      QAction *addtomp3)
{
    if (rowCount <= 0)
        return false;
    const bool set = playerDiskSet(proBarUText);
    addall->setEnabled(set);
    addtomp3->setEnabled(set);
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
