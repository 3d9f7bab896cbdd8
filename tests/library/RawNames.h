#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files and folders under a folder, named by raw bytes (names that are not valid UTF-8, as a
// Windows disk brings them), and removed by those bytes when the fixture ends: QTemporaryDir
// names entries through QString and cannot remove them.
class RawNames
{
public:
    explicit RawNames(const QString &base) : m_base(QFile::encodeName(base)) {}
    ~RawNames()
    {
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            EXPECT_TRUE(::unlink(it->constData()) == 0 || ::rmdir(it->constData()) == 0) << it->constData();
    }
    RawNames(const RawNames &) = delete;
    RawNames &operator=(const RawNames &) = delete;

    // base/relative, with the folders on the way, of the given size; gives its raw path.
    QByteArray file(const QByteArray &relative, qint64 size = 100)
    {
        const QByteArray path = m_base + '/' + relative;
        for (qsizetype slash = path.indexOf('/', m_base.size() + 1); slash > 0; slash = path.indexOf('/', slash + 1))
            if (::mkdir(path.left(slash).constData(), 0755) == 0)
                m_made << path.left(slash);
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << path.constData();
        if (fd >= 0) {
            m_made << path;
            EXPECT_EQ(::ftruncate(fd, size), 0);
            ::close(fd);
        }
        return path;
    }

private:
    QByteArray m_base;
    QList<QByteArray> m_made; // in the order made
};
