#pragma once
#include "library/player/Form6CopyBackWindow.h"
#include "library/WindowHost.h"
#include "library/player/PlayerListHost.h"

#include <QObject>
#include <functional>
#include <memory>

class MainWindow;
class PlayerCopyBack;
class PlayerSongDelete;
class PlayerSongList;

// Puts the player list's commands on the main window: the items of its context menu, the
// loading of a chosen player's songs, the splash, the summary label.
class PlayerSongCommands : public QObject, public WindowHost<PlayerListHost>
{
    Q_OBJECT
public:
    explicit PlayerSongCommands(MainWindow *window);
    ~PlayerSongCommands() override;

    // The commands of the window; nullptr before they are attached.
    static PlayerSongCommands *of(const MainWindow &window);

    // The answers to the chosen player's changes: its songs are listed with the splash
    // (refused while an operation runs), or the list lets go of them.
    void LoadPlayerSongs(const QString &root);
    void clearPlayerSongs();
    // The loader of the end of a transfer run: no splash.
    void ReloadPlayerSongs(const QString &root);

    void hideSplash() override;
    void lockControls(bool locked) override;
    void showDiskInfo() override;
    void matchOrderToCapacity() override;

private:
    // Runs a command under the operation guard, refused while another operation runs (events
    // run during scans, so a second click could reach here).
    static void run(const std::function<void()> &command);

    std::unique_ptr<PlayerSongList> m_list;
    std::unique_ptr<PlayerSongDelete> m_delete;
    Form6CopyBackWindow m_copyWindow;
    std::unique_ptr<PlayerCopyBack> m_copyBack;
};
