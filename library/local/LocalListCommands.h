#pragma once
#include "library/LibraryHost.h"
#include "library/WindowHost.h"

#include <QObject>
#include <memory>

class MainWindow;
class LocalSongLibrary;

// Puts the local list's commands on the main window: its menu items, the Delete key of
// ListView1, the splash, the dialogs and the count label.
class LocalListCommands : public QObject, public WindowHost<LibraryHost>
{
    Q_OBJECT
public:
    explicit LocalListCommands(MainWindow *window);
    ~LocalListCommands() override;

    LocalSongLibrary &library() { return *m_library; }

    void rowsAdded() override;

private:
    std::unique_ptr<LocalSongLibrary> m_library;
};
