// A whole day's use through the real main window: a fixture stick, a folder of real songs, the
// order list, the transfer run and a deletion on the player.
#include "WholeProgram.h"
#include "common/WaitForOperations.h"
#include "app/Form1.h"
#include "core/ListColumns.h"
#include "app/ProgramMain.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "library/order/OrderCapacity.h"
#include "library/player/PlayerSongList.h"
#include "platform/FakeSystem.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"
#include "device/ChosenPlayer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMap>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ListColumns;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Cells of one column keyed by the file-name column.
QMap<QString, QString> byName(const SongListModel &model, int nameColumn, int column)
{
    QMap<QString, QString> out;
    for (int i = 0; i < model.count(); ++i)
        out.insert(model.cell(i, nameColumn), model.cell(i, column));
    return out;
}

using EndToEnd = WholeProgram;

TEST_F(EndToEnd, StickFolderOrderTransferAndDeletion)
{
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    sys.udev(8, 17, "E:ID_FS_LABEL=PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
    const QString lyrics = QStringLiteral("LyricsImport");
    settings.set(lyrics, QStringLiteral("Lyrics"), QStringLiteral("1"));
    settings.set(lyrics, QStringLiteral("MusicDir"), QStringLiteral("1"));
    settings.set(QStringLiteral("MusicTrans"), QStringLiteral("MusicDirExist"), QStringLiteral("1"));

    // The songs on the computer: three kinds, one in a sub-folder, a lyric beside the MP3.
    const QMap<QString, QString> titles{{QStringLiteral("月亮.mp3"), QStringLiteral("月亮代表我的心")},
                                        {QStringLiteral("童年.flac"), QStringLiteral("童年")},
                                        {QStringLiteral("后来.ogg"), QStringLiteral("后来")}};
    const QMap<QString, QString> sources{{QStringLiteral("月亮.mp3"), songs.filePath(QStringLiteral("月亮.mp3"))},
                                         {QStringLiteral("童年.flac"), songs.filePath(QStringLiteral("老歌/童年.flac"))},
                                         {QStringLiteral("后来.ogg"), songs.filePath(QStringLiteral("后来.ogg"))}};
    QDir().mkpath(songs.filePath(QStringLiteral("老歌")));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), sources[QStringLiteral("月亮.mp3")]));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.flac")), sources[QStringLiteral("童年.flac")]));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.ogg")), sources[QStringLiteral("后来.ogg")]));
    const QByteArray lyricText = "[00:00.00]月亮代表我的心\n";
    FakeSystem::write(songs.filePath(QStringLiteral("月亮.lrc")), lyricText);

    // 1. Start-up finds the one stick and makes it the player.
    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    EXPECT_NE(window->ProBarU()->Text(), QStringLiteral("未设置可插拔磁盘"));
    EXPECT_TRUE(window->ProBarU()->Text().startsWith(QStringLiteral("占用比例:")));
    EXPECT_EQ(window->playerModel()->count(), 0);

    // 2. The folder is added: every song with its tags, the lyric is no row.
    dialogs.folderAnswer = songs.path();
    window->action(QStringLiteral("MNU_OPENJia"))->trigger();
    SongListModel &local = *window->localModel();
    ASSERT_EQ(local.count(), 3);
    EXPECT_EQ(byName(local, LDirAndFile, LMusicName), titles);
    EXPECT_EQ(byName(local, LDirAndFile, LDirTemp), sources);
    EXPECT_EQ(byName(local, LDirAndFile, LArtist).value(QStringLiteral("月亮.mp3")), QStringLiteral("邓丽君"));

    // 3. All of them go to the order list, ready to sync.
    window->action(QStringLiteral("Addall"))->trigger();
    SongListModel &orders = *window->orderModel();
    ASSERT_EQ(orders.count(), 3);
    for (int i = 0; i < orders.count(); ++i)
        EXPECT_EQ(orders.cell(i, OOrderName), QStringLiteral("已做好同步准备")) << orders.cell(i, ODirAndFile).toStdString();

    // 4. The run copies them into the player's "Music" folder, the lyric with its song.
    window->action(QStringLiteral("gotheorder"))->trigger();
    ASSERT_TRUE(waitForOperations());
    const QString music = stick + QStringLiteral("Music/");
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        EXPECT_TRUE(QFileInfo(music + it.key()).isFile()) << it.key().toStdString();
        EXPECT_TRUE(readAll(music + it.key()) == readAll(it.value())) << it.key().toStdString();
    }
    EXPECT_TRUE(readAll(music + QStringLiteral("月亮.lrc")) == lyricText);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    SongListModel &player = *window->playerModel();
    ASSERT_EQ(player.count(), 3);
    EXPECT_EQ(byName(player, LDirAndFile, LMusicName), titles);
    QMap<QString, int> icons;
    for (int i = 0; i < player.count(); ++i)
        icons.insert(player.cell(i, LDirAndFile), player.icon(i));
    EXPECT_EQ(icons, (QMap<QString, int>{{QStringLiteral("月亮.mp3"), PlayerSongList::LyricIcon},
                                         {QStringLiteral("童年.flac"), PlayerSongList::SongIcon},
                                         {QStringLiteral("后来.ogg"), PlayerSongList::SongIcon}}));

    // 5. One song is deleted from the player, confirmed; the order list, holding all three
    // again, is judged anew: only the deleted song is to be sent again.
    window->action(QStringLiteral("Addall"))->trigger();
    ASSERT_EQ(orders.count(), 3);
    int row = -1;
    for (int i = 0; i < player.count(); ++i)
        if (player.cell(i, LDirAndFile) == QStringLiteral("后来.ogg"))
            row = i;
    ASSERT_GE(row, 0);
    window->ListView3()->selectionModel()->setCurrentIndex(
        player.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialogs.confirmAnswer = true;
    window->action(QStringLiteral("MP3DEL"))->trigger();
    EXPECT_FALSE(QFileInfo::exists(music + QStringLiteral("后来.ogg")));
    EXPECT_TRUE(QFileInfo(music + QStringLiteral("月亮.mp3")).isFile());
    EXPECT_TRUE(QFileInfo(music + QStringLiteral("童年.flac")).isFile());
    ASSERT_EQ(player.count(), 2);
    EXPECT_FALSE(byName(player, LDirAndFile, LMusicName).contains(QStringLiteral("后来.ogg")));
    EXPECT_EQ(byName(orders, ODirAndFile, OOrderName),
              (QMap<QString, QString>{{QStringLiteral("月亮.mp3"), QStringLiteral("歌曲已存在")},
                                      {QStringLiteral("童年.flac"), QStringLiteral("歌曲已存在")},
                                      {QStringLiteral("后来.ogg"), QStringLiteral("已做好同步准备")}}));
    // The songs on the computer are untouched throughout.
    for (const QString &path : sources)
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
}

} // namespace
