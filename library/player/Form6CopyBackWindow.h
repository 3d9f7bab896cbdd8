#pragma once
#include "library/player/CopyBackWindow.h"

#include <memory>

class QWidget;
class WriteBehind;

// The copy back on the transfer's progress window Form6 and its copy with progress: as in the
// transfer, each song is followed to the disk and the bar shows the bytes that reached it.
class Form6CopyBackWindow : public CopyBackWindow
{
public:
    // owner: the main window, which the progress window stays above.
    explicit Form6CopyBackWindow(QWidget *owner = nullptr) : m_owner(owner) {}
    void show() override;
    void setFileText(const QString &text) override;
    void setCommandText(const QString &text) override;
    QString copy(const QString &from, const QString &to) override;
    void unload() override;

private:
    QWidget *m_owner;
    // From show to unload: the disk's speed measured over the songs of one run.
    std::shared_ptr<WriteBehind> m_behind;
};
