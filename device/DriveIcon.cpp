/*
 * Returns the theme's removable-media icon, or the style's hard-drive icon when the theme has
 * none.
 */
#include "device/DriveIcon.h"

#include <QApplication>
#include <QStyle>

namespace DriveIcon {

QIcon removable()
{
    return QIcon::fromTheme(QStringLiteral("drive-removable-media"),
                            QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
}

} // namespace DriveIcon
