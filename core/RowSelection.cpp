/*
 * Converts between a selection model's ranges and sorted row lists. selectedRows flattens the
 * ranges into unique ascending rows. select and invert turn row lists back into full-width ranges
 * through rangesOf, so a run of neighbouring rows costs one range rather than one per row.
 */
#include "core/RowSelection.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <algorithm>

namespace RowSelection {

namespace {
// Neighbouring rows become one range.
QItemSelection rangesOf(const QAbstractItemModel &model, const QVector<int> &sortedRows)
{
    QItemSelection ranges;
    const int lastColumn = model.columnCount() - 1;
    for (qsizetype i = 0; i < sortedRows.size();) {
        qsizetype j = i;
        // The "<=" test also absorbs repeated rows. For example, rows 2, 3, 4, 7 give ranges 2–4
        // and 7–7, each spanning column 0 to the last column.
        while (j + 1 < sortedRows.size() && sortedRows[j + 1] <= sortedRows[j] + 1)
            ++j;
        ranges.append(QItemSelectionRange(model.index(sortedRows[i], 0), model.index(sortedRows[j], lastColumn)));
        i = j + 1;
    }
    return ranges;
}
} // namespace

QVector<int> selectedRows(const QItemSelectionModel &selection)
{
    QVector<int> rows;
    for (const QItemSelectionRange &r : selection.selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.append(row);
    // Ranges can overlap, so sorting and then unique drop any row counted twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void select(QItemSelectionModel &selection, QVector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // With no rows, the selection is left exactly as it was.
    if (!rows.isEmpty())
        selection.select(rangesOf(*selection.model(), rows), QItemSelectionModel::Select);
}

void invert(QItemSelectionModel &selection)
{
    const int n = selection.model()->rowCount();
    const QVector<int> was = selectedRows(selection);
    QVector<int> now;
    now.reserve(n - was.size());
    qsizetype k = 0;
    // One merge pass with cursor k into the sorted was list. For example, n = 5 and was {1, 3}
    // give now {0, 2, 4}.
    for (int row = 0; row < n; ++row) {
        if (k < was.size() && was[k] == row)
            ++k;
        else
            now.append(row);
    }
    // ClearAndSelect replaces the old selection. When every row was selected, now is empty and the
    // selection just ends up cleared.
    selection.select(rangesOf(*selection.model(), now), QItemSelectionModel::ClearAndSelect);
}

int currentRow(const QItemSelectionModel &selection)
{
    const QModelIndex current = selection.currentIndex();
    return current.isValid() ? current.row() : -1;
}

} // namespace RowSelection
