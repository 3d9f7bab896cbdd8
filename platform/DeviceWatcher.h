#pragma once
#include <QObject>

class QFileSystemWatcher;
class QSocketNotifier;
struct udev;
struct udev_monitor;

// Tells of every change of the mount table and, where udev runs, of every block device
// that comes, goes or changes. The signal is queued, so receivers may open modal dialogs.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);
    ~DeviceWatcher() override;

    // True when at least one source of notifications is watched.
    bool isWatching() const;

signals:
    void deviceChanged();

private:
    void watchMountTable();
    void watchUdev();
    void notify();

    int m_mountFd = -1;
    QSocketNotifier *m_mountNotifier = nullptr;
    QFileSystemWatcher *m_fileWatcher = nullptr; // a test mount table is a plain file
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_udevNotifier = nullptr;
};
