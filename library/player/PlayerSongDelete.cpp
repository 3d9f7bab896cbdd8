#include "library/player/PlayerSongDelete.h"
#include "core/DialogProvider.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SettingsKeys.h"
#include "core/SongListModel.h"
#include "library/FolderNames.h"
#include "library/player/PlayerListHost.h"
#include "library/player/PlayerSongList.h"
#include "core/RowSelection.h"
#include "device/ChosenPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

namespace {
bool delLrcSetting()
{
    return Settings::read(Keys::DeleteLyrics);
}

void showError(PlayerListHost &host, const QString &text)
{
    host.dialogs().message(host.dialogParent(), QMessageBox::Information, QStringLiteral("出现错误"), text);
}

// A player unmounted under its folder would have the computer's own files deleted instead.
bool playerPresent(PlayerListHost &host)
{
    if (ChosenPlayer::instance().identity().isMounted())
        return true;
    showError(host, PlayerRoot::GoneText);
    return false;
}
} // namespace

PlayerSongDelete::PlayerSongDelete(SongListModel &model, QItemSelectionModel &selection, PlayerListHost &host)
    : m_model(model), m_selection(selection), m_host(host)
{
}

QString PlayerSongDelete::lyricFile(const QString &songPath, FolderNames *lyrics)
{
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString folder = songPath.left(slash + 1);
    const QString name = StripExtension(songPath.mid(slash + 1)) + QStringLiteral(".lrc");
    FolderNames local;
    const QString found = (lyrics ? *lyrics : local).find(folder, name);
    return !found.isEmpty() && QFileInfo(folder + found).isFile() ? folder + found : QString();
}

bool PlayerSongDelete::deleteSong(const QString &songPath, bool delLrc, FolderNames *lyrics)
{
    if (songPath.isEmpty())
        return false;
    QFile::remove(songPath);
    if (delLrc) {
        const QString lyric = lyricFile(songPath, lyrics);
        if (!lyric.isEmpty())
            QFile::remove(lyric);
    }
    return !fileStays(songPath);
}

QString PlayerSongDelete::allSongsText(const SongListModel &model)
{
    const QString first = model.cell(0, ListColumns::LDirAndFile);
    if (model.count() > 1)
        return first + QStringLiteral("等 ") + QString::number(model.count()) + QStringLiteral(" 首歌曲...");
    return first;
}

void PlayerSongDelete::afterDeleting()
{
    m_host.matchOrderToCapacity();
    m_host.setCountText(PlayerSongList::summaryText(m_model));
}

void PlayerSongDelete::MP3DEL()
{
    const int row = RowSelection::currentRow(m_selection);
    if (row < 0 || row >= m_model.count())
        return;
    if (!m_host.confirmDelete(QStringLiteral("删除的歌曲将无法恢复,您确认删除以下歌曲吗？"),
                              m_model.cell(row, ListColumns::LDirAndFile)))
        return;
    if (!playerPresent(m_host))
        return;
    if (!deleteSong(m_model.cell(row, ListColumns::LDirTemp), delLrcSetting())) {
        showError(m_host, QStringLiteral("删除出现错误!请检查你的磁盘连接或文件未被使用中。"));
        return;
    }
    m_model.removeRowAt(row);
    m_host.showDiskInfo();
    afterDeleting();
}

void PlayerSongDelete::Delall()
{
    if (m_model.count() == 0)
        return;
    if (!m_host.confirmDelete(QStringLiteral("删除的歌曲将无法恢复,您确认删除全部歌曲吗？"), allSongsText(m_model)))
        return;
    m_host.showSplash(QStringLiteral("正在执行删除操作,请稍候..."));
    m_host.letEventsRun();
    m_host.lockControls(true);
    QVector<int> gone;
    FolderNames lyrics; // each folder listed once, not once per song
    bool playerGone = false;
    for (int row = m_model.count() - 1; row >= 0; --row) {
        if (!ChosenPlayer::instance().identity().isMounted()) {
            playerGone = true;
            m_host.hideSplash();
            showError(m_host, PlayerRoot::GoneText);
            break;
        }
        if (deleteSong(m_model.cell(row, ListColumns::LDirTemp), delLrcSetting(), &lyrics)) {
            gone.append(row);
            continue;
        }
        m_host.hideSplash();
        showError(m_host, QStringLiteral("删除中出现错误,当前歌曲正在使用中,请稍后删除。"));
    }
    // The rows go in one step: no window events run during the loop but the messages.
    m_model.removeRowList(gone);
    m_host.closeSplash();
    if (!playerGone) // the bare folder's figures are the computer's disk
        m_host.showDiskInfo();
    m_host.lockControls(false);
    afterDeleting();
}
