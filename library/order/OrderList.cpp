/*
 * Maintains the order list model. add builds rows from the chosen local rows, skips songs already
 * listed by their ODirAndFile path, judges each one against one shared Pass, and appends them all
 * at once. addSelected and addAll add the ready bytes to the chosen player's projected use and
 * refresh the bar and labels. delsel rematches the remaining list, and Clearall subtracts the
 * ready bytes before emptying. Every editing entry returns at once while a transfer run holds
 * m_locked.
 */
#include "library/order/OrderList.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "core/SongRow.h"
#include "device/ChosenPlayer.h"
#include "library/order/OrderCapacity.h"

#include <QSet>
#include <algorithm>
#include <numeric>

using namespace ListColumns;

OrderList::OrderList(SongListModel &orders, OrderCapacity &capacity) : m_orders(orders), m_capacity(capacity) {}

double OrderList::add(const SongListModel &local, const QVector<int> &rows, int *added)
{
    // Seeded with every listed path and extended as rows are taken, so a song that appears twice
    // among rows is added only once.
    QSet<QString> listed;
    for (int row = 0; row < m_orders.count(); ++row)
        listed.insert(m_orders.cell(row, ODirAndFile));
    // One pass for the whole add: the settings and folder listings are read once, and each
    // judgement runs in row order against the same pass.
    OrderCapacity::Pass pass;
    QVector<SongRow> newRows;
    double readyBytes = 0;
    for (int row : rows) {
        const QString name = local.cell(row, LDirAndFile);
        if (listed.contains(name))
            continue;
        listed.insert(name);
        const QString title = local.cell(row, LMusicName);
        QString artist = local.cell(row, LArtist);
        if (artist.isEmpty())
            artist = QStringLiteral("未知艺术家");
        const qint64 bytes = local.number(row, LSizeOri);
        const double size = double(bytes);
        // The raw byte count is given both as the room to count and as the room to take back.
        const OrderState status = m_capacity.JudgeOrderRow(name, local.cell(row, LDirTemp), size, size, pass);
        if (status == OrderState::Ready)
            readyBytes += size;
        SongRow cells(OrderCount);
        cells[ODirAndFile] = name;
        // A missing title leaves the detail empty. For example, an empty artist with the title X
        // reads "未知艺术家 - X".
        cells[OMusicDetail] = title.isEmpty() ? QString() : artist + QStringLiteral(" - ") + title;
        OrderStatus::set(cells, status);
        cells[ODir] = local.cell(row, LDirTemp);
        cells.set(OSize, local.cell(row, LSize), local.number(row, LSize));
        cells.set(OSizeOri, QString::number(bytes), bytes);
        newRows.append(std::move(cells));
    }
    *added = int(newRows.size());
    // One notification for the whole pass; no event runs in between.
    if (!newRows.isEmpty())
        m_orders.appendRows(std::move(newRows), 1);
    return readyBytes;
}

int OrderList::addSelected(const SongListModel &local, QVector<int> rows)
{
    if (m_locked)
        return 0;
    // Sorting makes the greedy judgements follow the local list's order, whatever order the rows
    // were selected in.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int added = 0;
    const double ready = add(local, rows, &added);
    if (added > 0) {
        ChosenPlayer &player = ChosenPlayer::instance();
        player.setUsedBytes(player.usedBytes() + ready);
        m_capacity.ShowMatchRatio();
        m_capacity.ShowOrderSummary(OrderCapacity::DotEnding);
    }
    return added;
}

int OrderList::addAll(const SongListModel &local)
{
    if (m_locked)
        return 0;
    QVector<int> rows(local.count());
    // Fills in 0, 1, …, count-1, so every local row is offered in list order.
    std::iota(rows.begin(), rows.end(), 0);
    int added = 0;
    ChosenPlayer &player = ChosenPlayer::instance();
    // Unlike addSelected, the bar and labels are refreshed even when no row was added.
    player.setUsedBytes(player.usedBytes() + add(local, rows, &added));
    m_capacity.ShowMatchRatio();
    m_capacity.ShowOrderSummary(OrderCapacity::FullStopEnding);
    return added;
}

void OrderList::delsel(int row)
{
    if (m_locked || row < 0 || row >= m_orders.count())
        return;
    m_orders.removeRowAt(row);
    m_capacity.MatchOrderToCapacity();
}

void OrderList::Clearall()
{
    if (m_locked)
        return;
    int ready = 0;
    // Only ready rows were counted into the projected use, so only their bytes are taken back out.
    const double bytes = m_capacity.readyBytes(&ready);
    if (ready > 0) {
        ChosenPlayer &player = ChosenPlayer::instance();
        player.setUsedBytes(player.usedBytes() - bytes);
        m_capacity.ShowMatchRatio();
    }
    ClearOrderList();
}

void OrderList::ClearOrderList()
{
    m_orders.clear();
    m_capacity.showEmptySummary();
    // An empty list leaves no judged bytes pending.
    m_capacity.clearPendingBytes();
}
