#pragma once
#include "device/PlayerInfo.h"
#include "library/FileCopy.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

class OrderCapacity;
class OrderList;
class SongListModel;

// What the run needs from the rest of the window.
struct TransferHooks
{
    // The main window, which the progress window stays above.
    QWidget *window = nullptr;
    std::function<bool()> playerChosen;
    // The player's figures as they are now. Asks the disk, so it runs aside from the window
    // (after a commit, on the flush's thread).
    std::function<PlayerInfo::DiskFigures(const QString &root)> readDiskInfo;
    // Shows figures readDiskInfo gave, on the window's thread.
    std::function<void(const QString &root, const PlayerInfo::DiskFigures &figures)> showDiskInfo;
    std::function<void()> clearPlayerList;
    std::function<void(const QString &root)> reloadPlayerSongs;
    // Songs that could not be copied, one "name: reason" each.
    std::function<void(const QStringList &failures)> reportFailures;
};

// Carries out the order list: copies every ready song (and its lyric file) to the player
// under the progress window Form6, then empties the list and lists the player again. Each song
// is flushed while the next one is written; its row says "√" only once it is on the disk. The
// player is checked to be the chosen file system before every song: when it is gone the run
// stops and nothing is written elsewhere. Whatever asks the player (its figures, its folders,
// whether it is still mounted) runs aside from the window, which keeps answering while the disk
// or its fuse daemon is busy flushing.
//
// The run has no event loop of its own: it goes from step to step (a song made ready, written,
// its lyrics written, handed to the flush) as each step's work ends, from the window's own loop,
// holding the operation guard until it has ended.
class TransferRun : public QObject
{
    Q_OBJECT
public:
    TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks);
    ~TransferRun() override;

    // Starts the run; nothing without a player or commands, and refused while another operation
    // runs. Quitting stops it after the song being copied, without listing the player again.
    void gotheorder();
    bool isRunning() const { return bool(m_session); }

    // What became of a row, in its column OYesOrNo: the text, and the mark as its figure.
    enum class Mark { None, Done, NotRun, Failed };
    static inline const QString Done = QStringLiteral("√");
    static inline const QString NotRun = QStringLiteral("未执行");
    static inline const QString Failed = QStringLiteral("失败");
    static void mark(SongListModel &orders, int row, Mark mark);

signals:
    // The run has ended: the list is emptied, the player listed again, the guard let go.
    void ended();

private:
    struct Session;

    // The steps of a run, each started when the one before has ended.
    void nextCommand();
    void makeReady(int row);
    void ready(int row);
    void showBar();
    void written(int row, const FileCopy::Result &result);
    // A song that failed before its commit, once the songs before it are marked.
    void failed(int row, const FileCopy::Result &result);
    void finishRun();
    void endRun();
    // A song's row and the disk figures, once it is in place or has failed.
    void finished(int row, const QString &name, const FileCopy::Result &result);

    SongListModel &m_orders;
    OrderList &m_list;
    OrderCapacity &m_capacity;
    TransferHooks m_hooks;
    std::unique_ptr<Session> m_session;
};
