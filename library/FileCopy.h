#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

// Copies one file in large chunks, reporting after each chunk. The data goes to a temporary
// file beside the target, is flushed to the disk and then renamed over the target, so a
// failed copy leaves neither a partial file nor a damaged older target, and never touches
// the source.
class FileCopy
{
public:
    // Bytes done so far and the file's size.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        int error = 0;   // errno of the failing step
        QString message; // for the user, empty on success
        bool diskFull() const;
    };

    static constexpr qint64 ChunkBytes = qint64(4) << 20;

    static Result copy(const QString &from, const QString &to, const Progress &progress = {});
    // The user's text for a failure of errno err; reading tells the source from the target.
    static QString errorText(int err, bool reading);
};
