#pragma once
#include <QVector>

class OrderCapacity;
class SongListModel;

// Adding songs of the local list to the order list and removing commands from it.
class OrderList
{
public:
    OrderList(SongListModel &orders, OrderCapacity &capacity);

    // The selected local rows (any order): each song not yet listed is appended and judged.
    // Returns how many were added.
    int addSelected(const SongListModel &local, QVector<int> rows);
    // Every local row, as above; the bar and the labels are refreshed even when none is new.
    int addAll(const SongListModel &local);
    // Removes the given row and matches the rest again; nothing for -1.
    void delsel(int row);
    // Removes every command, taking the ready ones out of the projected use.
    void Clearall();
    // Empties the list after a transfer run.
    void ClearOrderList();

    // While a transfer run works through the list, editing it is refused.
    void setLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }

private:
    // Appends the new songs among rows; returns the ready bytes added and the count added.
    double add(const SongListModel &local, const QVector<int> &rows, int *added);

    SongListModel &m_orders;
    OrderCapacity &m_capacity;
    bool m_locked = false;
};
