#pragma once
#include <QString>

// A song's lyric file: the song's file name without its last "." and what follows, then
// ".lrc", found in a folder in any mix of letter case, as the player's FAT and exFAT disks
// (and Windows) find it.
namespace LyricName {

// The lyric file name of songName (a file name, no folder).
QString of(const QString &songName);
// The name of the entry of folder (closing "/") that is songName's lyric file name in any
// letter case; empty when there is none. The folder is listed for the look-up.
QString find(const QString &folder, const QString &songName);
// The same through names, a cache of listings with find(folder, name) that ignores case.
template <class Names> QString find(const QString &folder, const QString &songName, Names &names)
{
    return names.find(folder, of(songName));
}

} // namespace LyricName
