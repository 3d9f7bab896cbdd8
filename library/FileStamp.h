#pragma once
#include <QtGlobal>

#include <sys/stat.h>

// What tells a file unchanged since it was last looked at: the same file (device and inode)
// with the same size, modification and change times. The change time catches taggers that
// rewrite a tag in place and put the old modification time back.
struct FileStamp
{
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 device = 0;
    quint64 inode = 0;

    static qint64 nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }
    static FileStamp of(const struct stat &st)
    {
        return {qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_dev),
                quint64(st.st_ino)};
    }
    bool operator==(const FileStamp &) const = default;
};
