/*
 * Holds the chooser's rules that need no window: the trailing-slash form of the chosen path and
 * the window's position.
 */
#include "app/frmOpenDriveRules.h"
#include "core/Twips.h"

#include <QWidget>

namespace frmOpenDriveRules {

std::optional<QString> chosenFolder(const QString &selected)
{
    if (selected.isEmpty())
        return std::nullopt;
    if (selected.endsWith(QLatin1Char('/')))
        return selected;
    return selected + QLatin1Char('/');
}

std::optional<QPoint> placement(const QWidget *settingsDialog, const QWidget *mainWindow)
{
    // The settings dialog is used only when it is given and visible; the offset is added to both
    // coordinates of the chosen widget's position.
    const QWidget *base = settingsDialog && settingsDialog->isVisible() ? settingsDialog : mainWindow;
    if (!base)
        return std::nullopt;
    const int offset = Twips::toPx(500);
    return base->pos() + QPoint(offset, offset);
}

} // namespace frmOpenDriveRules
