#include "app/ListSetup.h"
#include "app/GridLineDelegate.h"
#include "app/Settings.h"
#include "app/Twips.h"
#include "controls/TranslateColor.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace ListSetup {

namespace {
const QString ColumnSection = QStringLiteral("ColumnHeaders");

void setWidth(QTreeView *list, int column, int twips)
{
    list->setColumnHidden(column, twips <= 0);
    if (twips > 0)
        list->setColumnWidth(column, Twips::toPx(twips));
}

void setGridLines(QTreeView *list, bool on)
{
    auto *delegate = qobject_cast<GridLineDelegate *>(list->itemDelegate());
    if (!delegate) {
        delegate = new GridLineDelegate(list);
        list->setItemDelegate(delegate);
    }
    delegate->setGridLines(on);
    list->viewport()->update();
}
} // namespace

int columnWidthTwips(int column)
{
    const QString n = QString::number(column);
    if (!Settings::readFlag(ColumnSection, QStringLiteral("Colum") + n))
        return 0;
    // Taken to the nearest 16-bit number; a negative width cannot be shown.
    const double v = std::nearbyint(Settings::readLenientNumber(ColumnSection, QStringLiteral("ColumLen") + n));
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
    for (int i = 0; i < listView2->model()->columnCount() && i < 7; ++i)
        setWidth(listView2, i, orderWidths[i]);

    const bool grid = Settings::readFlag(QStringLiteral("Gridlines"), QStringLiteral("Visible"));
    for (QTreeView *list : {listView1, listView2, listView3})
        setGridLines(list, grid);
}

void SetAlternateRowColors(QTreeView *list)
{
    const QString section = QStringLiteral("LineColorSet");
    const auto colour = [&](const char *key) {
        return TranslateColor(unsigned(std::lround(Settings::readLenientNumber(section, QString::fromLatin1(key)))));
    };
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, colour("SetColor1"));
    pal.setColor(QPalette::AlternateBase, colour("SetColor2"));
    list->setPalette(pal);
    list->setAlternatingRowColors(true);
}

bool hasGridLines(const QTreeView *list)
{
    const auto *delegate = qobject_cast<const GridLineDelegate *>(list->itemDelegate());
    return delegate && delegate->gridLines();
}

} // namespace ListSetup
