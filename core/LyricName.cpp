/*
 * Turns a song name into its lyric file name and looks it up in a folder. It first tries the exact
 * path, then lists the folder's .lrc entries and compares their names without regard to case.
 */
#include "core/LyricName.h"
#include "core/Helpers.h"

#include <QDir>
#include <QFileInfo>

namespace LyricName {

QString of(const QString &songName)
{
    return StripExtension(songName) + QStringLiteral(".lrc");
}

QString find(const QString &folder, const QString &songName)
{
    if (folder.isEmpty() || songName.isEmpty())
        return QString();
    const QString wanted = of(songName);
    // folder is joined to the name as it stands, so it must end in "/". An exact hit returns the
    // computed spelling.
    if (QFileInfo(folder + wanted).isFile())
        return wanted;
    // The name itself is no filter: brackets and stars in song names are plain characters.
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.lrc")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : found)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 || name.toCaseFolded() == wanted.toCaseFolded())
            return name;
    return QString();
}

} // namespace LyricName
