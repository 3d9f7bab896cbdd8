#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class OrderCapacity;
class OrderList;
class SongListModel;

// What the run needs from the rest of the window.
struct TransferHooks
{
    std::function<bool()> playerChosen;
    std::function<void(const QString &root)> showDiskInfo;
    std::function<void()> clearPlayerList;
    std::function<void(const QString &root)> reloadPlayerSongs;
    // Songs that could not be copied, one "name: reason" each.
    std::function<void(const QStringList &failures)> reportFailures;
};

// Carries out the order list: copies every ready song (and its lyric file) to the player
// under the progress window Form6, then empties the list and lists the player again.
class TransferRun
{
public:
    TransferRun(SongListModel &orders, OrderList &list, OrderCapacity &capacity, TransferHooks hooks);

    // The run; nothing without a player or commands, and refused while another operation
    // runs. Quitting stops it after the song being copied, without listing the player again.
    void gotheorder();

    // Copies the lyric file of Musicname from FromDir to ToDir when there is one; both get a
    // closing "/". Failures are ignored: a song travels without its lyric then.
    static void JudgeCopyLRC(QString &FromDir, QString &ToDir, const QString &Musicname);

    static inline const QString Done = QStringLiteral("√");
    static inline const QString NotRun = QStringLiteral("未执行");
    static inline const QString Failed = QStringLiteral("失败");

private:
    void copyLyrics(QString &lyricFolder, const QString &source, const QString &name);

    SongListModel &m_orders;
    OrderList &m_list;
    OrderCapacity &m_capacity;
    TransferHooks m_hooks;
};
