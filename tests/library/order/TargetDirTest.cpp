/*
 * Checks how ResolveTargetDir sets a destination string from the MusicTrans flags and the selfDir
 * text. Each parameterised case sets the three flags, writes selfDir after expanding its "@" or
 * "%" marker, makes a folder or file on the player, and compares the result with a path under the
 * player root. The single tests show that the settings are read at every call, that no player
 * leaves the string as it was, and that an unmounted or replaced player gets no Music folder.
 */
#include "OrderTestSupport.h"
#include "common/OnAMount.h"
#include "common/PrivateDisk.h"
#include "library/order/TargetDirRule.h"
#include "device/ChosenPlayer.h"

#include <sys/mount.h>

namespace {

struct RuleCase
{
    const char *what;
    // These map to the MusicDirExist, RootDir and SelfDirSelect flags.
    bool music, root, self;
    const char *selfDir; // "@" stands for the player root, "%" for the temporary folder
    const char *onPlayer; // made before: "dir:Name" or "file:Name"
    const char *expected; // relative to the player root
};

// An empty expected path means the player root. Each own folder that is missing, off the player,
// the root itself, a file, or climbing out falls back to it, and root beats own folder.
const RuleCase Cases[] = {
    {"Music first, created when missing", true, true, false, "", "", "Music/"},
    {"a file named Music is taken as it is", true, false, false, "", "file:Music", "Music/"},
    {"a music folder of another letter case is the same folder", true, false, false, "", "dir:music", "music/"},
    {"the root", false, true, false, "", "", ""},
    {"own folder without closing slash", false, false, true, "@Songs", "dir:Songs", "Songs/"},
    {"own folder with closing slash", false, false, true, "@Songs/", "dir:Songs", "Songs/"},
    {"own folder with blanks around it", false, false, true, "@Songs/  ", "dir:Songs", "Songs/"},
    {"own folder that is gone", false, false, true, "@Gone/", "", ""},
    {"own folder off the player", false, false, true, "%songs/", "", ""},
    {"own folder is the root itself", false, false, true, "@", "", ""},
    {"own folder empty", false, false, true, "", "", ""},
    {"own folder names a file", false, false, true, "@Songs", "file:Songs", ""},
    {"own folder climbs out of the player", false, false, true, "@Songs/../../songs/", "dir:Songs", ""},
    {"root wins over own folder", false, true, true, "@Songs/", "dir:Songs", ""},
    {"no flag: the root", false, false, false, "", "", ""},
};

class TargetDirTest : public OrderTest, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(TargetDirTest, ResolvesTheDestination)
{
    const RuleCase &c = GetParam();
    if (c.music && !*c.onPlayer) // the Music folder is made on a recorded player only
        SKIP_UNLESS_ON_A_MOUNT(player);
    setFlag("MusicTrans", "MusicDirExist", c.music);
    setFlag("MusicTrans", "RootDir", c.root);
    setFlag("MusicTrans", "SelfDirSelect", c.self);
    QString self = QString::fromUtf8(c.selfDir);
    if (self.startsWith(QLatin1Char('@')))
        self = player + self.mid(1);
    else if (self.startsWith(QLatin1Char('%')))
        self = tmp.path() + QLatin1Char('/') + self.mid(1);
    setText("MusicTrans", "selfDir", self);
    const QString made = QString::fromUtf8(c.onPlayer);
    if (made.startsWith(QLatin1String("dir:")))
        QDir().mkpath(player + made.mid(4));
    else if (made.startsWith(QLatin1String("file:")))
        makeFile(QStringLiteral("player/") + made.mid(5));

    // Every case expects a path under the player, so this earlier value is always replaced.
    QString dest = QStringLiteral("earlier/");
    ResolveTargetDir(dest);
    EXPECT_EQ(dest, player + QString::fromUtf8(c.expected)) << c.what;
    // Every resolved destination ends in a slash, including the bare root.
    EXPECT_TRUE(dest.endsWith(QLatin1Char('/')));
    if (c.music) {
        const QStringList entries = QDir(player).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Exactly one music entry of any case, so no second Music folder is created beside an
        // existing file or folder of that name.
        EXPECT_EQ(entries.filter(QStringLiteral("music"), Qt::CaseInsensitive).size(), 1) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, TargetDirTest, ::testing::ValuesIn(Cases));

TEST_F(OrderTest, TargetDirReadsTheSettingsAtEveryUse)
{
    SKIP_UNLESS_ON_A_MOUNT(player);
    // The same string is resolved twice, with the flag changed between calls, so the second result
    // shows that the settings were read again.
    QString dest;
    ResolveTargetDir(dest);
    EXPECT_EQ(dest, player);
    setFlag("MusicTrans", "MusicDirExist", true);
    ResolveTargetDir(dest);
    EXPECT_EQ(dest, player + QStringLiteral("Music/"));
    EXPECT_TRUE(QFileInfo(player + QStringLiteral("Music")).isDir());
}

TEST_F(OrderTest, TargetDirWithoutAnyPlayerNamesNoFolderOfTheComputer)
{
    // An empty choice means no player at all. The string keeps "kept/" and no relative Music
    // folder appears in the working directory.
    ChosenPlayer::instance().take(QString());
    setFlag("MusicTrans", "MusicDirExist", true);
    QString dest = QStringLiteral("kept/");
    ResolveTargetDir(dest);
    EXPECT_EQ(dest, QStringLiteral("kept/"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Music")));
}

// The player unmounted after it was chosen, or another disk mounted in its place: the Music
// folder is made neither in the bare mount-point folder (the computer's own disk) nor on the
// other disk.
TEST_F(OrderTest, TargetDirMakesNoMusicFolderOnceThePlayerIsGone)
{
    setFlag("MusicTrans", "MusicDirExist", true);
    // The first round only unmounts; the second also mounts another disk on the same point.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        const int status = runOnPrivateDisk(player, "1m", [&] {
            ChosenPlayer::instance().take(player);
            const QByteArray mountPoint = QFile::encodeName(player);
            // A detached unmount drops the player at once; a failure in this setup returns 2.
            if (::umount2(mountPoint.constData(), MNT_DETACH) != 0
                || (swapped && mountAnotherDisk(mountPoint) != 0))
                return 2;
            QString dest;
            ResolveTargetDir(dest);
            if (QFileInfo::exists(player + QStringLiteral("Music")))
                return 3;
            // The destination still names Music/ under the old path, even though the folder was
            // not created there.
            return dest == player + QStringLiteral("Music/") ? 0 : 4;
        });
        EXPECT_PRIVATE_DISK_PASSED(status);
    }
    // After both rounds the bare mount-point folder still holds no Music.
    EXPECT_FALSE(QFileInfo::exists(player + QStringLiteral("Music")));
}

} // namespace
