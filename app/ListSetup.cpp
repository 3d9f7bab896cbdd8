/*
 * Applies the saved list settings to the three song-list views at start-up. Column widths come
 * from settings in twips; a width of zero hides the column. The order list uses fixed widths. Grid
 * lines are set through a GridLineDelegate that is installed on each view the first time, and
 * hasGridLines reads that same delegate back. Row colours come from the two colour settings.
 */
#include "app/ListSetup.h"
#include "app/GridLineDelegate.h"
#include "core/SettingsKeys.h"
#include "core/Twips.h"
#include "controls/TranslateColor.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace ListSetup {

namespace {

void setWidth(QTreeView *list, int column, int twips)
{
    // A width of zero or less hides the column and leaves its old pixel width in place.
    list->setColumnHidden(column, twips <= 0);
    if (twips > 0)
        list->setColumnWidth(column, Twips::toPx(twips));
}

void setGridLines(QTreeView *list, bool on)
{
    auto *delegate = qobject_cast<GridLineDelegate *>(list->itemDelegate());
    if (!delegate) {
        // Created once per view and reused when this runs again.
        delegate = new GridLineDelegate(list);
        list->setItemDelegate(delegate);
    }
    delegate->setGridLines(on);
    list->viewport()->update();
}
} // namespace

int columnWidthTwips(int column)
{
    // An index outside the key table, or a column whose flag is off, gives 0, so the column is
    // hidden.
    if (column < 0 || column >= int(std::size(Keys::Column)) || !Settings::read(Keys::Column[column]))
        return 0;
    // Taken to the nearest 16-bit number; a negative width cannot be shown.
    const double v = std::nearbyint(Settings::read(Keys::ColumnWidth[column]));
    // Rounding and clamping work like this: 1234.6 becomes 1235, -5 becomes 0, and 40000 becomes
    // 32767.
    return int(std::clamp(v, 0.0, 32767.0));
}

void SetupColumnHeaders(QTreeView *listView1, QTreeView *listView2, QTreeView *listView3)
{
    int w[10];
    for (int i = 0; i < 10; ++i)
        w[i] = columnWidthTwips(i);

    for (QTreeView *list : {listView1, listView3}) {
        const int count = list->model()->columnCount();
        for (int i = 0; i < count; ++i)
            setWidth(list, i, i < 10 ? w[i] : 0);
    }
    const int orderWidths[] = {4000, 3500, 1500, 0, 1200, 800, 0};
    // Fixed widths for the order list; the zeros hide columns 3 and 6, and columns past the
    // seventh are left alone.
    for (int i = 0; i < listView2->model()->columnCount() && i < 7; ++i)
        setWidth(listView2, i, orderWidths[i]);

    const bool grid = Settings::read(Keys::GridLines);
    for (QTreeView *list : {listView1, listView2, listView3})
        setGridLines(list, grid);
}

void SetAlternateRowColors(QTreeView *list)
{
    const auto colour = [](const Settings::LenientNumberKey &key) {
        // The stored number is rounded to the nearest whole number before TranslateColor turns it
        // into a colour.
        return TranslateColor(unsigned(std::lround(Settings::read(key))));
    };
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, colour(Keys::RowColour1));
    pal.setColor(QPalette::AlternateBase, colour(Keys::RowColour2));
    list->setPalette(pal);
    list->setAlternatingRowColors(true);
}

bool hasGridLines(const QTreeView *list)
{
    const auto *delegate = qobject_cast<const GridLineDelegate *>(list->itemDelegate());
    return delegate && delegate->gridLines();
}

} // namespace ListSetup
