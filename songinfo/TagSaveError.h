#pragma once
#include <QString>

// Why a tag save was refused, as the user can act on it.
class TagSaveError
{
public:
    enum Cause { None, NotASong, ReadOnlyFile, FolderNotWritable, ReadOnlyDisk, DiskFull, Other };

    TagSaveError() = default;
    TagSaveError(Cause cause, int err = 0) : m_cause(cause), m_errno(err) {}
    // The cause of a failed step that made or replaced the file, from its errno.
    static TagSaveError fromErrno(int err);

    Cause cause() const { return m_cause; }
    int systemError() const { return m_errno; }
    // The editor's message; empty for None.
    QString text() const;

private:
    Cause m_cause = None;
    int m_errno = 0;
};
