#include "common/PrivateDisk.h"
#include "common/OnAMount.h"
#include "platform/FakeSystem.h"
#include "platform/MountTable.h"
#include "platform/PlayerRoot.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What happens to the player's mount after it was chosen, and whether it is still the player.
struct RootCase
{
    const char *what;
    int (*change)(const QByteArray &root); // 0 when done
    bool stillThePlayer;
};

int nothing(const QByteArray &) { return 0; }
// umount -l: the folder stays, now on the computer's own disk.
int detach(const QByteArray &root) { return ::umount2(root.constData(), MNT_DETACH); }
// Another disk mounted where the player was.
int replace(const QByteArray &root)
{
    return detach(root) == 0 ? mountAnotherDisk(root) : -1;
}
// A second disk mounted on top hides the player.
int cover(const QByteArray &root) { return mountAnotherDisk(root); }
// A folder of the player mounted elsewhere is no change to the player itself.
int bindElsewhere(const QByteArray &root)
{
    const QByteArray other = root + "/../elsewhere";
    return ::mkdir(other.constData(), 0755) == 0 ? ::mount(root.constData(), other.constData(), nullptr, MS_BIND, nullptr)
                                                 : -1;
}

// Each check runs twice: with the kernel's never reused mount id, and without it, as on a kernel
// before Linux 6.8 where only the device, the mount id, the disk's sequence number and the
// mounted folder's birth time tell two disks apart.
class UniqueMountId
{
public:
    explicit UniqueMountId(bool on) { PlayerRoot::useUniqueMountId(on); }
    ~UniqueMountId() { PlayerRoot::useUniqueMountId(true); }
};

std::string kernelName(bool unique)
{
    return unique ? "WithUniqueMountId" : "WithoutUniqueMountId";
}

class PlayerRootChange : public ::testing::TestWithParam<std::tuple<RootCase, bool>>
{
};

TEST_P(PlayerRootChange, TellsWhetherTheRootIsStillTheMountedPlayer)
{
    const RootCase &c = std::get<0>(GetParam());
    const UniqueMountId kernel(std::get<1>(GetParam()));
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("PLAYER"));
    QDir().mkdir(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        const PlayerRoot player = PlayerRoot::record(root + QLatin1Char('/'));
        if (player.isEmpty() || !player.isMounted())
            return 2;
        const int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        if (!player.holds(folder))
            return 3;
        if (c.change(QFile::encodeName(root)) != 0)
            return 4;
        if (player.isMounted() != c.stillThePlayer)
            return 5;
        // A folder opened before the change still reaches the player's file system.
        if (!player.holds(folder))
            return 6;
        const int now = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        return player.holds(now) == c.stillThePlayer ? 0 : 7;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Mounts, PlayerRootChange,
                         ::testing::Combine(::testing::Values(RootCase{"unchanged", nothing, true},
                                                              RootCase{"lazily unmounted", detach, false},
                                                              RootCase{"another disk in its place", replace, false},
                                                              RootCase{"covered by another mount", cover, false},
                                                              RootCase{"bound elsewhere too", bindElsewhere, true}),
                                            ::testing::Bool()));

class PlayerRootSwap : public ::testing::TestWithParam<bool>
{
};

// The device number and the mount table's id of what is mounted on folder now.
QPair<dev_t, int> mountedIds(const QString &folder)
{
    struct stat st {};
    int id = -1;
    for (const MountEntry &m : MountTable::read())
        if (m.mountPoint == folder)
            id = m.mountId; // the last one listed hides the others
    return {::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_dev : dev_t(0), id};
}

// The player gone for good (nothing holds it any more) and another disk mounted in its place:
// the kernel hands the new mount the old one's mount id and device number.
TEST_P(PlayerRootSwap, ADiskMountedWhereAReleasedPlayerWasIsAnotherDisk)
{
    const UniqueMountId kernel(GetParam());
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("PLAYER"));
    QDir().mkdir(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        const PlayerRoot player = PlayerRoot::record(root + QLatin1Char('/'));
        const QPair<dev_t, int> before = mountedIds(root);
        if (player.isEmpty() || replace(QFile::encodeName(root)) != 0)
            return 2;
        // On a busy machine the old mount may not be gone for good yet, and the new one gets other
        // numbers: tried again until it has the old ones, so only what else was recorded can
        // tell the two apart.
        for (int tries = 0; tries < 50 && mountedIds(root) != before; ++tries)
            if (::umount2(QFile::encodeName(root).constData(), 0) != 0 || mountAnotherDisk(QFile::encodeName(root)) != 0)
                return 5;
        if (player.isMounted())
            return 3;
        return player.openFolder(root).playerGone() ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// The player's own file system let go and mounted on its folder again (as when the same stick
// is plugged in once more): the same device and birth time, but a new mount, which is chosen anew.
TEST_P(PlayerRootSwap, TheSameFileSystemMountedAgainIsANewMount)
{
    const UniqueMountId kernel(GetParam());
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("PLAYER"));
    QDir().mkdir(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        const QByteArray raw = QFile::encodeName(root);
        const PlayerRoot player = PlayerRoot::record(root + QLatin1Char('/'));
        if (player.isEmpty() || bindElsewhere(raw) != 0)
            return 2;
        // Held open, the old mount lives on after it is let go, so the new one gets another id.
        const int held = ::open(raw.constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray elsewhere = raw + "/../elsewhere";
        if (held < 0 || detach(raw) != 0 || ::mount(elsewhere.constData(), raw.constData(), nullptr, MS_BIND, nullptr) != 0)
            return 3;
        const bool sameFileSystem = player.holds(held);
        const bool mounted = player.isMounted();
        ::close(held);
        if (!sameFileSystem)
            return 4;
        return mounted ? 5 : 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// A folder of the player opened through the check, and what the handle reaches afterwards.
TEST_P(PlayerRootSwap, AFolderOpenedCheckedKeepsReachingThePlayer)
{
    const UniqueMountId kernel(GetParam());
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("PLAYER"));
    QDir().mkdir(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        QDir().mkdir(root + QStringLiteral("/Music"));
        QFile song(root + QStringLiteral("/Music/a.mp3"));
        if (!song.open(QIODevice::WriteOnly) || song.write("player") != 6)
            return 2;
        song.close();
        const PlayerRoot player = PlayerRoot::record(root + QLatin1Char('/'));
        const CheckedFolder music = player.openFolder(root + QStringLiteral("/Music/"));
        if (!music.isOpen() || player.openFolder(root + QStringLiteral("/Missing")).error() != ENOENT)
            return 3;
        if (replace(QFile::encodeName(root)) != 0 || !QDir().mkdir(root + QStringLiteral("/Music")))
            return 4;
        QFile other(root + QStringLiteral("/Music/a.mp3"));
        if (!other.open(QIODevice::WriteOnly) || other.write("other") != 5)
            return 5;
        other.close();
        QFile reached(music.reach(QStringLiteral("a.mp3")));
        if (!reached.open(QIODevice::ReadOnly) || reached.readAll() != "player")
            return 6;
        const CheckedFolder again = player.openFolder(root + QStringLiteral("/Music/"));
        return !again.isOpen() && again.playerGone() && again.errorText() == PlayerRoot::GoneText ? 0 : 7;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// A stick pulled and another one given the same name (sdb1 again) and mounted at the same
// folder: the mount table and the device numbers look the same; the disk's sequence number,
// which the kernel counts on at every attach, does not.
TEST_P(PlayerRootSwap, AnotherStickUnderTheSameDeviceNameIsAnotherDisk)
{
    const UniqueMountId kernel(GetParam());
    FakeSystem sys;
    const QString root = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("STICK"));
    const QString seq = sys.root() + QStringLiteral("/sys/dev/block/8:17/../diskseq");
    FakeSystem::write(seq, "41\n");
    const PlayerRoot player = PlayerRoot::record(root);
    ASSERT_FALSE(player.isEmpty());
    EXPECT_TRUE(player.isMounted());
    FakeSystem::write(seq, "42\n");
    EXPECT_FALSE(player.isMounted());
}

INSTANTIATE_TEST_SUITE_P(Kernels, PlayerRootSwap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return kernelName(info.param); });

TEST(PlayerRoot, NothingRecordedIsNeverThePlayer)
{
    EXPECT_FALSE(PlayerRoot().isMounted());
    EXPECT_FALSE(PlayerRoot().holds(AT_FDCWD));
    EXPECT_TRUE(PlayerRoot().openFolder(QStringLiteral("/")).playerGone());
    QTemporaryDir tmp;
    EXPECT_TRUE(PlayerRoot::record(tmp.filePath(QStringLiteral("missing"))).isEmpty());
    SKIP_UNLESS_ON_A_MOUNT(tmp.path());
    const PlayerRoot folder = PlayerRoot::record(tmp.path());
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.isMounted());
    // Gone folder, gone player.
    ASSERT_TRUE(tmp.remove());
    EXPECT_FALSE(folder.isMounted());
}

} // namespace
