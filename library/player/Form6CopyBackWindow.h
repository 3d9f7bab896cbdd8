#pragma once
#include "library/player/CopyBackWindow.h"

#include <memory>

class CopyBackWriter;
class QWidget;

// The copy back on the transfer's progress window Form6: as in the transfer, each song is
// followed to the disk and the bar shows the bytes that reached it, and the songs are made
// durable together (CopyBackWriter).
class Form6CopyBackWindow : public CopyBackWindow
{
public:
    // owner: the main window, which the progress window stays above.
    explicit Form6CopyBackWindow(QWidget *owner = nullptr);
    ~Form6CopyBackWindow() override;
    void show() override;
    void setFileText(const QString &text) override;
    void setCommandText(const QString &text) override;
    void startCopy(const QString &from, const QString &to, Done written, Done settled) override;
    void readAhead(const QString &from) override;
    void settleAll(std::function<void()> done) override;
    void unload() override;

private:
    QWidget *m_owner;
    // From show to unload: the disk's speed is measured over the songs of one run.
    std::unique_ptr<CopyBackWriter> m_writer;
};
