#pragma once
#include <QString>

// The lyric file that belongs beside a song: the song's own file name with its extension
// replaced, in the song's own folder.
namespace LyricFile {

// The song's folder, "/", the song's file name without its last "." and what follows, then
// extension. Only the file name loses its extension, so a dot in a folder name never moves the
// lyric out of the song's folder. Empty for a path without a file name.
QString besideSong(const QString &songPath, const QString &extension);

// The path of the file named like the song with ".lrc", in any mix of letter case, that lies
// beside it (the one named exactly preferred); empty when there is none.
QString foundBeside(const QString &songPath);
// Whether such a file lies beside it.
bool existsBeside(const QString &songPath);

} // namespace LyricFile
