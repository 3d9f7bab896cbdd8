#pragma once
#include "core/Settings.h"

// Every key of the settings file, each declared once with its reading way and offered value.
// Call sites read Settings::read(Keys::ContinuousPlay); nothing else spells a key.
namespace Keys {

using Settings::FlagKey;
using Settings::LenientNumberKey;
using Settings::StrictNumberKey;
using Settings::TextKey;

// The song kinds a folder walk looks for (SongKinds pairs each with its pattern).
inline constexpr FlagKey TypeMp3{"TypeSelect", "TypeMp3", true};
inline constexpr FlagKey TypeWma{"TypeSelect", "TypeWma", true};
inline constexpr FlagKey TypeWav{"TypeSelect", "TypeWav", true};
inline constexpr FlagKey TypeApe{"TypeSelect", "TypeApe", true};
inline constexpr FlagKey TypeAAC{"TypeSelect", "TypeAAC", true};
inline constexpr FlagKey TypeOGG{"TypeSelect", "TypeOGG", true};
inline constexpr FlagKey TypeFLAC{"TypeSelect", "TypeFLAC", true};
inline constexpr FlagKey TypeAIFF{"TypeSelect", "TypeAIFF", true};

// Columns 0 … 9 of the local and player lists: shown, and their width in twips while shown.
inline constexpr FlagKey Column[10] = {
    {"ColumnHeaders", "Colum0", true}, {"ColumnHeaders", "Colum1", true}, {"ColumnHeaders", "Colum2", true},
    {"ColumnHeaders", "Colum3", true}, {"ColumnHeaders", "Colum4", true}, {"ColumnHeaders", "Colum5", true},
    {"ColumnHeaders", "Colum6", true}, {"ColumnHeaders", "Colum7", true}, {"ColumnHeaders", "Colum8", true},
    {"ColumnHeaders", "Colum9", true},
};
inline constexpr LenientNumberKey ColumnWidth[10] = {
    {"ColumnHeaders", "ColumLen0", {}}, {"ColumnHeaders", "ColumLen1", {}}, {"ColumnHeaders", "ColumLen2", {}},
    {"ColumnHeaders", "ColumLen3", {}}, {"ColumnHeaders", "ColumLen4", {}}, {"ColumnHeaders", "ColumLen5", {}},
    {"ColumnHeaders", "ColumLen6", {}}, {"ColumnHeaders", "ColumLen7", {}}, {"ColumnHeaders", "ColumLen8", {}},
    {"ColumnHeaders", "ColumLen9", {}},
};
inline constexpr FlagKey GridLines{"Gridlines", "Visible", false};
// The two alternating row colours, red + 256 × green + 65536 × blue.
inline constexpr LenientNumberKey RowColour1{"LineColorSet", "SetColor1", 15923455.0};
inline constexpr LenientNumberKey RowColour2{"LineColorSet", "SetColor2", 12836859.0};

// Lyric files travel with the songs, found beside the song and/or in LyricsFolder.
inline constexpr FlagKey LyricsTravel{"LyricsImport", "Lyrics", false};
inline constexpr FlagKey LyricsBesideSong{"LyricsImport", "MusicDir", false};
inline constexpr FlagKey LyricsFromFolder{"LyricsImport", "LrcDirSet", false};
inline constexpr TextKey LyricsFolder{"LyricsImport", "LyricsDir", nullptr};

// The colour theme of the player's capacity bar.
inline constexpr StrictNumberKey BarTheme{"BarColor", "ColorNum", 7};

inline constexpr FlagKey DeleteLyrics{"Other", "DelLrc", false};
inline constexpr FlagKey NoSubDir{"Other", "NoSubDir", false};
inline constexpr FlagKey ContinuousPlay{"Other", "MusicPlay", false};
inline constexpr TextKey HomePage{"Other", "HomePageAddress", nullptr};
// Also what an empty setting falls back to.
inline constexpr TextKey LyricsServer{"Other", "LyricsServer", "https://lrclib.net"};

// Where songs go on the player.
inline constexpr FlagKey MusicDirExist{"MusicTrans", "MusicDirExist", false};
inline constexpr FlagKey RootDir{"MusicTrans", "RootDir", false};
inline constexpr FlagKey SelfDirSelect{"MusicTrans", "SelfDirSelect", false};
inline constexpr TextKey SelfDir{"MusicTrans", "selfDir", nullptr};

// The folder last chosen for adding a folder; "0" for none.
inline constexpr TextKey LastFolder{"InitDir", "DirOpen", "0"};

// Calls visit once with every key above.
template <typename Visit>
void forEach(Visit &&visit)
{
    for (const FlagKey &k : {TypeMp3, TypeWma, TypeWav, TypeApe, TypeAAC, TypeOGG, TypeFLAC, TypeAIFF})
        visit(k);
    for (const FlagKey &k : Column)
        visit(k);
    for (const LenientNumberKey &k : ColumnWidth)
        visit(k);
    visit(GridLines);
    visit(RowColour1);
    visit(RowColour2);
    for (const FlagKey &k : {LyricsTravel, LyricsBesideSong, LyricsFromFolder})
        visit(k);
    visit(LyricsFolder);
    visit(BarTheme);
    for (const FlagKey &k : {DeleteLyrics, NoSubDir, ContinuousPlay})
        visit(k);
    visit(HomePage);
    visit(LyricsServer);
    for (const FlagKey &k : {MusicDirExist, RootDir, SelfDirSelect})
        visit(k);
    visit(SelfDir);
    visit(LastFolder);
}

} // namespace Keys
