#pragma once
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <sys/types.h>

class CheckedFolder;

// The file system a player root was on when the player was chosen: its device number and the
// mount that held it. A disk that is unmounted (even lazily, its mount-point folder staying)
// or replaced by another no longer matches, so nothing meant for the player lands on the
// computer's own disk under the bare folder.
class PlayerRoot
{
public:
    PlayerRoot() = default;
    // Empty when root cannot be reached or lies on no listed mount.
    static PlayerRoot record(const QString &root);

    bool isEmpty() const { return m_path.isEmpty(); }
    QString path() const { return m_path; }
    dev_t device() const { return m_device; }

    // True when root is still the recorded mounted file system; false for an empty record.
    bool isMounted() const;
    // True when the open folder fd lies on the recorded file system.
    bool holds(int folderFd) const;
    // True when root is still the recorded mount and the open folder fd lies on it: what is
    // done through the handle now reaches the player.
    bool stillHolds(int folderFd) const { return isMounted() && holds(folderFd); }
    // Opens folder (the root or a folder below it) and checks that the player is still this
    // file system and that the open folder lies on it. Everything then done through the handle
    // reaches this player even when another disk is mounted in its place afterwards.
    CheckedFolder openFolder(const QString &folder) const;

    // Whether the kernel's never reused mount id is asked for (on by default). Off, the check is
    // the one a kernel without it gets (before Linux 6.8): device number, mount id, the disk's
    // sequence number and the mounted folder's birth time. For tests of that check.
    static void useUniqueMountId(bool on);

    // The user's text when the player is gone.
    static inline const QString GoneText =
        QStringLiteral("播放器已被移除或卸载,操作已停止。请重新连接播放器后再试。");

private:
    QString m_path;
    dev_t m_device = 0;
    int m_mountId = -1;
    // Told apart even where the mount table's ids and the device numbers are reused for the next
    // disk: the kernel's never reused mount id, the mounted folder's birth time and the disk's
    // sequence number, each 0 where the kernel or the file system has none.
    quint64 m_uniqueMount = 0;
    qint64 m_mountBirthSec = 0;
    quint32 m_mountBirthNsec = 0;
    quint64 m_diskSeq = 0;
    int m_major = 0;
    int m_minor = 0;
    QString m_mountRoot;
    QString m_mountPoint;
};

// A folder of the player opened by PlayerRoot::openFolder, or why it could not be.
class CheckedFolder
{
public:
    CheckedFolder() = default;
    CheckedFolder(int fd, int error) : m_fd(fd), m_error(error) {}
    CheckedFolder(CheckedFolder &&other) noexcept;
    CheckedFolder &operator=(CheckedFolder &&other) noexcept;
    CheckedFolder(const CheckedFolder &) = delete;
    CheckedFolder &operator=(const CheckedFolder &) = delete;
    ~CheckedFolder();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // errno of the failed open; ENODEV when the player is gone.
    int error() const { return m_error; }
    bool playerGone() const { return m_error == ENODEV; }
    // For the user: PlayerRoot::GoneText when the player is gone, else the system's text.
    QString errorText() const;
    // A path that reaches the entry name of this folder through the open handle, for code that
    // opens files by name.
    QString reach(const QString &name) const;

private:
    int m_fd = -1;
    int m_error = EBADF;
};
