#pragma once
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

// The rules of the destination-folder chooser, apart from its window.
namespace frmOpenDriveRules {

// The folder the chooser hands back for the tree's selected folder: with one closing "/";
// none when nothing is selected.
std::optional<QString> chosenFolder(const QString &selected);

// Where the chooser's window goes: 500 twips right of and below the settings dialog while
// that is visible, else of the main window; none when neither is given.
std::optional<QPoint> placement(const QWidget *settingsDialog, const QWidget *mainWindow);

} // namespace frmOpenDriveRules
