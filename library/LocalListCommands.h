#pragma once
#include "library/LibraryHost.h"

#include <QObject>
#include <memory>

class Form1;
class LocalSongLibrary;

// Puts the local list's commands on the main window: its menu items, the Delete key of
// ListView1, the splash, the dialogs and the count label.
class LocalListCommands : public QObject, public LibraryHost
{
    Q_OBJECT
public:
    explicit LocalListCommands(Form1 *window);
    ~LocalListCommands() override;

    LocalSongLibrary &library() { return *m_library; }

    QWidget *dialogParent() override;
    DialogProvider &dialogs() override;
    QString browseForFolder(const QString &startFolder, const QString &title) override;
    bool confirmDelete(const QString &question, const QString &fileText) override;
    void showSplash(const QString &text) override;
    void closeSplash() override;
    void letEventsRun() override;
    void setCountText(const QString &text) override;
    void rowsAdded() override;

private:
    Form1 *m_window;
    std::unique_ptr<LocalSongLibrary> m_library;
};
