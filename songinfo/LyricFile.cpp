/*
 * Builds and looks up the lyric path beside a song: besideSong makes a new name from the song's
 * file name, foundBeside asks LyricName::find for an existing one in any letter case, and
 * existsBeside tests that answer.
 */
#include "songinfo/LyricFile.h"
#include "core/LyricName.h"

#include <QFileInfo>

namespace LyricFile {

QString besideSong(const QString &songPath, const QString &extension)
{
    const QFileInfo song(songPath);
    const QString name = song.fileName();
    if (name.isEmpty())
        return QString();
    // For "/m/a.b/Song.live.mp3" with ".LRC", the base is "Song.live", giving
    // "/m/a.b/Song.live.LRC".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return song.path() + QLatin1Char('/') + base + extension;
}

QString foundBeside(const QString &songPath)
{
    const QFileInfo song(songPath);
    if (song.fileName().isEmpty())
        return QString();
    // The player disks ignore letter case; "Song.LRC" is found for "Song.mp3".
    const QString folder = song.path() + QLatin1Char('/');
    const QString found = LyricName::find(folder, song.fileName());
    return found.isEmpty() ? QString() : folder + found;
}

bool existsBeside(const QString &songPath)
{
    return !foundBeside(songPath).isEmpty();
}

} // namespace LyricFile
