/*
 * Turns two sources into one queued deviceChanged signal: changes to the mount table, and udev
 * events for block devices read from a netlink monitor. The mount table is seen through an
 * exceptional-condition notifier on mountinfo or, under a test root, through a file watcher. Both
 * sources are set up once in the constructor, and either may fail alone while the other still
 * works. The destructor releases whatever notifiers, descriptor and udev handles the two setups
 * left behind.
 */
#include "platform/DeviceWatcher.h"
#include "platform/MountTable.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QSocketNotifier>
#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

DeviceWatcher::DeviceWatcher(QObject *parent) : QObject(parent)
{
    watchMountTable();
    watchUdev();
}

DeviceWatcher::~DeviceWatcher()
{
    // Each notifier is deleted before the descriptor it polls is closed, and the monitor is
    // released before the udev context it came from.
    delete m_mountNotifier;
    if (m_mountFd >= 0)
        ::close(m_mountFd);
    delete m_udevNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

bool DeviceWatcher::isWatching() const
{
    return m_mountNotifier || m_fileWatcher || m_udevNotifier;
}

void DeviceWatcher::notify()
{
    // Each call posts its own emission, so several changes in a row are not merged into one
    // signal.
    QMetaObject::invokeMethod(this, &DeviceWatcher::deviceChanged, Qt::QueuedConnection);
}

void DeviceWatcher::watchMountTable()
{
    const QString path = MountTable::mountInfoPath();
    // With a test root set, mountInfoPath names a plain file under that root, so changes to it
    // show up as file writes.
    if (!SystemPaths::sysRoot().isEmpty()) {
        m_fileWatcher = new QFileSystemWatcher(this);
        m_fileWatcher->addPath(path);
        connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, [this, path] {
            // A file replaced by a rename is watched anew.
            if (!m_fileWatcher->files().contains(path))
                m_fileWatcher->addPath(path);
            notify();
        });
        return;
    }
    // The kernel marks /proc/self/mountinfo with POLLPRI after each change of the table.
    m_mountFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_mountFd < 0)
        return;
    m_mountNotifier = new QSocketNotifier(m_mountFd, QSocketNotifier::Exception);
    connect(m_mountNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        ::lseek(m_mountFd, 0, SEEK_SET);
        // The content is read through and dropped, because receivers read the table again
        // themselves.
        while (::read(m_mountFd, buffer, sizeof buffer) > 0) {
        }
        notify();
    });
}

void DeviceWatcher::watchUdev()
{
    // Only where udev runs, and never under a test root, whose disks are not the machine's.
    if (!SystemPaths::sysRoot().isEmpty() || !QFile::exists(QStringLiteral("/run/udev/control")))
        return;
    m_udev = udev_new();
    if (!m_udev)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        // A partly built monitor is left for the destructor to release; with no notifier here,
        // isWatching rests on the mount table alone.
        return;
    }
    m_udevNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_udevNotifier, &QSocketNotifier::activated, this, [this] {
        bool any = false;
        // The monitor's socket does not block, so this loop drains every pending event, and a
        // burst of events yields at most one signal.
        while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
            udev_device_unref(device);
            any = true;
        }
        if (any)
            notify();
    });
}
