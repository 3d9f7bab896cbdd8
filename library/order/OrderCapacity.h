#pragma once
#include "core/OrderState.h"
#include "library/FolderNames.h"
#include "library/order/TargetDirRule.h"

#include <QPointer>
#include <QString>

class QLabel;
class ProgressBar;
class SongListModel;

// The controls that show the order list's match: the bar PBarToUp with Lbl_SignReady, and
// LblFiletoUp and LblTotalSize of the order page. Any may be missing.
struct OrderDisplays
{
    QPointer<ProgressBar> matchBar;
    QPointer<QLabel> signReady;
    QPointer<QLabel> filesToUp;
    QPointer<QLabel> totalSize;
};

// Judges pending transfer commands against the player's free space, greedily in list order,
// and shows the projected use of the player.
class OrderCapacity
{
public:
    // What one pass of judgements reads once: the destination and lyric settings, the
    // player's allocation unit and folder listings.
    struct Pass
    {
        Pass();
        TargetDirRule rule = TargetDirRule::read();
        FolderNames names;
        qint64 unit = 1;
        // The folders whose lyric files travel with the songs; none when lyrics stay behind.
        QString lyricFolder;
        bool lyricsBesideSong = false;
    };

    OrderCapacity(SongListModel &orders, OrderDisplays displays);

    // The state of a song named name (its file at source) in its destination folder, resolved
    // afresh; counts the room sizeToCount takes on the player, with its lyric files, against the
    // free space and takes the room of sizeOri back out when it does not fit.
    OrderState JudgeOrderRow(const QString &name, const QString &source, double sizeToCount, double sizeOri,
                             Pass &pass);
    // The room a file of bytes takes on a disk whose files take whole units of unit bytes.
    static double spaceTaken(double bytes, qint64 unit);
    // Judges every row again and refreshes the projected use, the bar and the labels.
    void MatchOrderToCapacity();
    void ShowMatchRatio();
    // Counts the rows; ending is " 个文件可传输." or " 个文件可传输。".
    void ShowOrderSummary(const QString &ending);
    void showSummary(int rows, int ready, double readyBytes, const QString &ending);
    // The labels of an empty list.
    void showEmptySummary();

    // The sizes of the rows marked ready, and their count.
    double readyBytes(int *count = nullptr) const;

    // The bytes the judgements since the last match or clear have counted against the free space.
    double pendingBytes() const { return m_pendingBytes; }
    void clearPendingBytes() { m_pendingBytes = 0; }

    static inline const QString DotEnding = QStringLiteral(" 个文件可传输.");
    static inline const QString FullStopEnding = QStringLiteral(" 个文件可传输。");

private:
    // The room the lyric files that travel with the song take.
    static double lyricSpace(const QString &name, const QString &source, Pass &pass);

    SongListModel &m_orders;
    OrderDisplays m_displays;
    double m_pendingBytes = 0;
};
