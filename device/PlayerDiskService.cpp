#include "device/PlayerDiskService.h"
#include "core/OperationGuard.h"
#include "device/ChosenPlayer.h"
#include "device/Form5.h"
#include "device/PlayerDiskFinder.h"
#include "device/PlayerInfo.h"

#include <utility>

PlayerDiskService::PlayerDiskService(QWidget *mainWindow, QObject *parent)
    : QObject(parent), m_window(mainWindow)
{
}

Form5 *PlayerDiskService::loadChooser()
{
    // Never deleted at once: this may run from inside one of the old chooser's own events.
    if (m_chooser) {
        m_chooser->hide();
        m_chooser->deleteLater();
    }
    m_chosen.clear();
    m_chooser = new Form5(m_window);
    connect(m_chooser, &Form5::selectRequested, this, &PlayerDiskService::select);
    return m_chooser;
}

void PlayerDiskService::showChooser()
{
    QPointer<Form5> chooser = m_chooser;
    chooser->exec();
    // The chooser is unloaded before the chosen player's songs load, and outside its own
    // double-click or button handler, which have returned once its loop has.
    if (chooser) {
        if (m_chooser == chooser)
            m_chooser = nullptr;
        chooser->deleteLater();
    }
    if (!std::exchange(m_chosen, QString()).isEmpty())
        ChosenPlayer::instance().announceChosen();
}

void PlayerDiskService::GetDriveNum()
{
    const QStringList candidates = PlayerDiskFinder::startupCandidates();
    if (candidates.size() > 10)
        return; // more than the probe has places for: nothing is chosen
    if (candidates.isEmpty()) {
        Form5 *chooser = loadChooser();
        chooser->setInfoText(Form5::NotFoundText);
        chooser->setWindowTitle(Form5::NoDiskCaption);
        chooser->setListEnabled(false);
        chooser->setSelectEnabled(false);
        showChooser();
        return;
    }
    if (candidates.size() == 1) {
        const QString root = candidates.constFirst();
        ChosenPlayer &player = ChosenPlayer::instance();
        PlayerInfo::showDiskInfo(PlayerControls::main(), root);
        player.setUsedBytes(player.totalBytes() - player.freeBytes());
        PlayerInfo::showFoundMatch(PlayerControls::main(), false);
        PlayerInfo::showDescriptor(PlayerControls::main(), root);
        player.take(root);
        player.announceChosen();
        player.announceFigures();
        return;
    }
    loadChooser()->setRoots(candidates);
    showChooser();
}

void PlayerDiskService::Search()
{
    if (!OperationGuard::instance().mayStart())
        return;
    PlayerInfo::resetPlayerInfo(PlayerControls::main());
    Form5 *chooser = loadChooser();
    chooser->setInfoText(Form5::SearchText);
    const QStringList roots = PlayerDiskFinder::removableRoots();
    chooser->setRoots(roots);
    if (roots.isEmpty())
        chooser->setSelectEnabled(false);
    showChooser();
}

void PlayerDiskService::ListRemovableDrives()
{
    const QStringList roots = PlayerDiskFinder::removableRoots();
    m_chooser->setRoots(roots);
    if (!roots.isEmpty()) {
        m_chooser->setSelectEnabled(true);
        m_chooser->setListEnabled(true);
    }
}

void PlayerDiskService::fillAfterChange()
{
    ListRemovableDrives();
    const bool found = !m_chooser->roots().isEmpty();
    m_chooser->setInfoText(found ? Form5::FoundText : Form5::NotFoundText);
    m_chooser->setSelectEnabled(found);
}

void PlayerDiskService::iSubclass_WndProc()
{
    if (m_chooser && m_chooser->isVisible()) {
        fillAfterChange();
        return;
    }
    if (PlayerInfo::isPlayerChosen())
        return; // a chosen player stays chosen, even when it was pulled out
    OperationGuard &guard = OperationGuard::instance();
    if (guard.isHeld()) {
        // No chooser over running work: the change is looked at again once it has ended.
        if (!m_changeWaiting) {
            m_changeWaiting = true;
            guard.whenIdle(this, [this] {
                m_changeWaiting = false;
                iSubclass_WndProc();
            });
        }
        return;
    }
    loadChooser();
    fillAfterChange();
    showChooser();
}

void PlayerDiskService::select(const QString &root)
{
    if (root.isEmpty() || !m_chooser || !OperationGuard::instance().mayStart())
        return;
    // The lists let go of whatever player came before.
    ChosenPlayer &player = ChosenPlayer::instance();
    player.forget();
    player.take(root);
    PlayerInfo::showDiskInfo(PlayerControls::main(), root);
    PlayerInfo::showFoundMatch(PlayerControls::main(), true);
    PlayerInfo::showDescriptor(PlayerControls::main(), root);
    player.announceFigures();
    // The songs are listed once the chooser has closed (showChooser).
    m_chosen = root;
    m_chooser->accept();
}
