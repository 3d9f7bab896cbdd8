#pragma once
#include <QByteArray>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a child process that has a fresh tmpfs of the given size ("6m") mounted on
// folder, in a private mount namespace, so nothing else sees it. Returns the child's exit
// status, or PrivateDiskUnavailable when no private mount can be made (not root).
constexpr int PrivateDiskUnavailable = 77;

inline int runOnPrivateDisk(const QString &folder, const char *size, const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const QByteArray options = QByteArray("size=") + size;
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            _exit(PrivateDiskUnavailable);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Another small disk mounted on folder, as when a user plugs in another stick. Never within the
// same tick of the file systems' clock as the disk before (a person takes far longer): where the
// kernel has no mount id that is never reused (before Linux 6.8), the roots' birth times are
// what tells two such disks apart. 0 when mounted.
inline int mountAnotherDisk(const QByteArray &folder, const char *size = "1m")
{
    ::usleep(20000);
    const QByteArray options = QByteArray("size=") + size;
    return ::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData());
}

// The status of runOnPrivateDisk as the test's result: skipped where no private mount can be
// made, else the failing step's number. More context may be streamed in with <<.
#define EXPECT_PRIVATE_DISK_PASSED(status)                                                       \
    switch (0)                                                                                   \
    case 0:                                                                                      \
    default:                                                                                     \
        if (const int privateDiskStatus = (status); privateDiskStatus == PrivateDiskUnavailable) \
            GTEST_SKIP() << "no private mount available";                                        \
        else                                                                                     \
            EXPECT_EQ(privateDiskStatus, 0) << "step that failed "
