#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A real file system on a loop device made from a sparse image, for tests that need a block
// device under the player: what reached the device (its written bytes and cache flushes) and a
// limit on its write speed. Meant for the child of runOnPrivateDisk (no Qt process calls); the
// loop device is let go by itself once its file system is unmounted.
class LoopDisk
{
public:
    enum Kind { Ext4, ExfatFuse };

    // ext4 only: options are the mount's (as mount -o takes them); allWritten has mkfs write
    // the journal and the inode tables, so that only new data needs room in the image's store.
    LoopDisk(const QString &image, const QString &mountPoint, Kind kind, qint64 size = qint64(64) << 20,
             const char *options = nullptr, bool allWritten = false)
        : m_mountPoint(QFile::encodeName(mountPoint)), m_image(QFile::encodeName(image))
    {
        if (kind == ExfatFuse && (::access("/usr/sbin/mount.exfat-fuse", X_OK) != 0 || ::access("/usr/sbin/mkfs.exfat", X_OK) != 0)) {
            m_why = "exfat-fuse or exfatprogs is not installed";
            return;
        }
        const QByteArray path = QFile::encodeName(image);
        const int img = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int n = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
        if (control >= 0)
            ::close(control);
        if (img < 0 || ::ftruncate(img, size) != 0 || n < 0) {
            m_why = "no loop device";
            if (img >= 0)
                ::close(img);
            return;
        }
        m_device = "/dev/loop" + QByteArray::number(n);
        m_name = "loop" + QByteArray::number(n);
        const int loop = ::open(m_device.constData(), O_RDWR | O_CLOEXEC);
        loop_config config {};
        config.fd = unsigned(img);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        const bool attached = loop >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0;
        ::close(img);
        if (!attached) {
            m_why = "cannot attach the loop device";
            if (loop >= 0)
                ::close(loop);
            return;
        }
        const QByteArray quiet = " >/dev/null 2>&1";
        // Written whole: not discarded first either, which would let mkfs skip the writing.
        const QByteArray init = allWritten ? "nodiscard,lazy_itable_init=0,lazy_journal_init=0"
                                           : "lazy_itable_init=1,lazy_journal_init=1";
        const bool made = kind == Ext4 ? std::system(("mkfs.ext4 -q -F -E " + init + ' ' + m_device + quiet).constData()) == 0
                                       : std::system(("mkfs.exfat " + m_device + quiet).constData()) == 0;
        ::mkdir(m_mountPoint.constData(), 0755);
        m_mounted = made
                    && (kind == Ext4 ? ::mount(m_device.constData(), m_mountPoint.constData(), "ext4", 0, options) == 0
                                     : std::system(("mount.exfat-fuse " + m_device + ' ' + m_mountPoint + quiet).constData())
                                           == 0);
        ::close(loop); // the mount keeps the device; its end lets the device go
        if (!m_mounted)
            m_why = "cannot make or mount the file system";
    }
    ~LoopDisk()
    {
        throttle(0);
        if (m_mounted)
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
    }
    LoopDisk(const LoopDisk &) = delete;
    LoopDisk &operator=(const LoopDisk &) = delete;

    bool ok() const { return m_mounted; }
    const char *why() const { return m_why; }
    QString root() const { return QFile::decodeName(m_mountPoint) + QLatin1Char('/'); }

    // ext4 only: the bytes of the file at rel (below the root) as a power cut now would leave
    // them: the image as the device holds it is copied aside, its journal replayed, and the file
    // read from the copy. Null when the copy holds no such file.
    QByteArray afterPowerCut(const QByteArray &rel) const
    {
        const QByteArray cut = m_image + ".cut";
        const QByteArray out = m_image + ".read";
        const QByteArray quiet = " >/dev/null 2>&1";
        ::unlink(out.constData());
        const bool read = std::system(("cp --sparse=always " + m_image + ' ' + cut + quiet).constData()) == 0
                          && std::system(("e2fsck -fy " + cut + quiet).constData()) >= 0
                          && std::system(("debugfs -R 'dump -p /" + rel + ' ' + out + "' " + cut + quiet).constData()) == 0;
        QFile file(QFile::decodeName(out));
        const QByteArray bytes = read && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const bool found = file.exists();
        ::unlink(cut.constData());
        ::unlink(out.constData());
        return found ? (bytes.isNull() ? QByteArray("") : bytes) : QByteArray();
    }

    // From the device's own counts: bytes written to it and cache flushes it completed.
    qint64 bytesWritten() const { return field(6) * 512; }
    qint64 flushes() const { return field(15); }

    // Limits the device's writes to bytesPerSecond (0 lifts it) through the block I/O
    // controller's root group, where the kernel's write-back runs too.
    bool throttle(qint64 bytesPerSecond) const
    {
        struct stat st {};
        if (!m_mounted || ::stat(m_device.constData(), &st) != 0)
            return false;
        FILE *f = std::fopen("/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device", "w");
        if (!f)
            return false;
        const bool ok = std::fprintf(f, "%u:%u %lld\n", major(st.st_rdev), minor(st.st_rdev),
                                     static_cast<long long>(bytesPerSecond)) > 0;
        return std::fclose(f) == 0 && ok;
    }

    // The fuse daemon serving this disk (its command line names the device and the mount
    // point), -1 for a kernel file system. A test may stop it to stand for a daemon busy.
    pid_t fuseDaemon() const
    {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
            if (!number || !cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            if (args.contains(m_device) && args.contains(m_mountPoint) && args[0].contains("exfat"))
                return pid;
        }
        return -1;
    }

private:
    qint64 field(int index) const
    {
        QFile stat(QStringLiteral("/sys/block/") + QLatin1String(m_name) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return index < fields.size() ? fields[index].toLongLong() : -1;
    }

    QByteArray m_mountPoint, m_image, m_device, m_name;
    const char *m_why = "";
    bool m_mounted = false;
};
