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
// loader the device services call once a player is chosen, the splash, the summary label.
class PlayerSongCommands : public QObject, public WindowHost<PlayerListHost>
{
    Q_OBJECT
public:
    explicit PlayerSongCommands(MainWindow *window);
    ~PlayerSongCommands() override;

    // The commands of the window; nullptr before they are attached.
    static PlayerSongCommands *of(const MainWindow &window);

    // The loader of the end of a transfer run: no splash.
    void ReloadPlayerSongs(const QString &root);

    void hideSplash() override;
    void lockControls(bool locked) override;
    void showDiskInfo() override;
    void matchOrderToCapacity() override;

signals:
    // The player's songs changed: the order list is to be judged again.
    void orderMatchWanted();

private:
    // Runs a command under the operation guard, refused while another operation runs (events
    // run during scans, so a second click could reach here); stop is its safe-stop request.
    static void run(const std::function<void()> &command, std::function<void()> stop = {});

    std::unique_ptr<PlayerSongList> m_list;
    std::unique_ptr<PlayerSongDelete> m_delete;
    Form6CopyBackWindow m_copyWindow;
    std::unique_ptr<PlayerCopyBack> m_copyBack;
};
