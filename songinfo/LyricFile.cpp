#include "songinfo/LyricFile.h"

#include <QDir>
#include <QFileInfo>

namespace LyricFile {

QString besideSong(const QString &songPath, const QString &extension)
{
    const QFileInfo song(songPath);
    const QString name = song.fileName();
    if (name.isEmpty())
        return QString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return song.path() + QLatin1Char('/') + base + extension;
}

QString foundBeside(const QString &songPath)
{
    const QString exact = besideSong(songPath, QStringLiteral(".lrc"));
    if (exact.isEmpty())
        return QString();
    const QFileInfo wanted(exact);
    if (wanted.isFile())
        return exact;
    // The player disks ignore letter case; a folder listing finds "Song.LRC" for "Song.mp3".
    const QDir folder = wanted.dir();
    // The name itself is no filter: brackets and stars in song names are plain characters.
    const QStringList found = folder.entryList({QStringLiteral("*.lrc")}, QDir::Files | QDir::Hidden | QDir::System,
                                               QDir::Name);
    for (const QString &name : found)
        if (name.compare(wanted.fileName(), Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return QString();
}

bool existsBeside(const QString &songPath)
{
    return !foundBeside(songPath).isEmpty();
}

} // namespace LyricFile
