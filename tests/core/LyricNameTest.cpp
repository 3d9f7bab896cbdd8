#include "core/LyricName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A song's lyric file is its name without the last extension and ".lrc", in any letter case;
// brackets and stars in the name are plain characters, and a folder of that name is no lyric.
TEST(LyricName, TheLyricOfASongIsFoundInAnyLetterCase)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QLatin1Char('/');
    for (const char *name : {"Song.LRC", "[A]*b.lrc", "other.lrc", "two.dots.Lrc"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("album.lrc")));
    struct Case
    {
        const char *song, *lyric;
    };
    const Case cases[] = {
        {"Song.mp3", "Song.LRC"}, {"song.flac", "Song.LRC"}, {"[a]*B.ogg", "[A]*b.lrc"}, {"two.dots.wav", "two.dots.Lrc"},
        {"Other", "other.lrc"},   {"album.mp3", ""},         {"missing.mp3", ""},        {"o*.mp3", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LyricName::find(folder, QString::fromUtf8(c.song)), QString::fromUtf8(c.lyric)) << c.song;
    EXPECT_EQ(LyricName::of(QStringLiteral("a.b.mp3")), QStringLiteral("a.b.lrc"));
    EXPECT_EQ(LyricName::find(QString(), QStringLiteral("Song.mp3")), QString());
}

} // namespace
