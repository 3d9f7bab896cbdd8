/*
 * Puts the player list's context menu actions and the chosen player's load requests onto
 * PlayerSongList, PlayerSongDelete and PlayerCopyBack. This object owns all three, and each
 * reaches the main window back through it as its PlayerListHost. Every action except the copy back
 * goes through run. run refuses the action while OperationGuard reports another operation;
 * otherwise it holds the guard for the command's whole duration. Other code finds the object again
 * by its object name under the window widget.
 */
#include "library/player/PlayerSongCommands.h"
#include "core/MainWindow.h"
#include "core/Form3.h"
#include "core/LockControls.h"
#include "core/OperationGuard.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"
#include "library/player/PlayerCopyBack.h"
#include "library/player/PlayerListIcons.h"
#include "library/player/PlayerSongDelete.h"
#include "library/player/PlayerSongList.h"

#include <QAction>
#include <QTreeView>

namespace {
const char kObjectName[] = "PlayerSongCommands";
}

PlayerSongCommands::PlayerSongCommands(MainWindow *window)
    : QObject(window->widget()), WindowHost(window, "lblMBinMp3"), m_copyWindow(window->widget())
{
    // The name is what lets of find this object with findChild under the window widget.
    setObjectName(QLatin1String(kObjectName));
    window->playerModel()->setIcons(playerListIcons());
    m_list = std::make_unique<PlayerSongList>(*window->playerModel(), *this);
    m_delete = std::make_unique<PlayerSongDelete>(*window->playerModel(), *window->ListView3()->selectionModel(), *this);
    m_copyBack = std::make_unique<PlayerCopyBack>(*window->playerModel(), *this, m_copyWindow);

    const std::pair<const char *, std::function<void()>> commands[] = {
        {"fresh", [this] { m_list->fresh(); }},
        {"MP3DEL", [this] { m_delete->MP3DEL(); }},
        {"Delall", [this] { m_delete->Delall(); }},
    };
    // An action the window lacks is skipped, and each lambda copies its command so it outlives the
    // local array.
    for (const auto &[name, command] : commands)
        if (QAction *a = window->action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [command = command] { run(command); });
    // The copy back holds the guard itself for as long as it runs.
    if (QAction *a = window->action(QStringLiteral("back")))
        connect(a, &QAction::triggered, this, [this] {
            // Only asks whether it may start: the copy back takes the guard itself and keeps it
            // after this call returns.
            if (OperationGuard::instance().mayStart())
                m_copyBack->back();
        });
}

PlayerSongCommands::~PlayerSongCommands() = default;

PlayerSongCommands *PlayerSongCommands::of(const MainWindow &window)
{
    return window.widget()->findChild<PlayerSongCommands *>(QLatin1String(kObjectName));
}

void PlayerSongCommands::run(const std::function<void()> &command)
{
    if (!OperationGuard::instance().mayStart())
        return;
    OperationGuard::Hold hold;
    command();
}

void PlayerSongCommands::LoadPlayerSongs(const QString &root)
{
    run([this, root] { m_list->LoadPlayerSongs(root); });
}

void PlayerSongCommands::clearPlayerSongs()
{
    m_window->playerModel()->clear();
}

void PlayerSongCommands::ReloadPlayerSongs(const QString &root)
{
    // Part of the transfer run, which holds the guard already.
    OperationGuard::Hold hold;
    m_list->ReloadPlayerSongs(root);
}

void PlayerSongCommands::hideSplash()
{
    if (Form3 *splash = Form3::current())
        splash->hide();
}

void PlayerSongCommands::lockControls(bool locked)
{
    LockControls(m_window->widget(), locked);
}

void PlayerSongCommands::showDiskInfo()
{
    ShowDiskInfo(ChosenPlayer::instance().drive());
}

void PlayerSongCommands::matchOrderToCapacity()
{
    // The deletes changed the player's free space; the order list answers the news.
    ChosenPlayer::instance().announceFigures();
}
