/*
 * Maps each order state to its user text. set writes both the text and the state's enum value into
 * column OOrderName, and of() reads the state back from that number alone.
 */
#include "core/OrderState.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "core/SongRow.h"

namespace OrderStatus {

QString text(OrderState state)
{
    switch (state) {
    case OrderState::Ready:
        return Ready;
    case OrderState::NoFit:
        return NoFit;
    case OrderState::Exists:
        return Exists;
    case OrderState::NoPlayer:
        return NoPlayer;
    case OrderState::Unjudged:
        // Unjudged gets the empty text.
        break;
    }
    return QString();
}

void set(SongListModel &orders, int row, OrderState state)
{
    orders.setCell(row, ListColumns::OOrderName, text(state), qint64(state));
}

void set(SongRow &row, OrderState state)
{
    row.set(ListColumns::OOrderName, text(state), qint64(state));
}

OrderState of(const SongListModel &orders, int row)
{
    // The cast relies on set having stored qint64(state) in this cell.
    return OrderState(orders.number(row, ListColumns::OOrderName));
}

} // namespace OrderStatus
