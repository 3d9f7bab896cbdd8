#include "PlayerSongTestSupport.h"
#include "common/OnAMount.h"
#include "RawNames.h"
#include "library/FolderScanner.h"
#include "device/ChosenPlayer.h"
#include "platform/SafeFile.h"

using namespace ListColumns;

namespace {
// The list with the real tag library.
class PlayerSongLoad : public PlayerSongTest
{
protected:
    PlayerSongList list{playerModel, player};
};

// The list with facts made from the file names, for tests about sizes and layout.
class PlayerSongLayout : public PlayerSongTest
{
protected:
    PlayerSongList list{playerModel, player, factsFromName};
};
} // namespace

TEST_F(PlayerSongLoad, RealSongsWithTheirTagsKindsAndLyricIcons)
{
    putSong("song.mp3", QStringLiteral("a.mp3"));
    putFile(QStringLiteral("a.lrc"));
    putSong("song.wma", QStringLiteral("c.wma"));
    putSong("song.mp3", QStringLiteral("B.MP3"));
    putFile(QStringLiteral("b.LRC")); // lyric names differ in case on a FAT disk too
    putSong("song.flac", QStringLiteral("Music/d.flac"));
    putFile(QStringLiteral("Music/D.Lrc"));
    putSong("song.mp3", QStringLiteral("Music/e.mp3"));
    putFile(QStringLiteral("Music/e.mp3.lrc")); // not the lyric of e.mp3
    putSong("song.mp3", QStringLiteral(".hidden/f.mp3"));
    putSong("song.ogg", QStringLiteral("g.ogg"));
    onlyKinds({"TypeMp3", "TypeWma", "TypeFLAC"});

    list.LoadPlayerSongs(root);

    // Grouped by kind in the walk order; a folder's files before its subfolders'.
    EXPECT_EQ(names(), (QStringList{"a.mp3", "B.MP3", "e.mp3", "c.wma", "d.flac"}));
    EXPECT_EQ(icons(), (QVector<int>{2, 2, 1, 1, 2}));
    EXPECT_EQ(playerColumn(LFileType), (QStringList{"MP3", "MP3", "MP3", "WMA", "FLAC"}));
    EXPECT_EQ(playerColumn(LDirTemp), (QStringList{root + "a.mp3", root + "B.MP3", root + "Music/e.mp3", root + "c.wma",
                                                   root + "Music/d.flac"}));
    EXPECT_EQ(playerModel.cell(0, LMusicName), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(playerModel.cell(0, LArtist), QStringLiteral("邓丽君"));
    EXPECT_EQ(playerModel.cell(0, LAlbum), QStringLiteral("经典老歌"));
    EXPECT_EQ(playerModel.cell(0, LYear), QStringLiteral("1977"));
    EXPECT_EQ(playerModel.cell(0, LCaiyang), QStringLiteral("44KHz"));
    EXPECT_EQ(playerModel.cell(0, LLastfor), QStringLiteral("00:01"));
    EXPECT_EQ(playerModel.cell(3, LMusicName), QStringLiteral("茉莉花"));
    EXPECT_EQ(playerModel.cell(4, LMusicName), QStringLiteral("童年"));
    EXPECT_EQ(playerModel.cell(4, LCaiyang), QStringLiteral("48KHz"));
    // The scan's size text stays: 17327 bytes are 16.92 KB.
    EXPECT_EQ(playerModel.cell(0, LSize), QStringLiteral("16.92 KB"));
    EXPECT_EQ(playerModel.columnCount(), PlayerCount);

    EXPECT_EQ(player.steps(), (QStringList{QStringLiteral("splash:正在加载播放器上歌曲文件及信息..."),
                                           QStringLiteral("count:") + player.countText, QStringLiteral("close")}));
    EXPECT_TRUE(player.countText.startsWith(QStringLiteral("共有歌曲 5 个,共 ")));
}

TEST_F(PlayerSongLayout, SizeTextsOfTheScanSurviveTheFill)
{
    const struct { qint64 bytes; const char *text; } cases[] = {
        {500, "0.49 KB"},          // FormatSize would say "500 Bytes"
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1610612736, "1536.00 MB"}, // no GB on this list
        {3221225472LL, "3072.00 MB"},
    };
    for (const auto &c : cases)
        putFile(QString::number(c.bytes) + QStringLiteral(".mp3"), c.bytes);
    list.ReloadPlayerSongs(root);
    for (int i = 0; i < playerModel.count(); ++i) {
        const qint64 bytes = QFileInfo(playerModel.cell(i, LDirTemp)).size();
        const auto *c = std::find_if(std::begin(cases), std::end(cases), [&](const auto &k) { return k.bytes == bytes; });
        ASSERT_NE(c, std::end(cases));
        EXPECT_EQ(playerModel.cell(i, LSize), QString::fromLatin1(c->text)) << bytes;
        EXPECT_EQ(playerModel.number(i, LSize), bytes);
        EXPECT_EQ(playerModel.cell(i, LMusicName), QStringLiteral("T-") + QString::number(bytes));
    }
    EXPECT_EQ(playerModel.count(), 5);
    // No splash without the loader's own.
    EXPECT_EQ(player.steps().filter(QStringLiteral("splash")).size(), 0);
}

TEST(PlayerSongSummary, MegabytesOfEachRowAreAddedAsTheListShowsThem)
{
    // Each row's bytes with the size text the walk shows for them.
    using Size = QPair<qint64, QString>;
    const struct { QVector<Size> sizes; const char *text; } cases[] = {
        {{}, "共有歌曲 0 个,共 0.00 MB。"},
        {{{1572864, "1.50 MB"}, {524288, "512.00 KB"}}, "共有歌曲 2 个,共 2.00 MB。"},
        {{{1048575, "1024.00 KB"}, {1048576, "1.00 MB"}}, "共有歌曲 2 个,共 2.00 MB。"},
        // Each KB figure is rounded to two decimals first: six times 0.01, not 42 KB.
        {QVector<Size>(6, {7168, "7.00 KB"}), "共有歌曲 6 个,共 0.06 MB。"},
        {{{1024, "1.00 KB"}}, "共有歌曲 1 个,共 0.00 MB。"},
        {{{3491758, "3.33 MB"}, {4655677, "4.44 MB"}}, "共有歌曲 2 个,共 7.77 MB。"},
    };
    for (const auto &c : cases) {
        SongListModel m(ListColumns::playerColumns());
        QStringList texts;
        for (const auto &[bytes, text] : c.sizes) {
            ASSERT_EQ(FolderScanner::walkSizeText(bytes), text);
            m.setCell(m.appendRow(QStringLiteral("x.mp3")), LSize, text, bytes);
            texts << text;
        }
        EXPECT_EQ(PlayerSongList::summaryText(m), QString::fromUtf8(c.text)) << texts.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(PlayerSongLayout, FreshLoadsTheChosenPlayerAgainWithoutDoubling)
{
    putFile(QStringLiteral("a.mp3"), 1536);
    putFile(QStringLiteral("sub/b.wav"), 2048);
    ChosenPlayer::instance().take(root);
    list.fresh();
    const QStringList first = names();
    list.fresh();
    EXPECT_EQ(names(), first);
    EXPECT_EQ(first, (QStringList{"a.mp3", "b.wav"}));
    EXPECT_EQ(player.countText, QStringLiteral("共有歌曲 2 个,共 0.00 MB。"));

    // Without a chosen player nothing is walked, least of all the computer's root.
    ChosenPlayer::instance().take(QString());
    list.fresh();
    EXPECT_EQ(playerModel.count(), 0);
    EXPECT_EQ(player.countText, QStringLiteral("共有歌曲 0 个,共 0.00 MB。"));
}

TEST_F(PlayerSongLayout, WindowEventsRunOncePerFolderOfTheWalk)
{
    onlyKinds({"TypeMp3"});
    putFile(QStringLiteral("a.mp3"));
    putFile(QStringLiteral("x/b.mp3"));
    putFile(QStringLiteral("x/y/c.mp3"));
    putFile(QStringLiteral(".Trash/z/d.mp3"));
    putFile(QStringLiteral("folder.mp3/e.mp3")); // a folder named like a song is a folder
    list.ScanPlayerFolder(root, QStringList{QStringLiteral("*.mp3")});
    EXPECT_EQ(names(), (QStringList{"a.mp3", "e.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(player.calls.count(QStringLiteral("events")), 4);
}

// A real song whose name is not UTF-8 on the player: no row that leads nowhere, one message on
// each load that names it, and the summary counts only the songs listed.
TEST_F(PlayerSongLoad, ASongNamedNotInUtf8IsLeftOutAndNamed)
{
    RawNames raw(root);
    putSong("song.mp3", QStringLiteral("a.mp3"));
    const QByteArray gbk = raw.file("Music/\xb8\xe8\xc7\xfa.mp3", 0);
    QFile source(fixturePath(QStringLiteral("song.mp3")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const int fd = ::open(gbk.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);

    list.LoadPlayerSongs(root);
    EXPECT_EQ(names(), QStringList{"a.mp3"});
    EXPECT_EQ(playerModel.cell(0, LMusicName), QStringLiteral("月亮代表我的心"));
    EXPECT_TRUE(player.countText.startsWith(QStringLiteral("共有歌曲 1 个,")));
    ASSERT_EQ(player.scripted.messages.size(), 1);
    EXPECT_TRUE(player.scripted.messages.first().contains(root + QStringLiteral("Music/歌曲.mp3")));

    playerModel.clear();
    list.ReloadPlayerSongs(root);
    EXPECT_EQ(names(), QStringList{"a.mp3"});
    EXPECT_EQ(player.scripted.messages.size(), 2);
}

// Half files of writes cut off midway, on the player and beside it: none shows as a song; the
// program's own stale ones go when the player is chosen, but only from the player itself, and
// never a file of the user's named alike or a temporary a write under way is filling.
class PlayerStaleTemporaries : public PlayerSongLoad, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PlayerStaleTemporaries, NoHalfFileShowsAndOnlyTheProgramsStaleOnesGo)
{
    const bool onThePlayer = GetParam();
    if (onThePlayer) // stale temporaries go on a recorded player only
        SKIP_UNLESS_ON_A_MOUNT(root);
    const QString song = putSong("song.mp3", QStringLiteral("Music/甲.mp3"));
    const QString half = halfOfAKilledSave(song);
    ASSERT_TRUE(SafeFile::isTemporaryName(QFile::encodeName(half))) << qPrintable(half);
    const QStringList users{".qm-notes-甲.mp3.part", "qm-44fe25f3-甲.mp3.part", ".qm-44fe25f3-甲.part.txt"};
    for (const QString &name : users)
        putFile(QStringLiteral("Music/") + name);
    putFile(QStringLiteral("乙.wav"));
    SafeFile writing(root + QStringLiteral("乙.wav"));
    ASSERT_TRUE(writing.open() && writing.write("new"));
    if (!onThePlayer)
        ChosenPlayer::reset(); // no player chosen: the walk cannot tell the disk is the player
    list.LoadPlayerSongs(root);

    EXPECT_EQ(names(), (QStringList{"甲.mp3", "乙.wav"}));
    EXPECT_NE(QFileInfo::exists(root + QStringLiteral("Music/") + half), onThePlayer);
    for (const QString &name : users)
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("Music/") + name)) << qPrintable(name);
    EXPECT_TRUE(writing.commit());
    EXPECT_EQ(QFileInfo(root + QStringLiteral("乙.wav")).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerStaleTemporaries, ::testing::Bool());
