/*
 * Decides for each transfer order whether its song already exists on the player, fits in the free
 * space, or does not fit, and shows the result in the bar and labels it was given.
 * MatchOrderToCapacity walks the rows once with one Pass, which carries the allocation unit, the
 * lyric settings and the folder name look-ups. Meanwhile m_pendingBytes sums the room claimed so
 * far. The ready rows are then summed again from their recorded sizes to update the used space and
 * the summary.
 */
#include "library/order/OrderCapacity.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"

#include <QFileInfo>
#include <QLabel>
#include <cmath>

using namespace ListColumns;

OrderCapacity::OrderCapacity(SongListModel &orders, OrderDisplays displays)
    : m_orders(orders), m_displays(std::move(displays))
{
}

OrderCapacity::Pass::Pass() : unit(ChosenPlayer::instance().allocationUnit())
{
    // The lyric settings are read only when lyrics travel.
    if (!Settings::read(Keys::LyricsTravel))
        return;
    lyricsBesideSong = Settings::read(Keys::LyricsBesideSong);
    if (Settings::read(Keys::LyricsFromFolder)) {
        lyricFolder = Settings::read(Keys::LyricsFolder);
        if (!lyricFolder.isEmpty() && !lyricFolder.endsWith(QLatin1Char('/')))
            lyricFolder += QLatin1Char('/');
    }
}

double OrderCapacity::spaceTaken(double bytes, qint64 unit)
{
    if (bytes <= 0 || unit <= 1)
        return bytes;
    // Rounded up to whole allocation units: 5000 bytes with a 4096-byte unit take 8192. A unit of
    // 0 or 1 leaves the size as it is.
    return std::ceil(bytes / double(unit)) * double(unit);
}

double OrderCapacity::lyricSpace(const QString &name, const QString &source, Pass &pass)
{
    if (pass.lyricFolder.isEmpty() && !pass.lyricsBesideSong)
        return 0;
    // Each lyric file found travels, as the run copies it; even an empty one takes a unit.
    QStringList folders;
    if (!pass.lyricFolder.isEmpty())
        folders << pass.lyricFolder;
    // Lyrics beside the song are looked up in the source's folder, which is the source path with
    // the name cut off its end.
    if (pass.lyricsBesideSong && source.endsWith(name))
        folders << source.left(source.size() - name.size());
    double room = 0;
    for (const QString &folder : std::as_const(folders)) {
        const QString found = pass.names.lyricOf(folder, name);
        const QFileInfo file(folder + found);
        if (!found.isEmpty() && file.isFile())
            room += spaceTaken(qMax<double>(double(file.size()), 1), pass.unit);
    }
    return room;
}

OrderState OrderCapacity::JudgeOrderRow(const QString &name, const QString &source, double sizeToCount,
                                        double sizeOri, Pass &pass)
{
    const ChosenPlayer &player = ChosenPlayer::instance();
    const double lyrics = lyricSpace(name, source, pass);
    // Only a song not already in the drive's root adds to the pending space, counting its current
    // size and its lyrics.
    if (!pass.names.contains(player.drive(), name))
        m_pendingBytes += spaceTaken(sizeToCount, pass.unit) + lyrics;
    QString dest;
    pass.rule.resolve(player.drive(), dest, &pass.names);
    if (pass.names.contains(dest, name))
        return OrderState::Exists;
    if (player.freeBytes() > m_pendingBytes)
        return OrderState::Ready;
    // The room is taken back, measured from the recorded size, so later, smaller songs are judged
    // against what is left.
    m_pendingBytes -= spaceTaken(sizeOri, pass.unit) + lyrics;
    return OrderState::NoFit;
}

void OrderCapacity::MatchOrderToCapacity()
{
    ChosenPlayer &player = ChosenPlayer::instance();
    // Used space starts from the disk's own figure; the ready songs are added to it after the
    // pass.
    player.setUsedBytes(player.totalBytes() - player.freeBytes());
    m_pendingBytes = 0;
    Pass pass;
    m_orders.beginBulkUpdate();
    for (int row = 0; row < m_orders.count(); ++row) {
        const double sizeOri = double(m_orders.number(row, OSizeOri));
        // A source that has gone counts with the size it had when it was added.
        const QFileInfo source(m_orders.cell(row, ODir));
        const double current = source.isFile() ? double(source.size()) : sizeOri;
        OrderStatus::set(m_orders, row,
                         JudgeOrderRow(m_orders.cell(row, ODirAndFile), m_orders.cell(row, ODir), current, sizeOri, pass));
    }
    m_orders.endBulkUpdate();
    int ready = 0;
    const double bytes = readyBytes(&ready);
    player.setUsedBytes(player.usedBytes() + bytes);
    ShowMatchRatio();
    showSummary(m_orders.count(), ready, bytes, DotEnding);
}

void OrderCapacity::ShowMatchRatio()
{
    const ChosenPlayer &player = ChosenPlayer::instance();
    QString percent = QStringLiteral("100%");
    double value = 100;
    // A disk that reports no size reads as full, as the other writers of the bar show it.
    if (player.totalBytes() != 0) {
        const double ratio = player.usedBytes() / player.totalBytes() * 100;
        // The bar takes the ratio rounded half to even, and the label shows two decimals. For
        // example, 3 of 8 GB gives 37.5, so the bar shows 38 and the label "37.50%".
        value = PlayerInfo::roundHalfEven(ratio);
        percent = QString::number(ratio, 'f', 2) + QLatin1Char('%');
    }
    if (m_displays.matchBar)
        m_displays.matchBar->setValue(value);
    if (m_displays.signReady)
        m_displays.signReady->setText(QStringLiteral("音乐文件与容量匹配(") + percent + QLatin1Char(')'));
}

void OrderCapacity::ShowOrderSummary(const QString &ending)
{
    int ready = 0;
    const double bytes = readyBytes(&ready);
    showSummary(m_orders.count(), ready, bytes, ending);
}

void OrderCapacity::showSummary(int rows, int ready, double bytes, const QString &ending)
{
    // Each display may be missing; a missing one is skipped.
    if (m_displays.filesToUp)
        m_displays.filesToUp->setText(QStringLiteral("共 ") + QString::number(rows) + QStringLiteral(" 个预备传输命令,")
                                      + QString::number(ready) + ending);
    if (m_displays.totalSize)
        m_displays.totalSize->setText(QStringLiteral("可传输歌曲总大小共 ") + FormatSize(bytes) + QStringLiteral("。"));
}

void OrderCapacity::showEmptySummary()
{
    showSummary(0, 0, 0, DotEnding);
}

double OrderCapacity::readyBytes(int *count) const
{
    double sum = 0;
    int ready = 0;
    for (int row = 0; row < m_orders.count(); ++row) {
        if (OrderStatus::of(m_orders, row) == OrderState::Ready) {
            ++ready;
            // Counted from the recorded size, not the file's current one.
            sum += double(m_orders.number(row, OSizeOri));
        }
    }
    if (count)
        *count = ready;
    return sum;
}
