#include "device/FrmRemoveinfo.h"
#include "core/CentreOnScreen.h"
#include "core/ThickFrame.h"
#include "device/ChosenPlayer.h"
#include "device/DriveEjector.h"
#include "device/DriveIcon.h"
#include "device/PlayerDiskFinder.h"
#include "device/PlayerInfo.h"
#include "device/UnlockDrive.h"
#include "platform/BlockDevice.h"
#include "platform/DriveList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Whether taking away the disk under root takes the player with it: the player's own drive, or
// (taking a disk away unmounts all of its file systems) another partition of the player's disk.
// A player that is no longer mounted lies on no disk that can be ejected now.
bool holdsPlayer(const QString &root)
{
    const QString player = ChosenPlayer::instance().drive();
    if (player.isEmpty())
        return false;
    if (root == player)
        return true;
    if (!PlayerInfo::isPlayerChosen())
        return false;
    const auto ejected = DriveList::find(root);
    const auto chosen = DriveList::find(player);
    if (!ejected || !chosen)
        return false;
    const BlockDevice ejectedDevice = BlockDevice::forMount(ejected->mount);
    const BlockDevice playerDevice = BlockDevice::forMount(chosen->mount);
    return ejectedDevice.isValid() && playerDevice.isValid() && ejectedDevice.diskName() == playerDevice.diskName();
}

} // namespace

FrmRemoveinfo::FrmRemoveinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmRemoveinfo"));
    setWindowTitle(QStringLiteral("卸载Mp3播放器磁盘"));
    // Only the hints named here: no minimise or maximise box under a window manager.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *label = new QLabel(QStringLiteral(
        " 有时Mp3播放器磁盘无法卸载,强行拔除可能损坏磁盘,这时您可以尝试解锁它或停止其读写后再强行拔除,以保护您的MP3播放器。"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    SetThickFrame(m_list, true);
    m_list->setIconSize(QSize(16, 16));
    m_button = new QPushButton(QStringLiteral("解锁并卸载指定设备(&U)"), this);
    m_button->setObjectName(QStringLiteral("isButton1"));
    m_info = new QLabel(QStringLiteral("提示信息"), this);
    m_info->setObjectName(QStringLiteral("Info"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_info, 1);
    bottom->addWidget(m_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    unlock = [](const QString &driveText) { return UnlockDrive(driveText); };
    eject = [this](const QString &root, std::function<void(bool)> done) { EjectDrive(root, this, std::move(done)); };
    connect(m_button, &QPushButton::clicked, this, &FrmRemoveinfo::unlockAndEject);

    setFixedSize(460, 300);
    CentreOnScreen(this);
    FillRemovableDriveList();
}

void FrmRemoveinfo::FillRemovableDriveList()
{
    m_list->clear();
    for (const QString &root : PlayerDiskFinder::removableRoots())
        new QListWidgetItem(DriveIcon::removable(), root, m_list);
    if (m_list->count() == 0)
        m_button->setEnabled(false);
}

void FrmRemoveinfo::unlockAndEject()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString root = selected.constFirst()->text();
    m_info->setText(QStringLiteral("正在尝试解锁并移除...."));
    m_button->setEnabled(false);

    if (!unlock(DriveList::driveText(root))) {
        m_info->setText(QStringLiteral("解锁和移除失败,请处理后再试。"));
        m_button->setEnabled(true);
        return;
    }
    // Asked before the ejection, while the disk's file systems are still mounted.
    const bool player = holdsPlayer(root);
    m_ejecting = true;
    eject(root, [this, player](bool ejected) {
        m_ejecting = false;
        if (ejected && player)
            ResetPlayerInfo();
        accept();
    });
}

void FrmRemoveinfo::reject()
{
    // Closed while the ejection is asked for, the player could be taken away unforgotten.
    if (!m_ejecting)
        QDialog::reject();
}
