#include "library/order/TransferRun.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/SettingsKeys.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"
#include "library/CopyWithProgress.h"
#include "library/order/CaseClash.h"
#include "library/order/FlushBatch.h"
#include "library/FolderNames.h"
#include "library/Form6.h"
#include "library/order/OrderCapacity.h"
#include "library/order/OrderList.h"
#include "library/order/TargetDirRule.h"
#include "library/RunAside.h"
#include "platform/WriteBehind.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

using namespace ListColumns;

namespace {

void setCountText(const QString &text)
{
    if (Form6 *window = Form6::current()) {
        window->lblNumOfOrder()->setText(text);
        window->lblNumOfOrder()->adjustSize();
    }
}

void runEvents()
{
    QCoreApplication::processEvents();
}

void addClosingSlash(QString &folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}

// A song made ready to be written: its target folder looked up by the rule (which may make
// "Music" on the player), its source opened and its temporary file made.
struct ReadySong
{
    QString target;
    std::shared_ptr<FileCopy> song;
    CaseClash::Clash clash; // when not empty the song may not go, and song is null
};

// The run's own view of the player's names: one run at a time makes songs ready, in order.
struct RunNames
{
    FolderNames names;
    CaseClash clashes;
};

ReadySong readySong(const TargetDirRule &rule, const QString &drive, const QString &source, const QString &name,
                    const PlayerRoot &disk, const std::shared_ptr<WriteBehind> &behind, bool prepare,
                    RunNames &runNames)
{
    ReadySong ready;
    rule.resolve(drive, ready.target);
    ready.clash = runNames.clashes.claim(ready.target, name, source, runNames.names.ignoresCase(ready.target),
                                         runNames.names);
    if (!ready.clash.isEmpty())
        return ready;
    ready.song = std::make_shared<FileCopy>(source, ready.target + name);
    ready.song->requireDisk(disk);
    ready.song->followBy(behind);
    if (prepare)
        ready.song->prepare();
    return ready;
}
} // namespace

TransferRun::TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks)
    : m_orders(orders), m_list(list), m_capacity(capacity), m_hooks(std::move(hooks))
{
}

void TransferRun::gotheorder()
{
    if (m_orders.count() == 0 || !m_hooks.playerChosen || !m_hooks.playerChosen())
        return;
    OperationGuard &guard = OperationGuard::instance();
    if (!guard.mayStart())
        return;
    SharedState &state = SharedState::instance();
    // The run addresses rows by position while events run during copies.
    m_list.setLocked(true);
    Form6::showWindow(m_hooks.window);
    state.CancelSync = false;
    OperationGuard::Hold hold([&state] { state.CancelSync = true; });
    QString lyricFolder = Settings::read(Keys::LyricsFolder);
    const int n = m_orders.count();
    QStringList failures;

    ChosenPlayer &player = ChosenPlayer::instance();
    const PlayerRoot disk = player.identity();
    const QString drive = player.drive();
    bool gone = false;
    // The figures the last look-up found, taken by the window when a song is finished.
    struct Figures
    {
        std::mutex mutex;
        PlayerInfo::DiskFigures read;
    };
    const auto figures = std::make_shared<Figures>();
    // Where each song handed to the flush goes, so a song that fails there gives its name back.
    const auto runNames = std::make_shared<RunNames>();
    QHash<int, QString> targets;
    const auto readFigures = [read = m_hooks.readDiskInfo, drive, figures] {
        if (!read)
            return;
        PlayerInfo::DiskFigures now = read(drive);
        const std::lock_guard<std::mutex> lock(figures->mutex);
        figures->read = std::move(now);
    };
    // A song's row and disk figures change only once its flush and rename are done; a copy
    // finds a player gone by itself (ENODEV).
    auto finished = [&, this](int row, const QString &name, const FileCopy::Result &result) {
        gone = gone || result.error == ENODEV;
        if (!result.ok) {
            failures << name + QStringLiteral(": ") + result.message;
            runNames->clashes.release(targets.value(row), name);
        }
        if (row < m_orders.count())
            mark(m_orders, row, result.ok ? Mark::Done : Mark::Failed);
        if (!gone && m_hooks.showDiskInfo) {
            PlayerInfo::DiskFigures shown;
            {
                const std::lock_guard<std::mutex> lock(figures->mutex);
                shown = figures->read;
            }
            m_hooks.showDiskInfo(drive, shown);
        }
    };
    // A song that failed before its commit: the figures are looked up now, aside.
    auto failedWrite = [&](int row, const QString &name, const FileCopy::Result &result) {
        if (!gone && result.error != ENODEV)
            runAside(readFigures, runEvents);
        finished(row, name, result);
    };

    FlushBatch flush(finished, readFigures);
    // The songs' data follows them to the disk; the bar shows what has reached it.
    const auto behind = std::make_shared<WriteBehind>();

    // The next ready song is made ready on a thread of its own while the one before is written:
    // each look-up and the new file wait their turn behind the writing (through fuse, in its
    // daemon's queue), and the disk would idle between songs. The rule is read here, as for
    // every song; a song made ready and not written leaves no file.
    const auto nextReadyRow = [&](int after) {
        for (int j = after + 1; j < n && j < m_orders.count(); ++j)
            if (OrderStatus::of(m_orders, j) == OrderState::Ready)
                return j;
        return -1;
    };
    int preparedRow = -1;
    std::future<ReadySong> prepared;
    const auto takePrepared = [&] {
        preparedRow = -1;
        while (prepared.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            runEvents();
        return prepared.get();
    };

    for (int i = 0; i < n && i < m_orders.count(); ++i) {
        if (state.CancelSync || gone)
            break;
        const QString name = m_orders.cell(i, ODirAndFile);
        const QString countText = QStringLiteral("执行命令 ") + QString::number(i + 1) + QStringLiteral(" 之 ")
                                  + QString::number(m_orders.count());
        if (OrderStatus::of(m_orders, i) != OrderState::Ready) {
            flush.finishAll(); // the rows are marked in their order
            setCountText(countText);
            mark(m_orders, i, Mark::NotRun);
            continue;
        }
        if (Form6 *window = Form6::current())
            window->setFileText(QStringLiteral("正在同步歌曲文件 ") + name + QStringLiteral(" ..."));
        setCountText(countText);
        // The rule makes a folder only on the player itself, and the copy checks its folder
        // is the player's before it makes anything: nothing lands on the computer's disk.
        const QString source = m_orders.cell(i, ODir);
        const auto readyHere = [&] {
            return runAside([rule = TargetDirRule::read(), &drive, &source, &name, &disk, &behind, runNames] {
                return readySong(rule, drive, source, name, disk, behind, false, *runNames);
            }, runEvents);
        };
        ReadySong ready = preparedRow == i ? takePrepared() : readyHere();
        // The song it clashed with, made ready while this one was, did not arrive after all.
        if (!ready.clash.isEmpty() && !runNames->clashes.stands(ready.target, ready.clash))
            ready = readyHere();
        if (const int next = nextReadyRow(i); next >= 0) {
            preparedRow = next;
            prepared = std::async(std::launch::async,
                                  [rule = TargetDirRule::read(), drive, source = m_orders.cell(next, ODir),
                                   name = m_orders.cell(next, ODirAndFile), disk, behind, runNames] {
                                      return readySong(rule, drive, source, name, disk, behind, true, *runNames);
                                  });
        }
        if (!ready.clash.isEmpty()) {
            flush.finishAll(); // the rows are marked in their order
            FileCopy::Result refused;
            refused.message = CaseClash::reason(ready.clash);
            failedWrite(i, name, refused);
            continue;
        }
        const QString &target = ready.target;
        const std::shared_ptr<FileCopy> &song = ready.song;
        const FileCopy::Result written = WriteShown(*song);
        targets.insert(i, target);
        if (!written.ok) {
            runNames->clashes.release(target, name);
            flush.finishAll(); // the rows are marked in their order
            failedWrite(i, name, written);
            continue;
        }
        flush.add(i, name, song, copyLyrics(lyricFolder, source, name, target, disk));
    }
    // A song made ready for a run that stopped before it is dropped, its temporary file with it.
    if (preparedRow >= 0)
        takePrepared();
    flush.finishAll();

    m_list.ClearOrderList();
    state.CancelSync = false;
    if (m_hooks.clearPlayerList)
        m_hooks.clearPlayerList();
    if (Form6 *window = Form6::current())
        window->setFileText(QStringLiteral("刷新播放器上文件详细信息 ..."));
    setCountText(QString());
    // A player that is gone would be listed from the bare folder left on the computer's disk;
    // a program that is closing does not walk the player again.
    if (m_hooks.reloadPlayerSongs && !gone && !guard.stopRequested())
        m_hooks.reloadPlayerSongs(player.drive());
    // A disk without a size shows full, and the projected use stays as it was.
    if (player.totalBytes() != 0)
        player.setUsedBytes(player.totalBytes() - player.freeBytes());
    m_capacity.ShowMatchRatio();
    Form6::unload();
    m_list.setLocked(false);
    if (!failures.isEmpty() && m_hooks.reportFailures && !guard.stopRequested())
        m_hooks.reportFailures(failures);
}

void TransferRun::mark(SongListModel &orders, int row, Mark mark)
{
    const QString text = mark == Mark::Done ? Done : mark == Mark::NotRun ? NotRun : mark == Mark::Failed ? Failed : QString();
    orders.setCell(row, OYesOrNo, text, qint64(mark));
}

QList<std::shared_ptr<FileCopy>> TransferRun::copyLyrics(QString &lyricFolder, const QString &source,
                                                         const QString &name, QString target, const PlayerRoot &disk)
{
    QList<std::shared_ptr<FileCopy>> copies;
    if (!Settings::read(Keys::LyricsTravel))
        return copies;
    const bool songFolder = Settings::read(Keys::LyricsBesideSong);
    const bool lyricFolderSet = Settings::read(Keys::LyricsFromFolder);
    // Looked up and written aside: both reach the player.
    return runAside(
        [&] {
            // An empty lyric folder names no folder, not the root of the computer.
            if (lyricFolderSet && !lyricFolder.isEmpty())
                if (auto copy = writeLyric(lyricFolder, target, name, disk))
                    copies << copy;
            if (songFolder) {
                QString folder = source.left(source.size() - name.size());
                if (auto copy = writeLyric(folder, target, name, disk))
                    copies << copy;
            }
            return copies;
        },
        runEvents);
}

std::shared_ptr<FileCopy> TransferRun::writeLyric(QString &FromDir, QString &ToDir, const QString &Musicname,
                                                  const PlayerRoot &disk)
{
    addClosingSlash(FromDir);
    addClosingSlash(ToDir);
    const QString lyric = StripExtension(Musicname) + QStringLiteral(".lrc");
    FolderNames names;
    const QString found = names.find(FromDir, lyric);
    if (found.isEmpty() || !QFileInfo(FromDir + found).isFile())
        return nullptr;
    // On a disk that tells letter case apart, an older lyric of another case is replaced.
    QString targetName = names.find(ToDir, lyric);
    if (targetName.isEmpty() || QFileInfo(ToDir + targetName).isDir())
        targetName = lyric;
    auto copy = std::make_shared<FileCopy>(FromDir + found, ToDir + targetName);
    copy->requireDisk(disk);
    return copy->write().ok ? copy : nullptr;
}
