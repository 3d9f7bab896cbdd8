#pragma once
#include <QString>
#include <sys/types.h>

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

    // The user's text when the player is gone.
    static inline const QString GoneText =
        QStringLiteral("播放器已被移除或卸载,操作已停止。请重新连接播放器后再试。");

private:
    QString m_path;
    dev_t m_device = 0;
    int m_mountId = -1;
    int m_major = 0;
    int m_minor = 0;
    QString m_mountRoot;
    QString m_mountPoint;
};
