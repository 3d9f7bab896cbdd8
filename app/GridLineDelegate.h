#pragma once
#include <QStyledItemDelegate>

// Draws a list's grid lines: a line under each row and beside each cell.
class GridLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridLineDelegate(QObject *parent = nullptr);

    void setGridLines(bool on) { m_on = on; }
    bool gridLines() const { return m_on; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_on = false;
};
