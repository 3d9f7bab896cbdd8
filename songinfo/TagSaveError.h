#pragma once
#include <QString>
#include <QStringList>

// Why a tag save was refused, as the user can act on it.
class TagSaveError
{
public:
    // WouldLose: the save would lose or change what the user did not edit (named by what);
    // Unreadable: tags of the song are not understood well enough to save without loss.
    enum Cause { None, NotASong, ReadOnlyFile, FolderNotWritable, ReadOnlyDisk, DiskFull, Other, WouldLose, Unreadable };

    TagSaveError() = default;
    TagSaveError(Cause cause, int err = 0) : m_cause(cause), m_errno(err) {}
    TagSaveError(Cause cause, const QStringList &what) : m_cause(cause), m_what(what) {}
    // The cause of a failed step that made or replaced the file, from its errno.
    static TagSaveError fromErrno(int err);

    Cause cause() const { return m_cause; }
    int systemError() const { return m_errno; }
    // The editor's message; empty for None.
    QString text() const;

private:
    Cause m_cause = None;
    int m_errno = 0;
    QStringList m_what;
};
