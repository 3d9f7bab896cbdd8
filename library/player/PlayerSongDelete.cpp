#include "library/player/PlayerSongDelete.h"
#include "core/DialogProvider.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SettingsKeys.h"
#include "core/SongListModel.h"
#include "device/PlayerCheck.h"
#include "library/FolderNames.h"
#include "library/player/PlayerListHost.h"
#include "library/player/PlayerSongList.h"
#include "core/RowSelection.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool delLrcSetting()
{
    return Settings::read(Keys::DeleteLyrics);
}

void showError(PlayerListHost &host, const QString &text)
{
    host.dialogs().message(host.dialogParent(), QMessageBox::Information, QStringLiteral("出现错误"), text);
}

bool isFileIn(int folderFd, const QByteArray &name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.constData(), &st, 0) == 0 && S_ISREG(st.st_mode);
}
} // namespace

PlayerSongDelete::PlayerSongDelete(SongListModel &model, QItemSelectionModel &selection, PlayerListHost &host)
    : m_model(model), m_selection(selection), m_host(host)
{
}

QString PlayerSongDelete::lyricName(const QString &songPath, FolderNames *lyrics)
{
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString name = StripExtension(songPath.mid(slash + 1)) + QStringLiteral(".lrc");
    FolderNames local;
    return (lyrics ? *lyrics : local).find(songPath.left(slash + 1), name);
}

QString PlayerSongDelete::lyricFile(const QString &songPath, FolderNames *lyrics)
{
    const QString found = lyricName(songPath, lyrics);
    const QString path = songPath.left(songPath.lastIndexOf(QLatin1Char('/')) + 1) + found;
    return !found.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool PlayerSongDelete::deleteSong(const QString &songPath, bool delLrc, FolderNames *lyrics, bool *playerGone)
{
    if (songPath.isEmpty())
        return false;
    // Through the folder as it was checked: a disk swapped in under the same folder, or the
    // bare folder of an unmounted one, never loses a file.
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    const CheckedFolder folder = PlayerCheck::openFolder(songPath.left(slash + 1));
    if (playerGone)
        *playerGone = folder.playerGone();
    if (!folder.isOpen())
        return false;
    const QByteArray song = QFile::encodeName(songPath.mid(slash + 1));
    ::unlinkat(folder.fd(), song.constData(), 0);
    if (delLrc) {
        const QByteArray lyric = QFile::encodeName(lyricName(songPath, lyrics));
        if (!lyric.isEmpty() && isFileIn(folder.fd(), lyric))
            ::unlinkat(folder.fd(), lyric.constData(), 0);
    }
    struct stat st {};
    return ::fstatat(folder.fd(), song.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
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
    bool gone = false;
    if (!deleteSong(m_model.cell(row, ListColumns::LDirTemp), delLrcSetting(), nullptr, &gone)) {
        showError(m_host, gone ? PlayerRoot::GoneText : QStringLiteral("删除出现错误!请检查你的磁盘连接或文件未被使用中。"));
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
        if (deleteSong(m_model.cell(row, ListColumns::LDirTemp), delLrcSetting(), &lyrics, &playerGone)) {
            gone.append(row);
            continue;
        }
        m_host.hideSplash();
        if (playerGone) {
            showError(m_host, PlayerRoot::GoneText);
            break;
        }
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
