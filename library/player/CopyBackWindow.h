#pragma once
#include <QString>
#include <functional>

// The progress window of a copy back and the copies that report into it: the window is shown
// without blocking, each copy shows its progress there while the window's events run, so that
// its cancel button (which sets CancelSync) can be pressed during a song.
class CopyBackWindow
{
public:
    // Empty, or the reason for the user.
    using Done = std::function<void(const QString &error)>;

    virtual ~CopyBackWindow() = default;
    virtual void show() = 0;
    virtual void setFileText(const QString &text) = 0;    // lblFile
    virtual void setCommandText(const QString &text) = 0; // lblNumOfOrder
    // Starts copying one file with its progress shown. written comes once its data is written
    // and the next may start (a failure ends the copy there); settled, after a written without
    // error, once the file is durable under its name or could not be made so. Both on the
    // window's thread, from its event loop or before this returns.
    virtual void startCopy(const QString &from, const QString &to, Done written, Done settled) = 0;
    // A hint: from is copied next, so its bytes may be read from the disk meanwhile.
    virtual void readAhead(const QString &from) { (void)from; }
    // done once every copy started has settled.
    virtual void settleAll(std::function<void()> done) = 0;
    virtual void unload() = 0;
};
