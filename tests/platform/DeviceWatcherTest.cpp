/*
 * Tests that DeviceWatcher emits deviceChanged when the mount table changes. FakeSystem provides a
 * mount table file: a line appended to it and a table replaced by a rename are both noticed, and
 * so is a later append to the new file. A second test, run only as root, unsets QUAVERMOOR_SYSROOT
 * so that the watcher reads the system's own table, then mounts a real tmpfs.
 */
#include "platform/DeviceWatcher.h"
#include "common/TimeBounds.h"
#include "platform/FakeSystem.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(DeviceWatcher, NoticesAMountAppendedToTheTable)
{
    FakeSystem sys;
    DeviceWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy spy(&watcher, &DeviceWatcher::deviceChanged);
    sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // Each wait is scaled by scaledMs, so slow machines get more time.
    EXPECT_TRUE(spy.wait(scaledMs(3000)));

    // A table replaced by a rename is still watched afterwards.
    spy.clear();
    const QString replacement = sys.mountInfoPath() + QStringLiteral(".new");
    // Copy then rename puts a new file in the table's place; the append at 620 shows that the
    // watcher follows the new file.
    QFile::copy(sys.mountInfoPath(), replacement);
    ::rename(replacement.toUtf8().constData(), sys.mountInfoPath().toUtf8().constData());
    EXPECT_TRUE(spy.wait(scaledMs(3000)));
    spy.clear();
    sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("stick2"));
    EXPECT_TRUE(spy.wait(scaledMs(3000)));
}

TEST(DeviceWatcher, NoticesARealMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    // Without this variable the watcher reads the machine's real mount table.
    qunsetenv("QUAVERMOOR_SYSROOT");
    QTemporaryDir dir;
    DeviceWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy spy(&watcher, &DeviceWatcher::deviceChanged);
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"), dir.path()}) != 0)
        GTEST_SKIP() << "this machine does not allow mounting (no CAP_SYS_ADMIN)";
    const bool seen = spy.wait(scaledMs(3000));
    // Unmounting comes before the check, so a failed wait does not leave the tmpfs mounted.
    QProcess::execute(QStringLiteral("umount"), {dir.path()});
    EXPECT_TRUE(seen);
}
