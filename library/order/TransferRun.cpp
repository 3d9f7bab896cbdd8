#include "library/order/TransferRun.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/SettingsKeys.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"
#include "library/CopyWithProgress.h"
#include "library/FolderNames.h"
#include "library/Form6.h"
#include "library/RunAside.h"
#include "library/order/CaseClash.h"
#include "library/order/FlushBatch.h"
#include "library/order/OrderCapacity.h"
#include "library/order/OrderList.h"
#include "library/order/TargetDirRule.h"
#include "core/LyricName.h"
#include "platform/WriteBehind.h"

#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QLabel>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <mutex>

using namespace ListColumns;

namespace {

// How often the bar looks at what has reached the disk while a song is written.
constexpr int BarStepMs = 20;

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

// The run's own view of the player's names: one run at a time makes songs ready, in order.
struct RunNames
{
    FolderNames names;
    CaseClash clashes;
};

// A song made ready to be written: its target folder looked up by the rule (which may make
// "Music" on the player), its source opened and its temporary file made.
struct ReadySong
{
    QString target;
    std::shared_ptr<FileCopy> song;
    CaseClash::Clash clash; // when not empty the song may not go, and song is null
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

// The lyric file of Musicname in FromDir, written beside the song in ToDir (not yet flushed);
// null when there is none or it could not be written: a song travels without its lyric then.
std::shared_ptr<FileCopy> writeLyric(QString FromDir, QString ToDir, const QString &Musicname, const PlayerRoot &disk)
{
    addClosingSlash(FromDir);
    addClosingSlash(ToDir);
    FolderNames names;
    const QString found = names.lyricOf(FromDir, Musicname);
    if (found.isEmpty() || !QFileInfo(FromDir + found).isFile())
        return nullptr;
    // On a disk that tells letter case apart, an older lyric of another case is replaced.
    QString targetName = names.lyricOf(ToDir, Musicname);
    if (targetName.isEmpty() || QFileInfo(ToDir + targetName).isDir())
        targetName = LyricName::of(Musicname);
    auto copy = std::make_shared<FileCopy>(FromDir + found, ToDir + targetName);
    copy->requireDisk(disk);
    return copy->write().ok ? copy : nullptr;
}

// Where a song's lyric files come from, by the lyric settings as they are now.
struct LyricRule
{
    bool travel = Settings::read(Keys::LyricsTravel);
    bool songFolder = Settings::read(Keys::LyricsBesideSong);
    bool lyricFolder = Settings::read(Keys::LyricsFromFolder);
};

QList<std::shared_ptr<FileCopy>> writeLyrics(const LyricRule &rule, const QString &lyricFolder, const QString &source,
                                             const QString &name, const QString &target, const PlayerRoot &disk)
{
    QList<std::shared_ptr<FileCopy>> copies;
    // An empty lyric folder names no folder, not the root of the computer.
    if (rule.lyricFolder && !lyricFolder.isEmpty())
        if (auto copy = writeLyric(lyricFolder, target, name, disk))
            copies << copy;
    if (rule.songFolder)
        if (auto copy = writeLyric(source.left(source.size() - name.size()), target, name, disk))
            copies << copy;
    return copies;
}

// The figures the last look-up found, taken by the window when a song is finished.
struct Figures
{
    std::mutex mutex;
    PlayerInfo::DiskFigures read;
};

} // namespace

struct TransferRun::Session
{
    std::unique_ptr<OperationGuard::Hold> hold;
    QString lyricFolder;
    int n = 0;
    int row = -1; // the command under way or last done
    QStringList failures;
    PlayerRoot disk;
    QString drive;
    bool gone = false;
    std::shared_ptr<Figures> figures = std::make_shared<Figures>();
    std::function<void()> readFigures;
    std::shared_ptr<RunNames> names = std::make_shared<RunNames>();
    // Where each song handed to the flush goes, so a song that fails there gives its name back.
    QHash<int, QString> targets;
    // The songs' data follows them to the disk; the bar shows what has reached it.
    std::shared_ptr<WriteBehind> behind = std::make_shared<WriteBehind>();
    std::unique_ptr<FlushBatch> flush;
    // The next ready song, made ready aside while the one before is written.
    int preparedRow = -1;
    QFuture<ReadySong> prepared;
    ReadySong current;
    qint64 currentSize = 0;
    LyricRule currentLyrics; // read while the song is written
    QTimer bar;
};

TransferRun::TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks)
    : m_orders(orders), m_list(list), m_capacity(capacity), m_hooks(std::move(hooks))
{
}

TransferRun::~TransferRun() = default;

void TransferRun::gotheorder()
{
    if (m_orders.count() == 0 || !m_hooks.playerChosen || !m_hooks.playerChosen())
        return;
    if (!OperationGuard::instance().mayStart() || m_session)
        return;
    SharedState &state = SharedState::instance();
    // The run addresses rows by position while events run between its steps.
    m_list.setLocked(true);
    Form6::showWindow(m_hooks.window);
    state.CancelSync = false;
    m_session = std::make_unique<Session>();
    Session &s = *m_session;
    s.hold = std::make_unique<OperationGuard::Hold>([&state] { state.CancelSync = true; });
    s.lyricFolder = Settings::read(Keys::LyricsFolder);
    s.n = m_orders.count();
    ChosenPlayer &player = ChosenPlayer::instance();
    s.disk = player.identity();
    s.drive = player.drive();
    s.readFigures = [read = m_hooks.readDiskInfo, drive = s.drive, figures = s.figures] {
        if (!read)
            return;
        PlayerInfo::DiskFigures now = read(drive);
        const std::lock_guard<std::mutex> lock(figures->mutex);
        figures->read = std::move(now);
    };
    s.flush = std::make_unique<FlushBatch>(
        [this](int row, const QString &name, const FileCopy::Result &result) { finished(row, name, result); },
        s.readFigures);
    s.bar.setInterval(BarStepMs);
    connect(&s.bar, &QTimer::timeout, this, [this] { showBar(); });
    nextCommand();
}

void TransferRun::nextCommand()
{
    Session &s = *m_session;
    const SharedState &state = SharedState::instance();
    for (;;) {
        const int i = s.row + 1;
        if (state.CancelSync || s.gone || i >= s.n || i >= m_orders.count()) {
            finishRun();
            return;
        }
        const QString countText = QStringLiteral("执行命令 ") + QString::number(i + 1) + QStringLiteral(" 之 ")
                                  + QString::number(m_orders.count());
        if (OrderStatus::of(m_orders, i) == OrderState::Ready) {
            s.row = i;
            // The bar starts the song with its name: the one before stays no longer on it.
            if (Form6 *window = Form6::current()) {
                window->setFileText(QStringLiteral("正在同步歌曲文件 ") + m_orders.cell(i, ODirAndFile)
                                    + QStringLiteral(" ..."));
                ShowCopyProgress(window->PBar(), window->PBar(), 0, 1);
            }
            setCountText(countText);
            makeReady(i);
            return;
        }
        // The rows are marked in their order.
        if (!s.flush->isIdle()) {
            s.flush->whenFinished([this] { nextCommand(); });
            return;
        }
        s.row = i;
        setCountText(countText);
        mark(m_orders, i, Mark::NotRun);
    }
}

void TransferRun::makeReady(int row)
{
    Session &s = *m_session;
    const auto then = [this, row](ReadySong song) {
        m_session->current = std::move(song);
        ready(row);
    };
    if (s.preparedRow == row) {
        s.preparedRow = -1;
        // Made ready while the song before was written: the next write starts without another
        // turn of the event loop.
        if (s.prepared.isFinished())
            then(s.prepared.takeResult());
        else
            whenDone(this, s.prepared, then);
        return;
    }
    // The rule makes a folder only on the player itself, and the copy checks its folder is the
    // player's before it makes anything: nothing lands on the computer's disk.
    runAsideThen(this,
                 [rule = TargetDirRule::read(), drive = s.drive, source = m_orders.cell(row, ODir),
                  name = m_orders.cell(row, ODirAndFile), disk = s.disk, behind = s.behind, names = s.names] {
                     return readySong(rule, drive, source, name, disk, behind, false, *names);
                 },
                 then);
}

void TransferRun::ready(int row)
{
    Session &s = *m_session;
    const ReadySong &song = s.current;
    // The song it clashed with, made ready while this one was, did not arrive after all.
    if (!song.clash.isEmpty() && !s.names->clashes.stands(song.target, song.clash)) {
        makeReady(row);
        return;
    }
    // The next ready song is made ready aside while this one is written: each look-up and the
    // new file wait their turn behind the writing (through fuse, in its daemon's queue), and the
    // disk would idle between songs. The rule is read here, as for every song; a song made
    // ready and not written leaves no file.
    for (int next = row + 1; next < s.n && next < m_orders.count(); ++next) {
        if (OrderStatus::of(m_orders, next) != OrderState::Ready)
            continue;
        s.preparedRow = next;
        s.prepared = runOnPool([rule = TargetDirRule::read(), drive = s.drive, source = m_orders.cell(next, ODir),
                                        name = m_orders.cell(next, ODirAndFile), disk = s.disk, behind = s.behind,
                                        names = s.names] {
            return readySong(rule, drive, source, name, disk, behind, true, *names);
        });
        break;
    }
    if (!song.clash.isEmpty()) {
        FileCopy::Result refused;
        refused.message = CaseClash::reason(song.clash);
        failed(row, refused);
        return;
    }
    s.targets.insert(row, song.target);
    s.bar.start();
    runAsideThen(this, [copy = song.song] { return copy->write(); },
                 [this, row](const FileCopy::Result &result) { written(row, result); });
    // Read while the song is written, not between it and the next.
    s.currentSize = QFileInfo(m_orders.cell(row, ODir)).size();
    s.currentLyrics = LyricRule();
}

void TransferRun::showBar()
{
    Session &s = *m_session;
    if (!s.current.song)
        return;
    ProgressBar *bar = Form6::current() ? Form6::current()->PBar() : nullptr;
    ShowCopyProgress(bar, bar, s.current.song->onDisk(), s.currentSize);
}

void TransferRun::written(int row, const FileCopy::Result &result)
{
    Session &s = *m_session;
    s.bar.stop();
    const QString name = m_orders.cell(row, ODirAndFile);
    if (!result.ok) {
        s.names->clashes.release(s.current.target, name);
        s.current = ReadySong();
        failed(row, result);
        return;
    }
    showBar();
    const std::shared_ptr<FileCopy> song = std::exchange(s.current, ReadySong()).song;
    const LyricRule rule = s.currentLyrics;
    if (!rule.travel) {
        s.flush->add(row, name, song, {});
        nextCommand();
        return;
    }
    // Looked up and written aside: both reach the player.
    runAsideThen(this,
                 [rule, lyricFolder = s.lyricFolder, source = m_orders.cell(row, ODir), name,
                  target = s.targets.value(row), disk = s.disk] {
                     return writeLyrics(rule, lyricFolder, source, name, target, disk);
                 },
                 [this, row, name, song](const QList<std::shared_ptr<FileCopy>> &lyrics) {
                     m_session->flush->add(row, name, song, lyrics);
                     nextCommand();
                 });
}

void TransferRun::failed(int row, const FileCopy::Result &result)
{
    Session &s = *m_session;
    // The rows are marked in their order.
    if (!s.flush->isIdle()) {
        s.flush->whenFinished([this, row, result] { failed(row, result); });
        return;
    }
    const QString name = m_orders.cell(row, ODirAndFile);
    const auto markRow = [this, row, name, result] {
        finished(row, name, result);
        nextCommand();
    };
    // The figures are looked up now, aside; a player gone is not asked.
    if (!s.gone && result.error != ENODEV)
        runAsideThen(this, s.readFigures, markRow);
    else
        markRow();
}

void TransferRun::finished(int row, const QString &name, const FileCopy::Result &result)
{
    // A song's row and disk figures change only once its flush and rename are done; a copy
    // finds a player gone by itself (ENODEV).
    Session &s = *m_session;
    s.gone = s.gone || result.error == ENODEV;
    if (!result.ok) {
        s.failures << name + QStringLiteral(": ") + result.message;
        s.names->clashes.release(s.targets.value(row), name);
    }
    if (row < m_orders.count())
        mark(m_orders, row, result.ok ? Mark::Done : Mark::Failed);
    if (!s.gone && m_hooks.showDiskInfo) {
        PlayerInfo::DiskFigures shown;
        {
            const std::lock_guard<std::mutex> lock(s.figures->mutex);
            shown = s.figures->read;
        }
        m_hooks.showDiskInfo(s.drive, shown);
    }
}

void TransferRun::finishRun()
{
    Session &s = *m_session;
    // A song made ready for a run that stopped before it is dropped, its temporary file with it.
    if (s.preparedRow >= 0) {
        s.preparedRow = -1;
        whenDone(this, s.prepared, [this](ReadySong dropped) {
            runAsideThen(this, [dropped = std::move(dropped)]() mutable { dropped = ReadySong(); },
                         [this] { finishRun(); });
        });
        return;
    }
    if (!s.flush->isIdle()) {
        s.flush->whenFinished([this] { finishRun(); });
        return;
    }
    endRun();
}

void TransferRun::endRun()
{
    Session &s = *m_session;
    OperationGuard &guard = OperationGuard::instance();
    ChosenPlayer &player = ChosenPlayer::instance();
    m_list.ClearOrderList();
    SharedState::instance().CancelSync = false;
    if (m_hooks.clearPlayerList)
        m_hooks.clearPlayerList();
    if (Form6 *window = Form6::current())
        window->setFileText(QStringLiteral("刷新播放器上文件详细信息 ..."));
    setCountText(QString());
    // A player that is gone would be listed from the bare folder left on the computer's disk;
    // a program that is closing does not walk the player again.
    if (m_hooks.reloadPlayerSongs && !s.gone && !guard.stopRequested())
        m_hooks.reloadPlayerSongs(player.drive());
    // A disk without a size shows full, and the projected use stays as it was.
    if (player.totalBytes() != 0)
        player.setUsedBytes(player.totalBytes() - player.freeBytes());
    m_capacity.ShowMatchRatio();
    Form6::unload();
    m_list.setLocked(false);
    if (!s.failures.isEmpty() && m_hooks.reportFailures && !guard.stopRequested())
        m_hooks.reportFailures(s.failures);
    // The step that called here may be one of the session's own: it is let go on the next turn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_session.reset();
            emit ended();
        },
        Qt::QueuedConnection);
}

void TransferRun::mark(SongListModel &orders, int row, Mark mark)
{
    const QString text = mark == Mark::Done ? Done : mark == Mark::NotRun ? NotRun : mark == Mark::Failed ? Failed : QString();
    orders.setCell(row, OYesOrNo, text, qint64(mark));
}
