/*
 * Builds the player song list by walking the player's root with FolderScanner. Each found row
 * waits with a song or lyric icon and goes into the model in batches, at least 250 ms apart, while
 * events keep running. After the walk, the song information is filled unless a stop was requested,
 * and the summary label gets the count and total megabytes. Songs the walk could not reach are
 * reported once at the end.
 */
#include "library/player/PlayerSongList.h"
#include "core/OperationGuard.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerCheck.h"
#include "library/FailureReport.h"
#include "library/FolderScanner.h"
#include "library/player/PlayerListHost.h"
#include "library/SongKinds.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <utility>

namespace {
constexpr qint64 kFlushMs = 250;

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

PlayerSongList::PlayerSongList(SongListModel &model, PlayerListHost &host, SongInfoFill::Reader reader)
    : m_model(model), m_host(host), m_fill(std::move(reader))
{
}

bool PlayerSongList::hasLyric(const QString &songPath)
{
    const QString folder = folderOf(songPath);
    // m_names lists each folder once per load; a name it finds is still checked to be a regular
    // file.
    const QString found = m_names.lyricOf(folder, songPath.mid(folder.size()));
    return !found.isEmpty() && QFileInfo(folder + found).isFile();
}

void PlayerSongList::addFolderRows(QVector<SongRow> &&rows)
{
    using namespace ListColumns;
    for (SongRow &cells : rows) {
        const bool lyric = hasLyric(cells[LDirTemp]);
        // The lyric check reads the row's path before the cells from PlayerCount on are dropped.
        cells.resize(PlayerCount); // a player row keeps no size in bytes
        m_pending.append({std::move(cells), lyric ? LyricIcon : SongIcon});
    }
}

void PlayerSongList::flushPending()
{
    // One insert for the whole batch, the lyric icons set after it: every insert makes the
    // view lay out again.
    if (m_pending.isEmpty())
        return;
    const int first = m_model.count();
    QVector<SongRow> rows;
    rows.reserve(m_pending.size());
    for (PendingRow &row : m_pending)
        rows.append(std::move(row.cells));
    // Every row goes in with SongIcon, and then only the lyric rows are changed. Example: a batch
    // appended to 40 rows sets row 40 + i.
    m_model.appendRows(std::move(rows), SongIcon);
    m_model.beginBulkUpdate();
    for (int i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].icon != SongIcon)
            m_model.setIcon(first + i, m_pending[i].icon);
    m_model.endBulkUpdate();
    m_pending.clear();
}

void PlayerSongList::ScanPlayerFolder(const QString &folder, const QStringList &patterns)
{
    if (folder.isEmpty())
        return; // no player: never walk the computer's own root
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    FolderScanner scanner([this](QVector<FolderScanner::Row> &&rows) { addFolderRows(std::move(rows)); },
                          [&] {
                              // Flushes only when rows wait and 250 ms have passed, but lets
                              // events run on every call so the window keeps answering.
                              if (!m_pending.isEmpty() && sinceFlush.elapsed() >= kFlushMs) {
                                  flushPending();
                                  sinceFlush.restart();
                              }
                              m_host.letEventsRun();
                          });
    scanner.setStopWhen([] { return OperationGuard::instance().stopRequested(); });
    // Copies, tag saves and lyric downloads cut off midway left them; only on the player itself.
    scanner.removeStaleTemporaries([disk = PlayerCheck::identity()](int folderFd) { return disk.stillHolds(folderFd); });
    scanner.ScanFolderTree(folder, patterns);
    flushPending();
    m_unreachable += scanner.takeUnreachable();
}

void PlayerSongList::scanAndFill(const QString &root)
{
    // Cleared before the walk so earlier listings are not reused, and after it so they are not
    // kept.
    m_names = FolderNames();
    const QStringList patterns = SongKinds::enabledPatterns();
    if (!patterns.isEmpty())
        ScanPlayerFolder(root, patterns);
    m_names = FolderNames();
    if (!OperationGuard::instance().stopRequested())
        m_fill.FillSongInfo(m_model, SongInfoFill::Form::Player);
    showSummary();
}

void PlayerSongList::LoadPlayerSongs(const QString &root)
{
    m_host.showSplash(QStringLiteral("正在加载播放器上歌曲文件及信息..."));
    m_host.letEventsRun();
    scanAndFill(root);
    m_host.closeSplash();
    reportUnreachable();
}

void PlayerSongList::ReloadPlayerSongs(const QString &root)
{
    m_host.letEventsRun();
    scanAndFill(root);
    reportUnreachable();
}

void PlayerSongList::reportUnreachable()
{
    showUnreachableReport(m_host.dialogs(), m_host.dialogParent(), std::exchange(m_unreachable, {}));
}

void PlayerSongList::fresh()
{
    m_model.clear();
    LoadPlayerSongs(ChosenPlayer::instance().drive());
}

void PlayerSongList::showSummary()
{
    m_host.setCountText(summaryText(m_model));
}

// Example: 1536 bytes is 1.50 KB, then 1.50/1024 shows as 0.00 MB; 3145728 bytes is 3.00 MB. Each
// step rounds through text to two decimals.
float PlayerSongList::rowMegabytes(qint64 bytes)
{
    // The figure of the size text, two decimals, in kilobytes below one megabyte.
    const auto shown = [](double v) { return QString::number(v, 'f', 2).toFloat(); };
    if (bytes >= 1048576)
        return shown(double(bytes) / 1048576.0);
    // The kilobytes become megabytes with two decimals kept.
    return shown(double(shown(double(bytes) / 1024.0)) / 1024.0);
}

QString PlayerSongList::summaryText(const SongListModel &model)
{
    float megabytes = 0;
    const int n = model.count();
    for (int i = 0; i < n; ++i)
        megabytes += rowMegabytes(model.number(i, ListColumns::LSize));
    // An empty model gives "共有歌曲 0 个,共 0.00 MB。".
    return QStringLiteral("共有歌曲 ") + QString::number(n) + QStringLiteral(" 个,共 ")
           + QString::number(double(megabytes), 'f', 2) + QStringLiteral(" MB。");
}
