/*
 * Exercises SongListModel, a table of song rows built from a column set such as
 * ListColumns::localColumns(). Cells are read and written by column index or by column key, and
 * rows are appended, removed by index lists and sorted. Each cell may also carry a number beside
 * its text, which is read through value(), number() and ValueRole. The tests check that
 * out-of-range reads and writes do nothing, that sorting keeps tied rows in their order, and that
 * the numbers travel with their rows through sorts, removals and clear().
 */
#include "core/SongListModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Collects column 0 of every row in order, so a test can compare the whole row order in one
// expectation.
QStringList mainTexts(const SongListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.count(); ++i)
        out << m.cell(i, 0);
    return out;
}
} // namespace

TEST(SongListModel, CellsByKeyAndIndex)
{
    SongListModel m(ListColumns::localColumns());
    const int r = m.appendRow(QStringLiteral("a.mp3"));
    // The key "dirtemp" names the same column as ListColumns::LDirTemp, so a write by key is read
    // back by index.
    m.setCell(r, QStringLiteral("dirtemp"), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(m.cell(r, ListColumns::LDirTemp), QStringLiteral("/m/a.mp3"));
    // 11 is the position of the SizeOri column in localColumns(); an unknown key answers -1
    // instead of failing.
    EXPECT_EQ(m.columnIndex(QStringLiteral("SizeOri")), 11);
    EXPECT_EQ(m.columnIndex(QStringLiteral("nope")), -1);
    // Row 5 does not exist in a one-row model: reading gives an empty QString and the write below
    // is dropped.
    EXPECT_EQ(m.cell(5, 0), QString());
    m.setCell(5, 0, QStringLiteral("ignored")); // out of range: no crash, no row
    EXPECT_EQ(m.count(), 1);
}

TEST(SongListModel, RemoveRowListTakesAnyOrderAndDuplicates)
{
    SongListModel m(ListColumns::localColumns());
    for (int i = 0; i < 8; ++i)
        m.appendRow(QString::number(i));
    // The indices come unsorted, with 2 twice and 99 past the end. Rows 1, 2, 4, 6 and 7 go, the
    // duplicate and the out-of-range index are ignored, and 0, 3 and 5 are left.
    m.removeRowList({6, 1, 2, 2, 7, 4, 99});
    EXPECT_EQ(mainTexts(m), (QStringList{"0", "3", "5"}));
}

TEST(SongListModel, SortIsStableAndIgnoresCase)
{
    SongListModel m(ListColumns::localColumns());
    // Column 1 holds names that differ only in case ("A" at row 1, "a" at row 2), so the way the
    // sort handles ties shows.
    const QStringList names{"b1", "A", "a", "B2", "c"};
    for (int i = 0; i < names.size(); ++i) {
        m.appendRow(QString::number(i));
        m.setCell(i, 1, names[i]);
    }
    m.sortByColumn(1, Qt::AscendingOrder);
    // With case ignored, A and a tie and keep their insertion order, 1 then 2. Then come b1 (row
    // 0), B2 (row 3) and c (row 4).
    EXPECT_EQ(mainTexts(m), (QStringList{"1", "2", "0", "3", "4"}));
    m.sortByColumn(1, Qt::DescendingOrder);
    // Only the first cell is checked in descending order, so how ties fall that way is left open.
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("c"));
}

TEST(SongListModel, ChineseSortsByPinyin)
{
    SongListModel m(ListColumns::localColumns());
    // The names are appended in an order that differs from their pinyin order (an, li, zhang),
    // which the sort must produce.
    for (const QString &n : {QStringLiteral("张学友"), QStringLiteral("李健"), QStringLiteral("安琪")})
        m.appendRow(n);
    m.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(mainTexts(m), (QStringList{"安琪", "李健", "张学友"}));
}

TEST(SongListModel, BulkUpdateSendsOneSignal)
{
    SongListModel m(ListColumns::localColumns());
    for (int i = 0; i < 100; ++i)
        m.appendRow(QString::number(i));
    QSignalSpy spy(&m, &QAbstractItemModel::dataChanged);
    // Between begin and end, the 100 writes to column 4 gather into a single dataChanged emission
    // when the bulk update ends.
    m.beginBulkUpdate();
    for (int i = 0; i < 100; ++i)
        m.setCell(i, 4, QStringLiteral("x"));
    m.endBulkUpdate();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(m.cell(99, 4), QStringLiteral("x"));
}

TEST(SongListModel, FiguresStayWithTheirRowsAndTexts)
{
    using namespace ListColumns;
    SongListModel m(localColumns());
    QVector<SongRow> rows;
    // Three rows with sizes 300, 100 and 200. Each stores its byte count as the LSizeOri figure
    // and ten times it as the LLastfor figure, so after sorting each figure shows which row it
    // came from.
    for (const qint64 bytes : {300, 100, 200}) {
        SongRow row(LocalCount);
        row[LDirAndFile] = QString::number(bytes);
        row.set(LSizeOri, QString::number(bytes), bytes);
        row.set(LLastfor, QStringLiteral("00:01"), bytes * 10);
        rows.append(row);
    }
    m.appendRows(rows);
    // A row with no figures at all, to check that absent figures read as invalid.
    m.appendRow(QStringLiteral("none"));
    // The text sort gives "100", "200", "300", "none"; removing index 1 then drops "200".
    m.sortByColumn(LDirAndFile, Qt::AscendingOrder);
    m.removeRowList({1}); // "200"
    ASSERT_EQ(mainTexts(m), (QStringList{"100", "300", "none"}));
    // Each case names a cell and the figure expected there, and an empty QVariant means no figure:
    // LSize never got one, the "none" row has none, and row 9 is past the end.
    const struct { int row, column; QVariant figure; } cases[] = {
        {0, LSizeOri, 100}, {0, LLastfor, 1000}, {1, LSizeOri, 300}, {1, LLastfor, 3000},
        {0, LSize, {}}, {2, LSizeOri, {}}, {9, LSizeOri, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(m.value(c.row, c.column), c.figure) << c.row << " " << c.column;
        // number() of a missing figure is compared with an invalid QVariant's toLongLong(), which
        // is 0.
        EXPECT_EQ(m.number(c.row, c.column), c.figure.toLongLong()) << c.row << " " << c.column;
        EXPECT_EQ(m.data(m.index(c.row, c.column), SongListModel::ValueRole), c.figure) << c.row << " " << c.column;
    }
    // After row 0 ("100") goes, "300" moves to row 0 with its figure, and "none" at row 1 still
    // has none.
    m.removeRowAt(0);
    EXPECT_EQ(m.number(0, LSizeOri), 300);
    EXPECT_FALSE(m.value(1, LSizeOri).isValid());
    // clear() must leave no figures that a later row at index 0 would pick up.
    m.clear();
    m.appendRow(QStringLiteral("new"));
    EXPECT_FALSE(m.value(0, LSizeOri).isValid());
}

TEST(SongListModel, ATextWrittenAloneKeepsTheFigure)
{
    using namespace ListColumns;
    SongListModel m(orderColumns());
    const int r = m.appendRow(QStringLiteral("a.mp3"));
    QSignalSpy spy(&m, &QAbstractItemModel::dataChanged);
    // A write with a figure emits one dataChanged whose role list includes ValueRole.
    m.setCell(r, OSizeOri, QStringLiteral("700"), 700);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy[0][2].value<QList<int>>().contains(SongListModel::ValueRole));
    // A write of text alone replaces the text but keeps the stored figure 700; a later write with
    // a figure replaces it.
    m.setCell(r, OSizeOri, QStringLiteral("5"));
    EXPECT_EQ(m.cell(r, OSizeOri), QStringLiteral("5"));
    EXPECT_EQ(m.number(r, OSizeOri), 700);
    m.setCell(r, OSizeOri, QStringLiteral("6"), 6);
    EXPECT_EQ(m.number(r, OSizeOri), 6);
}

TEST(SongListModel, RowsCutToTheListsColumnsLoseTheFiguresCutOff)
{
    using namespace ListColumns;
    // The row is built with the full local column count, then appended to a model whose player
    // column set lacks LSizeOri.
    SongRow row(LocalCount);
    row.set(LSize, QStringLiteral("1.00 KB"), 1024);
    row.set(LSizeOri, QStringLiteral("1024"), 1024);
    SongListModel player(playerColumns()); // no LSizeOri
    player.appendRows(QVector<SongRow>{row});
    // LSize is in the player columns, so its figure 1024 survives; LSizeOri's figure is dropped
    // along with its column.
    EXPECT_EQ(player.number(0, LSize), 1024);
    EXPECT_FALSE(player.value(0, LSizeOri).isValid());
    EXPECT_FALSE(player.data(player.index(0, LSizeOri), SongListModel::ValueRole).isValid());
}
