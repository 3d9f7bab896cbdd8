/*
 * Asks the installed dialog provider for a folder and tidies the answer with cleanPath and
 * trailing-slash removal. A "/" is added back only when the folder is the root of its storage
 * volume. The result is remembered as the next start folder.
 */
#include "core/BrowseForFolder.h"
#include "core/DialogProvider.h"

#include <QDir>
#include <QStorageInfo>

QString BrowseForFolder(QWidget *owner, QString &startFolder, const QString &title)
{
    QString chosen = DialogProvider::current().existingDirectory(owner, title, startFolder);
    if (chosen.isEmpty())
        return QString();
    chosen = QDir::cleanPath(chosen);
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    const QStorageInfo storage(chosen);
    if (storage.isValid() && QDir::cleanPath(storage.rootPath()) == chosen && !chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    startFolder = chosen;
    return chosen;
}
