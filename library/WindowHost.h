#pragma once
#include "library/PlayerListHost.h"

class Form1;

// The host needs that both song lists of the main window share: the window as dialog parent,
// the shared dialogs, the splash, the event pass and the count label named at construction.
template <typename Host>
class WindowHost : public Host
{
public:
    WindowHost(Form1 *window, const char *countLabel) : m_window(window), m_countLabel(countLabel) {}

    QWidget *dialogParent() override;
    DialogProvider &dialogs() override;
    QString browseForFolder(const QString &startFolder, const QString &title) override;
    bool confirmDelete(const QString &question, const QString &fileText) override;
    void showSplash(const QString &text) override;
    void closeSplash() override;
    void letEventsRun() override;
    void setCountText(const QString &text) override;

protected:
    Form1 *const m_window;

private:
    const char *const m_countLabel;
};

extern template class WindowHost<LibraryHost>;
extern template class WindowHost<PlayerListHost>;
