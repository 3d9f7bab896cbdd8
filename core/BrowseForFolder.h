#pragma once
#include <QString>

class QWidget;

// The folder dialog with startFolder preselected. The chosen folder is returned and written
// into startFolder; a drive root (a mount point) comes back with its closing "/", any other
// folder without one. Cancelled: the empty text, startFolder unchanged.
QString BrowseForFolder(QWidget *owner, QString &startFolder, const QString &title);
