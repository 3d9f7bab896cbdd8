#pragma once
#include <QString>

// The progress window of a copy back and the copy that reports into it: the window is shown
// without blocking, the copy shows its progress there and lets window events run, so that
// its cancel button (which sets CancelSync) can be pressed between reports.
class CopyBackWindow
{
public:
    virtual ~CopyBackWindow() = default;
    virtual void show() = 0;
    virtual void setFileText(const QString &text) = 0;    // lblFile
    virtual void setCommandText(const QString &text) = 0; // lblNumOfOrder
    // Copies one file with its progress shown; empty on success, else the reason for the user.
    virtual QString copy(const QString &from, const QString &to) = 0;
    virtual void unload() = 0;
};
