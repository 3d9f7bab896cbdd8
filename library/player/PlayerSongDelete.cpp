/*
 * Deletes player songs and their lyric files through folder handles opened by PlayerCheck, so a
 * removal reaches only the disk that was checked. MP3DEL deletes the selected row through
 * deleteSong. Delall gathers every row's path and hands them to an Eraser, which opens and lists
 * each folder once. It runs the Eraser aside from the window, stopping at each failure to report
 * it and then resuming after that song. Only rows whose files are gone leave the model, and then
 * the disk figures, order list and summary are refreshed.
 */
#include "library/player/PlayerSongDelete.h"
#include "core/DialogProvider.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/LyricName.h"
#include "core/SettingsKeys.h"
#include "core/SongListModel.h"
#include "device/PlayerCheck.h"
#include "library/FolderNames.h"
#include "library/player/PlayerListHost.h"
#include "library/player/PlayerSongList.h"
#include "core/RowSelection.h"
#include "library/RunAside.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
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

// Example: "/m/a/x.mp3" gives folder "/m/a/" and song "x.mp3"; a path without a slash has no
// folder to search and gives an empty name.
QString PlayerSongDelete::lyricName(const QString &songPath, FolderNames *lyrics)
{
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString folder = songPath.left(slash + 1), song = songPath.mid(slash + 1);
    return lyrics ? lyrics->lyricOf(folder, song) : LyricName::find(folder, song);
}

QString PlayerSongDelete::lyricFile(const QString &songPath, FolderNames *lyrics)
{
    const QString found = lyricName(songPath, lyrics);
    const QString path = songPath.left(songPath.lastIndexOf(QLatin1Char('/')) + 1) + found;
    // Empty when no lyric name was found or that name is no longer a regular file.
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
    return eraseIn(folder.fd(), songPath, delLrc ? lyricName(songPath, lyrics) : QString());
}

bool PlayerSongDelete::eraseIn(int folderFd, const QString &songPath, const QString &lyricName)
{
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    const QByteArray song = QFile::encodeName(songPath.mid(slash + 1));
    // A name that was removed is gone; only a failed removal asks what is left.
    const bool removed = ::unlinkat(folderFd, song.constData(), 0) == 0;
    if (!lyricName.isEmpty()) {
        const QByteArray lyric = QFile::encodeName(lyricName);
        // The lyric is unlinked only when it is a regular file of this folder, so a folder of that
        // name is left alone.
        if (isFileIn(folderFd, lyric))
            ::unlinkat(folderFd, lyric.constData(), 0);
    }
    struct stat st {};
    // True when the unlink worked, or when it failed yet nothing remains at the name, not even a
    // dangling link; any other lookup error counts as failure. The lyric file's outcome never
    // changes the result.
    return removed || (::fstatat(folderFd, song.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT);
}

QString PlayerSongDelete::Eraser::Lyrics::find(const QString &, const QString &name) const
{
    return names.contains(name) ? name : folded.value(name.toCaseFolded());
}

// The lyric files of the folder (names ending in ".lrc" in any case) from one listing.
PlayerSongDelete::Eraser::Lyrics PlayerSongDelete::Eraser::lyricNamesIn(int folderFd)
{
    Lyrics names;
    // The listing works on a duplicate because closedir closes the descriptor it was given, and
    // the folder's own fd must stay open for the unlinks that follow.
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        const qsizetype length = qsizetype(std::strlen(e->d_name));
        // length > 4 leaves out a bare ".lrc", and the suffix compare ignores case, so "Song.LRC"
        // counts; each name is stored exactly and under its folded form.
        if (length > 4 && qstrnicmp(e->d_name + length - 4, ".lrc", 4) == 0) {
            const QString name = QFile::decodeName(e->d_name);
            names.names.insert(name);
            names.folded.insert(name.toCaseFolded(), name);
        }
    }
    ::closedir(dir);
    return names;
}

bool PlayerSongDelete::Eraser::erase(const QString &songPath, bool *playerGone)
{
    if (playerGone)
        *playerGone = false;
    if (songPath.isEmpty())
        return false;
    const int slash = songPath.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = songPath.left(slash + 1);
    // A folder is opened, and listed when lyrics go, only for its first song. Later songs reuse
    // the handle, and a folder that failed to open stays failed for the rest of the run.
    Folder &folder = m_folders[folderPath];
    if (!folder.handle) {
        folder.handle = std::make_shared<CheckedFolder>(m_disk.openFolder(folderPath));
        if (m_delLrc && folder.handle->isOpen())
            folder.lyrics = lyricNamesIn(folder.handle->fd());
    }
    if (playerGone)
        *playerGone = folder.handle->playerGone();
    if (!folder.handle->isOpen())
        return false;
    // The song's lyric file from the folder's one listing: no look-up on the disk per song.
    const QString lyric = folder.lyrics.names.isEmpty()
                              ? QString()
                              : LyricName::find(folderPath, songPath.mid(slash + 1), folder.lyrics);
    return eraseIn(folder.handle->fd(), songPath, lyric);
}

int PlayerSongDelete::Eraser::eraseUntilFailure(const QStringList &songs, int from, QVector<int> &erased,
                                                bool *playerGone)
{
    // Stops at the first failure and returns its index without recording it; the caller decides
    // where to resume.
    for (int i = from; i < songs.size(); ++i) {
        if (!erase(songs[i], playerGone))
            return i;
        erased.append(i);
    }
    return int(songs.size());
}

QString PlayerSongDelete::allSongsText(const SongListModel &model)
{
    // Example: three rows with "a.mp3" first give "a.mp3等 3 首歌曲..."; one row gives its name alone.
    // The model must hold at least one row.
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
    // gone tells an unreachable player apart from a file that could not be removed, and each gets
    // its own message. When deleting fails, the row stays.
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
    // Last row first, as the rows are taken; the setting and the player are read once.
    QStringList songs;
    songs.reserve(m_model.count());
    // Collected last row first, so songs[i] is row count-1-i. Example: with 5 songs, erased index
    // 0 is row 4; the mapping below undoes this.
    for (int row = m_model.count() - 1; row >= 0; --row)
        songs << m_model.cell(row, ListColumns::LDirTemp);
    Eraser eraser(PlayerCheck::identity(), delLrcSetting());
    QVector<int> erased;
    bool playerGone = false;
    // The loop's increment moves past the failed index that runAside returns, so after each
    // reported failure the erasing resumes with the next song. A vanished player ends the run.
    for (int at = 0; at < songs.size(); ++at) {
        // Aside from the window, which keeps answering while thousands of files go.
        at = runAside([&] { return eraser.eraseUntilFailure(songs, at, erased, &playerGone); },
                      [this] { m_host.letEventsRun(); });
        if (at == songs.size())
            break;
        m_host.hideSplash();
        if (playerGone) {
            showError(m_host, PlayerRoot::GoneText);
            break;
        }
        showError(m_host, QStringLiteral("删除中出现错误,当前歌曲正在使用中,请稍后删除。"));
    }
    QVector<int> gone;
    gone.reserve(erased.size());
    for (const int i : erased)
        gone.append(int(songs.size()) - 1 - i);
    // The rows go in one step, once their files are gone.
    m_model.removeRowList(gone);
    m_host.closeSplash();
    if (!playerGone) // the bare folder's figures are the computer's disk
        m_host.showDiskInfo();
    m_host.lockControls(false);
    afterDeleting();
}
