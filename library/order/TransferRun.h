#pragma once
#include "device/PlayerInfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FileCopy;
class PlayerRoot;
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
class TransferRun
{
public:
    TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks);

    // The run; nothing without a player or commands, and refused while another operation
    // runs. Quitting stops it after the song being copied, without listing the player again.
    void gotheorder();

    // What became of a row, in its column OYesOrNo: the text, and the mark as its figure.
    enum class Mark { None, Done, NotRun, Failed };
    static inline const QString Done = QStringLiteral("√");
    static inline const QString NotRun = QStringLiteral("未执行");
    static inline const QString Failed = QStringLiteral("失败");
    static void mark(SongListModel &orders, int row, Mark mark);

private:
    // The lyric files of a song, written but not yet flushed.
    QList<std::shared_ptr<FileCopy>> copyLyrics(QString &lyricFolder, const QString &source, const QString &name,
                                                QString target, const PlayerRoot &disk);
    static std::shared_ptr<FileCopy> writeLyric(QString &FromDir, QString &ToDir, const QString &Musicname,
                                                const PlayerRoot &disk);

    SongListModel &m_orders;
    OrderList &m_list;
    OrderCapacity &m_capacity;
    TransferHooks m_hooks;
};
