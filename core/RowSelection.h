#pragma once
#include <QVector>

class QItemSelectionModel;

// Whole-row selections of a list, made in ranges so 20,000 rows stay quick.
namespace RowSelection {

// The selected rows in ascending order.
QVector<int> selectedRows(const QItemSelectionModel &selection);
// Adds the rows (any order) to the selection.
void select(QItemSelectionModel &selection, QVector<int> rows);
// Selects every row that is not selected and deselects every row that is.
void invert(QItemSelectionModel &selection);
// The current row, -1 when there is none.
int currentRow(const QItemSelectionModel &selection);

} // namespace RowSelection
