#pragma once

class QTreeView;

// The start-up set-up of the three song lists from the settings.
namespace ListSetup {

// The column width in twips of the local and player lists' column i (0 … 9) from the
// settings: the ColumLen<i> number while Colum<i> is on, else 0 (hidden).
int columnWidthTwips(int column);

// Widths, hidden columns and grid lines of the local, order and player lists.
void SetupColumnHeaders(QTreeView *listView1, QTreeView *listView2, QTreeView *listView3);
// Rows alternate between the settings' two row colours, the first row in the first.
void SetAlternateRowColors(QTreeView *list);

// Whether a list shows grid lines (set by SetupColumnHeaders).
bool hasGridLines(const QTreeView *list);

} // namespace ListSetup
