/*
 * Carries out the local list's commands on its SongListModel: adding songs from a folder walk, the
 * file dialog or a song list file, saving the list, deleting files, removing rows, clearing,
 * inverting the selection and searching. Rows enter through appendRows or appendEntries, which
 * tell the host so it can re-sort. Each adding command then runs SongInfoFill over the model and
 * sets the count label. The LibraryHost supplies the dialogs, the splash, the event pass and the
 * label.
 */
#include "library/local/LocalSongLibrary.h"
#include "core/DialogProvider.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/SettingsKeys.h"
#include "core/SongListModel.h"
#include "core/Helpers.h"
#include "library/FailureReport.h"
#include "library/FolderScanner.h"
#include "library/LibraryHost.h"
#include "core/RowSelection.h"
#include "library/SongKinds.h"
#include "library/local/SongListFile.h"
#include "library/local/frmSearch.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>

namespace {
// The icon index that appendRows gives every song row.
constexpr int kSongIcon = 2;
// The shortest gap between two batches of walked rows reaching the view.
constexpr qint64 kFlushMs = 250;

const QString kListFilter = QStringLiteral("歌曲文件列表 (*.Mp3List)");

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

void showError(LibraryHost &host, const QString &text)
{
    host.dialogs().message(host.dialogParent(), QMessageBox::Information, QStringLiteral("出现错误"), text);
}

SongRow listRow(QString name, QString path)
{
    // Only the name and path cells are filled here; the information pass fills the others later.
    SongRow row(ListColumns::LocalCount);
    row[ListColumns::LDirAndFile] = std::move(name);
    row[ListColumns::LDirTemp] = std::move(path);
    return row;
}

// The rows a song list file cannot hold, named in one message; a long run is cut short.
QString leftOutText(const QStringList &paths)
{
    constexpr int kShown = 20;
    QString text = QStringLiteral("以下歌曲的名称或路径含有“|”或换行符,未能保存到歌曲列表文件中:");
    for (int i = 0; i < paths.size() && i < kShown; ++i) {
        QString shown = paths[i];
        // CR and LF become a visible arrow, so each path stays on its own line.
        shown.replace(QLatin1Char('\r'), QChar(0x21B5)).replace(QLatin1Char('\n'), QChar(0x21B5));
        text += QLatin1Char('\n') + shown;
    }
    // With 25 paths, 20 are listed and the total of 25 is added.
    if (paths.size() > kShown)
        text += QStringLiteral("\n……共 %1 首。").arg(paths.size());
    return text;
}
} // namespace

LocalSongLibrary::LocalSongLibrary(SongListModel &model, QItemSelectionModel &selection, LibraryHost &host,
                                   SongInfoFill::Reader reader)
    : m_model(model), m_selection(selection), m_host(host), m_fill(std::move(reader))
{
}

QStringList LocalSongLibrary::songFilters()
{
    return {
        QStringLiteral("mp3音乐文件(*.mp3)"),
        QStringLiteral("Windows Media Player音频文件(*.wma)"),
        QStringLiteral("无损音频压缩文件(*.FLAC)"),
        QStringLiteral("波形音频文件(*.wav)"),
        QStringLiteral("无损压缩音频(*.ape)"),
        QStringLiteral("高级音频编码(*.AAC)"),
        QStringLiteral("OGG Vobis(*.ogg)"),
    };
}

QString LocalSongLibrary::folderCountText(int n)
{
    return QStringLiteral("共加载本地歌曲 ") + QString::number(n) + QStringLiteral(" 个。");
}

QString LocalSongLibrary::filesCountText(int n)
{
    return QStringLiteral("共 ") + QString::number(n) + QStringLiteral(" 个。");
}

void LocalSongLibrary::showFolderCount()
{
    m_host.setCountText(folderCountText(m_model.count()));
}

void LocalSongLibrary::appendRows(QVector<SongRow> rows)
{
    // An empty batch neither touches the model nor calls rowsAdded.
    if (rows.isEmpty())
        return;
    m_model.appendRows(std::move(rows), kSongIcon);
    m_host.rowsAdded();
}

void LocalSongLibrary::appendEntries(QVector<SongListFile::Entry> &&entries)
{
    // In batches, so a long list never holds a second full copy of its rows while they go in;
    // the texts move and are stored once.
    constexpr qsizetype kBatch = 8192;
    // Taken before the loop, because the entries are emptied after their texts have moved.
    const bool any = !entries.isEmpty();
    QVector<SongRow> rows;
    // For 20,000 entries the batches run 0–8191, 8192–16383 and 16384–19999.
    for (qsizetype at = 0; at < entries.size(); at += kBatch) {
        rows.clear();
        const qsizetype end = qMin(at + kBatch, entries.size());
        rows.reserve(end - at);
        for (qsizetype i = at; i < end; ++i)
            rows.append(listRow(std::move(entries[i].name), std::move(entries[i].path)));
        m_model.appendRows(std::move(rows), kSongIcon);
    }
    entries = {};
    if (any)
        m_host.rowsAdded();
}

void LocalSongLibrary::MNU_OPENJia()
{
    const QString stored = Settings::read(Keys::LastFolder);
    // A stored "0" means no folder has been kept, so the browser starts without one.
    const QString start = stored == QLatin1String("0") ? QString() : stored;
    const QString folder = m_host.browseForFolder(start, QStringLiteral("  请选择您要浏览的歌曲文件夹."));
    QHash<QString, FileStamp> stamps;
    QStringList unreachable;
    // A cancelled dialog skips the walk, but the information pass and the count still run.
    if (!folder.isEmpty()) {
        // The walk goes on either way; only a folder the file cannot hold is worth a word.
        if (!Settings::write(Keys::LastFolder, folder)
            && !Settings::storable(folder))
            showError(m_host, Settings::unstorableText());
        m_host.showSplash(QStringLiteral("正在加载歌曲文件及文件信息..."));
        const bool folderAlone = Settings::read(Keys::NoSubDir);
        // Rows reach the list a few times a second, not once per folder: every insert makes the
        // view lay out and repaint, which would cost more than the walk itself.
        QVector<FolderScanner::Row> pending;
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        const auto flush = [&] {
            appendRows(std::move(pending));
            pending.clear();
            sinceFlush.restart();
        };
        // The first callback only gathers rows; the second flushes them once 250 ms have passed
        // and lets events run.
        FolderScanner scanner([&](QVector<FolderScanner::Row> &&rows) { pending += std::move(rows); },
                              [&] {
                                  if (!pending.isEmpty() && sinceFlush.elapsed() >= kFlushMs)
                                      flush();
                                  m_host.letEventsRun();
                              });
        scanner.setStopWhen([] { return OperationGuard::instance().stopRequested(); });
        // Tag saves killed midway left them beside the songs.
        scanner.removeStaleTemporaries([](int) { return true; });
        const QStringList patterns = SongKinds::enabledPatterns();
        // With no kind enabled, no walk happens and no rows are added.
        if (!patterns.isEmpty()) {
            if (folderAlone)
                scanner.ScanFolder(folder, patterns);
            else
                scanner.ScanFolderTree(folder, patterns);
        }
        // The last rows go in even when less than 250 ms have passed.
        flush();
        // These stamps let the information pass skip asking the file system again about files the
        // walk has just seen.
        stamps = scanner.takeStamps();
        unreachable = scanner.takeUnreachable();
    }
    // A program that is closing does not read the tags of what it will not show.
    if (!OperationGuard::instance().stopRequested())
        m_fill.FillSongInfo(m_model, SongInfoFill::Form::Folder, stamps);
    showFolderCount();
    m_host.closeSplash();
    // The unreachable folders are reported after the splash has closed.
    showUnreachableReport(m_host.dialogs(), m_host.dialogParent(), unreachable);
}

QStringList LocalSongLibrary::addPaths(const QStringList &paths)
{
    QVector<SongRow> rows;
    QStringList unreachable;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        // The dialog hands a name that is not valid UTF-8 over with its bytes replaced: the
        // path leads nowhere. A typed name of no file holds no replacement and stays a row.
        if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path))
            unreachable << path;
        else
            rows.append(listRow(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), path));
    }
    appendRows(std::move(rows));
    return unreachable;
}

void LocalSongLibrary::removeStaleBeside(int firstRow)
{
    QSet<QString> folders;
    for (int row = firstRow; row < m_model.count(); ++row) {
        const QString path = m_model.cell(row, ListColumns::LDirTemp);
        // "D:/m/a.mp3" gives "D:/m/", and each folder enters the set once; a path without a slash
        // gives an empty folder, which is skipped.
        folders.insert(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
    for (const QString &folder : std::as_const(folders))
        if (!folder.isEmpty())
            SafeFile::removeStaleIn(folder);
}

void LocalSongLibrary::MNU_OPEN()
{
    // Recorded before adding, so only the new rows' folders are cleaned.
    const int first = m_model.count();
    const QStringList unreachable = addPaths(m_host.dialogs().openFileNames(
        m_host.dialogParent(), QStringLiteral("选择文件 - Quavermoor"), programFolder(), songFilters()));
    removeStaleBeside(first);
    m_fill.FillSongInfo(m_model, SongInfoFill::Form::Files);
    m_host.setCountText(filesCountText(m_model.count()));
    showUnreachableReport(m_host.dialogs(), m_host.dialogParent(), unreachable);
}

void LocalSongLibrary::SaveTheMusicList()
{
    if (m_model.count() == 0)
        return;
    const QString chosen = m_host.dialogs().saveFileName(
        m_host.dialogParent(), QStringLiteral("保存文件列表 - Quavermoor"), programFolder(), {kListFilter});
    if (chosen.isEmpty())
        return;
    const QString path = SongListFile::withExtension(chosen);
    QStringList leftOut;
    // leftOut collects the rows the file could not hold; they are reported only after a successful
    // save.
    if (!SongListFile::write(path, m_model, &leftOut)) {
        showError(m_host, QStringLiteral("无法保存歌曲列表文件：") + path);
        return;
    }
    if (!leftOut.isEmpty())
        showError(m_host, leftOutText(leftOut));
}

void LocalSongLibrary::OpenMusicList()
{
    const QString chosen = m_host.dialogs().openFileName(
        m_host.dialogParent(), QStringLiteral("打开文件列表 - Quavermoor"), programFolder(), {kListFilter});
    if (chosen.isEmpty())
        return;
    std::optional<QVector<SongListFile::Entry>> entries = SongListFile::read(chosen);
    // An empty optional means the file was unreadable or too large.
    if (!entries) {
        showError(m_host, QStringLiteral("无法打开歌曲列表文件：") + chosen);
        return;
    }
    const int first = m_model.count();
    appendEntries(std::move(*entries));
    m_host.showSplash(QStringLiteral("正在加载歌曲文件附加信息..."));
    // Lets the splash paint before the long information pass.
    m_host.letEventsRun();
    removeStaleBeside(first);
    m_fill.FillSongInfo(m_model, SongInfoFill::Form::ListFile);
    m_host.setCountText(filesCountText(m_model.count()));
    m_host.closeSplash();
}

void LocalSongLibrary::DelfileReal()
{
    const int row = RowSelection::currentRow(m_selection);
    if (row < 0 || row >= m_model.count())
        return;
    const QString path = m_model.cell(row, ListColumns::LDirTemp);
    if (!m_host.confirmDelete(QStringLiteral("此命令是物理删除歌曲并将无法恢复,您确认删除此歌曲吗？"),
                              m_model.cell(row, ListColumns::LDirAndFile)))
        return;
    // Success is judged by fileStays afterwards, not by the return value of remove.
    QFile::remove(path);
    if (fileStays(path)) {
        showError(m_host, QStringLiteral("删除出现错误!请检查你的磁盘连接或文件未被使用中。"));
        return;
    }
    // The row goes only once its file is gone.
    m_model.removeRowAt(row);
    showFolderCount();
}

void LocalSongLibrary::mnudel()
{
    const int row = RowSelection::currentRow(m_selection);
    // Without a current row, only the count is refreshed.
    if (row >= 0)
        m_model.removeRowAt(row);
    showFolderCount();
}

void LocalSongLibrary::mnuclear()
{
    m_model.clear();
    m_host.setCountText(QStringLiteral("当前没有添加本地歌曲。"));
}

void LocalSongLibrary::selopsite()
{
    RowSelection::invert(m_selection);
}

void LocalSongLibrary::SearchMusic()
{
    // A modal dialog working on the same model and selection.
    frmSearch dialog(m_model, m_selection, m_host.dialogParent());
    dialog.exec();
}
