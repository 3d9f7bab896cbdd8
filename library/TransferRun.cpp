/*
 * Carries out the order list under the OperationGuard while OrderList is locked. Each Ready row is
 * copied to the player's target folder along with its lyric files, marked Done or Failed, and
 * counted in Form6's labels. The TransferHooks decide whether a player is chosen, refresh the disk
 * info after each row, clear and reload the player list, and report failures. After the loop the
 * list is emptied, CancelSync is reset, the used bytes are recomputed and Form6 is closed before
 * the list is unlocked.
 */
#include "library/TransferRun.h"
#include "app/Helpers.h"
#include "app/ListColumns.h"
#include "app/OperationGuard.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/SongListModel.h"
#include "library/CopyWithProgress.h"
#include "library/FolderNames.h"
#include "library/Form6.h"
#include "library/OrderCapacity.h"
#include "library/OrderList.h"
#include "library/TargetDirRule.h"

#include <QFileInfo>
#include <QLabel>

using namespace ListColumns;

namespace {
const QString Lyrics = QStringLiteral("LyricsImport");

// Does nothing when no progress window is open; adjustSize makes the label fit its new text.
void setCountText(const QString &text)
{
    if (Form6 *window = Form6::current()) {
        window->lblNumOfOrder()->setText(text);
        window->lblNumOfOrder()->adjustSize();
    }
}

void addClosingSlash(QString &folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}
} // namespace

TransferRun::TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks)
    : m_orders(orders), m_list(list), m_capacity(capacity), m_hooks(std::move(hooks))
{
}

void TransferRun::gotheorder()
{
    // Both an empty order list and a missing or false playerChosen hook end the run before the
    // guard is touched.
    if (m_orders.count() == 0 || !m_hooks.playerChosen || !m_hooks.playerChosen())
        return;
    OperationGuard &guard = OperationGuard::instance();
    if (!guard.mayStart())
        return;
    SharedState &state = SharedState::instance();
    // The run addresses rows by position while events run during copies.
    m_list.setLocked(true);
    Form6::showWindow();
    state.CancelSync = false;
    // The callback handed to the hold raises CancelSync, and the loop checks it before each row,
    // so a stop takes effect only after the current copy finishes.
    OperationGuard::Hold hold([&state] { state.CancelSync = true; });
    // Read once and passed on by reference: JudgeCopyLRC adds the closing "/" to it, and later
    // rows reuse the folder with that slash.
    QString lyricFolder = Settings::readText(Lyrics, QStringLiteral("LyricsDir"));
    const int n = m_orders.count();
    QStringList failures;

    // Bounded by both the starting count and the current count, so rows that vanish while events
    // run cannot be indexed.
    for (int i = 0; i < n && i < m_orders.count(); ++i) {
        if (state.CancelSync)
            break;
        const QString name = m_orders.cell(i, ODirAndFile);
        // For the third row of five, this reads 3 and 5.
        const QString countText = QStringLiteral("执行命令 ") + QString::number(i + 1) + QStringLiteral(" 之 ")
                                  + QString::number(m_orders.count());
        // Rows that are not Ready are marked NotRun but still advance the counter.
        if (m_orders.cell(i, OOrderName) != OrderStatus::Ready) {
            setCountText(countText);
            m_orders.setCell(i, OYesOrNo, NotRun);
            continue;
        }
        if (Form6 *window = Form6::current())
            window->setFileText(QStringLiteral("正在同步歌曲文件 ") + name + QStringLiteral(" ..."));
        setCountText(countText);
        // The target folder is resolved again for every row, and the destination is that folder
        // plus the song's name.
        ResolveTargetDir(state.TargetDir);
        const QString source = m_orders.cell(i, ODir);
        const FileCopy::Result result = Copy(source, state.TargetDir + name);
        // Each failure is kept as "name: message" and shown only once the run is over.
        if (!result.ok)
            failures << name + QStringLiteral(": ") + result.message;
        // Lyrics are tried whatever the result of the song copy was.
        copyLyrics(lyricFolder, source, name);
        m_orders.setCell(i, OYesOrNo, result.ok ? Done : Failed);
        if (m_hooks.showDiskInfo)
            m_hooks.showDiskInfo(state.PlayerDrive);
    }

    // The list is emptied even after a cancelled run, including any rows that were never run.
    m_list.ClearOrderList();
    state.CancelSync = false;
    if (m_hooks.clearPlayerList)
        m_hooks.clearPlayerList();
    if (Form6 *window = Form6::current())
        window->setFileText(QStringLiteral("刷新播放器上文件详细信息 ..."));
    setCountText(QString());
    // A program that is closing does not walk the player again.
    if (m_hooks.reloadPlayerSongs && !guard.stopRequested())
        m_hooks.reloadPlayerSongs(state.PlayerDrive);
    // A disk without a size shows full, and the projected use stays as it was.
    if (state.PlayerTotalBytes != 0)
        state.PlayerUsedBytes = state.PlayerTotalBytes - state.PlayerFreeBytes;
    m_capacity.ShowMatchRatio();
    Form6::unload();
    m_list.setLocked(false);
    if (!failures.isEmpty() && m_hooks.reportFailures && !guard.stopRequested())
        m_hooks.reportFailures(failures);
}

void TransferRun::copyLyrics(QString &lyricFolder, const QString &source, const QString &name)
{
    // With the Lyrics flag off, no lyric is copied from either source.
    if (!Settings::readFlag(Lyrics, QStringLiteral("Lyrics")))
        return;
    const bool songFolder = Settings::readFlag(Lyrics, QStringLiteral("MusicDir"));
    const bool lyricFolderSet = Settings::readFlag(Lyrics, QStringLiteral("LrcDirSet"));
    QString &target = SharedState::instance().TargetDir;
    // An empty lyric folder names no folder, not the root of the computer.
    if (lyricFolderSet && !lyricFolder.isEmpty())
        JudgeCopyLRC(lyricFolder, target, name);
    if (songFolder) {
        // The song's folder is the source minus the name at its end: "D:/m/a.mp3" with "a.mp3"
        // gives "D:/m/".
        QString folder = source.left(source.size() - name.size());
        JudgeCopyLRC(folder, target, name);
    }
}

void TransferRun::JudgeCopyLRC(QString &FromDir, QString &ToDir, const QString &Musicname)
{
    addClosingSlash(FromDir);
    addClosingSlash(ToDir);
    // "a.mp3" gives "a.lrc".
    const QString lyric = StripExtension(Musicname) + QStringLiteral(".lrc");
    FolderNames names;
    const QString found = names.find(FromDir, lyric);
    // No lyric is copied unless the name found names a file, so an entry that is a folder is
    // passed over.
    if (found.isEmpty() || !QFileInfo(FromDir + found).isFile())
        return;
    // On a disk that tells letter case apart, an older lyric of another case is replaced.
    QString targetName = names.find(ToDir, lyric);
    // With no match in the target, or a match that is a folder, the computed lyric name is used.
    if (targetName.isEmpty() || QFileInfo(ToDir + targetName).isDir())
        targetName = lyric;
    // The copy result is not checked.
    FileCopy::copy(FromDir + found, ToDir + targetName);
}
