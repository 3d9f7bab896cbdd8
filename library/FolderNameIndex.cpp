#include "library/FolderNameIndex.h"
#include "library/FileNameCase.h"

#include <QFileInfo>

QString FolderNameIndex::find(const QString &folder, const QString &name)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    auto it = m_folders.find(base);
    if (it == m_folders.end())
        it = m_folders.insert(base, FileNameCase::fileNames(base));
    if (it->isEmpty())
        return QString();
    const auto found = it->constFind(FileNameCase::key(name));
    if (found == it->constEnd())
        return QString();
    // Several names may share a key on a case-sensitive disk: the exact one wins.
    if (*found != name && QFileInfo(base + name).isFile())
        return base + name;
    return base + *found;
}
