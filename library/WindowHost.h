#pragma once
#include "core/BrowseForFolder.h"
#include "core/ConfirmDelete.h"
#include "core/DialogProvider.h"
#include "core/Form3.h"
#include "core/MainWindow.h"

#include <QCoreApplication>
#include <QLabel>

// The host needs that both song lists of the main window share: the window as dialog parent,
// the shared dialogs, the splash, the event pass and the count label named at construction.
template <typename Host>
class WindowHost : public Host
{
public:
    WindowHost(MainWindow *window, const char *countLabel) : m_window(window), m_countLabel(countLabel) {}

    QWidget *dialogParent() override { return m_window->widget(); }
    DialogProvider &dialogs() override { return DialogProvider::current(); }
    QString browseForFolder(const QString &startFolder, const QString &title) override
    {
        QString start = startFolder;
        return BrowseForFolder(m_window->widget(), start, title);
    }
    bool confirmDelete(const QString &question, const QString &fileText) override
    {
        return ConfirmDelete(question, fileText, m_window->widget());
    }
    void showSplash(const QString &text) override { Form3::showText(text); }
    void closeSplash() override { Form3::unload(); }
    void letEventsRun() override { QCoreApplication::processEvents(); }
    void setCountText(const QString &text) override
    {
        if (QLabel *label = m_window->label(QLatin1String(m_countLabel)))
            label->setText(text);
    }

protected:
    MainWindow *const m_window;

private:
    const char *const m_countLabel;
};
