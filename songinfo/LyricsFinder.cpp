/*
 * Drives the lyrics finder: search asks LyricsLibrary for a count, copies each numbered entry into
 * a LyricRow and hands all rows to the view in one batch; download saves the selected entry into
 * the player's folder through PlayerRoot and CheckedFolder, then marks the song row and unloads
 * the view. The row and player come from setPlayerRow; with no row set, the song path, and so the
 * target, is empty.
 */
#include "songinfo/LyricsFinder.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/SongListModel.h"
#include "songinfo/LyricFile.h"
#include "songinfo/LyricsFinderView.h"
#include "songinfo/LyricsLibrary.h"

LyricsFinder::LyricsFinder(LyricsLibrary &library, LyricsFinderView &view) : m_library(library), m_view(view) {}

void LyricsFinder::setPlayerRow(SongListModel *model, int row, const PlayerRoot &player)
{
    m_model = model;
    m_row = row;
    m_player = player;
}

int LyricsFinder::iconFor(const QString &fileName)
{
    // "a.lrc" and "a.LRC" both give 1; "a.txt" gives 2.
    return fileName.right(3).toUpper() == QLatin1String("LRC") ? 1 : 2;
}

QString LyricsFinder::addressFor(const QString &link, const QString &fileName)
{
    return link.left(link.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

void LyricsFinder::search(const QString &titleBox, const QString &artistBox)
{
    // The server's answer is awaited with window events running; quitting abandons it.
    OperationGuard::Hold hold([this] { m_library.abandon(); });
    m_view.setSearchEnabled(false);
    m_view.clearRows();
    const QString artist = artistBox.trimmed();
    const QString title = titleBox.trimmed();
    m_view.setStatus(QStringLiteral("正在服务器上寻找匹配的歌词..."));
    // The count includes the unused entry 0, so rows 1 to n - 1 are listed; a failed search gives
    // 0 and lists none.
    const int n = qint16(m_library.GetLyricsCount(title, artist));
    m_view.setStatus(QStringLiteral("正在列表符合条件的歌词文件..."));
    QList<LyricRow> rows;
    rows.reserve(qMax(n - 1, 0));
    for (int i = 1; i <= n - 1; ++i) {
        LyricRow row;
        row.number = QString::number(i);
        row.fileName = m_library.GetLyricFileName(i);
        row.icon = iconFor(row.fileName);
        row.artist = m_library.GetLyricArtist(i);
        row.title = m_library.GetLyricTitle(i);
        row.address = addressFor(m_library.GetLyricLink(i), row.fileName);
        rows.append(row);
    }
    m_view.addRows(rows);
    // A search that never reached an answer is not "nothing found".
    if (n < 1 && !m_library.lastError().isEmpty())
        m_view.setStatus(QStringLiteral("抱歉！搜索歌词失败：%1。").arg(m_library.lastError()));
    else
        m_view.setStatus(QStringLiteral("共找到 %1 个匹配歌词。").arg(n < 1 ? 0 : n - 1));
    m_view.setSearchEnabled(true);
}

void LyricsFinder::download(const QString &titleBox)
{
    if (titleBox.isEmpty() || m_view.rowCount() == 0)
        return;
    // Taken only after the early checks, so a click that does nothing holds nothing.
    OperationGuard::Hold hold;
    const QString number = m_view.selectedNumber();
    if (number.isEmpty())
        return;
    m_view.setDownloadEnabled(false);
    // A row outside the model gives an empty song path and so an empty target.
    const QString song = m_model && m_row >= 0 && m_row < m_model->count()
                             ? m_model->cell(m_row, ListColumns::LDirTemp)
                             : QString();
    // The name comes from the song's own file name only, never from the server.
    // The song's lyric file of any letter case is replaced, so no second one is made beside it.
    QString target = LyricFile::foundBeside(song);
    if (target.isEmpty())
        target = LyricFile::besideSong(song, QStringLiteral(".LRC"));
    // left(slash + 1) keeps the trailing "/" for the folder, and mid(slash + 1) is the bare file
    // name reached through it.
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const CheckedFolder folder = target.isEmpty() ? CheckedFolder() : m_player.openFolder(target.left(slash + 1));
    // The selected row's main text is the entry number; SaveLyricSelf gives 0 on failure, and then
    // the status tells a gone player from a failed save and the button comes back.
    if (!folder.isOpen() || m_library.SaveLyricSelf(qint16(number.toShort()), folder.reach(target.mid(slash + 1))) == 0) {
        m_view.setStatus(folder.playerGone() ? PlayerRoot::GoneText : QStringLiteral("抱歉！匹配歌词失败。"));
        m_view.setDownloadEnabled(true);
        return;
    }
    // Reached only after a saved lyric: the row shows the lyric icon and the window goes.
    m_model->setIcon(m_row, LyricIcon);
    m_view.unload();
}
