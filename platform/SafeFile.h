#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The one checked way the program writes or replaces a file. The new version is written to a
// hidden temporary file beside the target; every write, the flush to the disk and the rename
// over the target are checked, and on any failure the temporary file is removed and the old
// file stays as it was. The temporary file is made, renamed and removed relative to one folder
// handle, so the clean-up reaches the file it made even when the folder's path has changed.
class SafeFile
{
public:
    // target: the file to write or replace. A symbolic link is followed: the file it points to
    // is replaced and the link stays a link.
    explicit SafeFile(const QString &target);
    // name: a plain file name inside the open folder folderFd (duplicated; the caller keeps its own).
    SafeFile(int folderFd, const QByteArray &name);
    ~SafeFile(); // discards an uncommitted temporary file
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Creates the temporary file. A new file gets the usual permissions; a replaced one keeps
    // the old file's permissions, and its owner and group where the program may set them.
    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The temporary file's descriptor, for callers that fill it themselves (then call fail()
    // with the errno of a step that went wrong).
    int fd() const { return m_fd; }
    void fail(int err);
    // Flushes the data to the disk. May run on another thread than the rest.
    bool flush();
    // Flushes (unless done), closes and renames the temporary file over the target, and makes
    // the rename durable. False with error() set when any step failed; the old file is intact
    // unless only the last step failed (the new file is in place but may not survive a power cut).
    bool commit();
    // commit() for a caller that made the data durable itself (one syncfs for many files) and
    // makes the renames durable afterwards in one step: neither the file nor the folder is flushed.
    bool commitFlushedElsewhere();
    // Makes the renames in this file's folder durable (after commitFlushedElsewhere).
    bool syncFolder();
    bool sameFolder(const SafeFile &other) const;
    // Like commit(), but copies the temporary file's bytes into the target itself and then
    // removes the temporary file, so a file with several names (hard links) stays one file.
    // The space is reserved first, so a full disk fails before the old bytes change.
    bool commitInPlace();
    // Removes the temporary file; the target is untouched.
    void discard();

    int error() const { return m_error; }
    QString errorString() const;
    QByteArray temporaryName() const { return m_tempName; }
    // A path that reaches the open temporary file, for libraries that open files by name.
    QString temporaryPath() const;

    // Replaces target by bytes in one call.
    static bool replace(const QString &target, const QByteArray &bytes, int *error = nullptr);
    // The hidden temporary name for a target name: ".qm-", the tag (1 to 8 hex digits), "-",
    // the name (only its extension when the whole would pass the file-name limit), ".part":
    // never a song kind's extension, so a temporary left by a crash never looks like a song.
    static QByteArray temporaryNameFor(const QByteArray &name, const QByteArray &tag);
    static constexpr char DefaultSuffix[] = ".part";
    // Whether name is one of the program's temporary names, made as temporaryNameFor makes them.
    static bool isTemporaryName(QByteArrayView name);
    // Removes the temporary file name of folderFd left by an earlier run (killed, power cut),
    // unless a write of this program holds it; true when it was removed.
    static bool removeStale(int folderFd, const QByteArray &name);
    // removeStale for every temporary of the program in the folder.
    static void removeStaleIn(const QString &folder);

private:
    bool openFolder();
    bool readyToCommit(); // open, written and flushed
    void setError(int err);

    QString m_target;
    QByteArray m_name;
    QByteArray m_tempName;
    int m_folderFd = -1;
    int m_fd = -1;
    int m_error = 0;
    bool m_flushed = false;
    bool m_committed = false;
    bool m_syncFolder = true;
};
