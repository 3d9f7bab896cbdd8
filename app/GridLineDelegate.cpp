/*
 * Paints each cell in the normal way. When grid lines are on, it then draws the cell's bottom and
 * right edges in the palette's mid colour, so neighbouring cells share one line.
 */
#include "app/GridLineDelegate.h"

#include <QPainter>

GridLineDelegate::GridLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void GridLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_on)
        return;
    // Saving and restoring keeps the pen change from reaching later painting.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}
