/*
 * Runs the player list's commands through a real Form1 main window with every dialog scripted.
 * SetUp installs the scripted dialog provider first and attaches the device commands and
 * PlayerSongCommands to the form. It then connects the lists, counts figuresChanged emissions and
 * records root as the chosen player. Tests place files, call announceChosen to load the list,
 * trigger the form's actions by name, and check the files, rows and summary label. They also check
 * that the operation lock and the progress windows are released afterwards.
 */
#include "PlayerSongTestSupport.h"
#include "common/OnAMount.h"
#include "common/DialogGuard.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/Form3.h"
#include "device/ChosenPlayer.h"
#include "device/DeviceCommands.h"
#include "device/PlayerDiskService.h"
#include "core/OperationGuard.h"
#include "library/Form6.h"
#include "library/player/PlayerSongCommands.h"

#include <QAction>
#include <QTest>
#include <QLabel>
#include <QTreeView>

using namespace ListColumns;

// The player list's commands on the real main window, with the dialogs scripted.
class PlayerSongWiring : public PlayerSongTest
{
protected:
    Form1 form;
    // Counts figuresChanged emissions; each completed delete is expected to raise it once.
    int reCalcs = 0;

    void SetUp() override
    {
        PlayerSongTest::SetUp();
        // The scripted provider goes in before any command can open a dialog.
        DialogProvider::install(&player.scripted);
        DeviceCommands::attach(form);
        // The form is the parent, so it owns the commands object.
        new PlayerSongCommands(&form);
        ProgramMain::connectLists(form);
        // The form is the connection's context, so the counter stops with the form.
        QObject::connect(&ChosenPlayer::instance(), &ChosenPlayer::figuresChanged, &form, [this] { ++reCalcs; });
        // Only the choice is recorded here; rows appear once a test calls announceChosen after its
        // files are in place.
        ChosenPlayer::instance().take(root);
    }
    void TearDown() override
    {
        // Dialogs after the test go back to the provider that treats any dialog as unexpected.
        DialogProvider::install(&unexpectedDialogs());
        PlayerSongTest::TearDown();
    }
    // The summary label of the player list is found by its object name.
    QString summary() const { return form.findChild<QLabel *>(QStringLiteral("lblMBinMp3"))->text(); }
    SongListModel &rows() const { return *form.playerModel(); }
};

TEST_F(PlayerSongWiring, AChosenPlayerLoadsAndTheMenuItemsReachTheCommands)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    putSong("song.mp3", QStringLiteral("Music/a.mp3"));
    putFile(QStringLiteral("Music/A.LRC"));
    putSong("song.ogg", QStringLiteral("b.ogg"));
    // Announcing the player is what loads the list.
    ChosenPlayer::instance().announceChosen();

    ASSERT_EQ(rows().count(), 2);
    EXPECT_EQ(rows().cell(0, LMusicName), QStringLiteral("月亮代表我的心"));
    // a.mp3 shows the lyric icon because Music/A.LRC matches it regardless of case.
    EXPECT_EQ(rows().icon(0), PlayerSongList::LyricIcon);
    EXPECT_EQ(rows().icon(1), PlayerSongList::SongIcon);
    EXPECT_FALSE(rows().data(rows().index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(summary(), QStringLiteral("共有歌曲 2 个,共 0.03 MB。"));
    EXPECT_EQ(Form3::current(), nullptr);

    // A refresh must reload without doubling the two rows.
    form.action(QStringLiteral("fresh"))->trigger();
    EXPECT_EQ(rows().count(), 2);

    setFlag("Other", "DelLrc", true);
    // The current row is set on the player list view as a click would set it.
    form.ListView3()->selectionModel()->setCurrentIndex(rows().index(0, 0), QItemSelectionModel::ClearAndSelect);
    player.scripted.confirms.push_back(true);
    form.action(QStringLiteral("MP3DEL"))->trigger();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Music/a.mp3")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Music/A.LRC")));
    EXPECT_EQ(rows().count(), 1);
    // The delete raised figuresChanged once.
    EXPECT_EQ(reCalcs, 1);
    EXPECT_TRUE(summary().startsWith(QStringLiteral("共有歌曲 1 个")));

    player.scripted.confirms.push_back(true);
    form.action(QStringLiteral("Delall"))->trigger();
    EXPECT_EQ(rows().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("b.ogg")));
    EXPECT_EQ(reCalcs, 2);
    EXPECT_TRUE(form.action(QStringLiteral("fresh"))->isEnabled()); // the lock is off again
    EXPECT_EQ(Form3::current(), nullptr);
    EXPECT_EQ(summary(), QStringLiteral("共有歌曲 0 个,共 0.00 MB。"));
}

TEST_F(PlayerSongWiring, CopyBackRunsOnTheProgressWindowWithRealCopies)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    putSong("song.mp3", QStringLiteral("Music/a.mp3"));
    putSong("song.flac", QStringLiteral("b.flac"));
    ChosenPlayer::instance().announceChosen();
    ASSERT_EQ(rows().count(), 2);
    // The copies go to a folder outside the player.
    const QString target = path(QStringLiteral("回传"));
    QDir().mkpath(target);
    // The answer is queued for the folder picker that back opens.
    player.scripted.folders.push_back(target);
    form.action(QStringLiteral("back"))->trigger();
    // It goes on from the window's event loop.
    ASSERT_TRUE(QTest::qWaitFor([] { return !OperationGuard::instance().isHeld(); }, 30000));

    // Both songs are copied under their own names, and the bytes are checked against the fixture.
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name), (QStringList{"a.mp3", "b.flac"}));
    QFile copied(target + QStringLiteral("/a.mp3")), original(fixturePath(QStringLiteral("song.mp3")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original.readAll());
    EXPECT_EQ(Form6::current(), nullptr);
    EXPECT_TRUE(form.action(QStringLiteral("back"))->isEnabled());
    EXPECT_TRUE(player.scripted.messages.isEmpty());
    // Copying back removes no row.
    EXPECT_EQ(rows().count(), 2);
}
