#include "core/SongListModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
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
    m.setCell(r, QStringLiteral("dirtemp"), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(m.cell(r, ListColumns::LDirTemp), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(m.columnIndex(QStringLiteral("SizeOri")), 11);
    EXPECT_EQ(m.columnIndex(QStringLiteral("nope")), -1);
    EXPECT_EQ(m.cell(5, 0), QString());
    m.setCell(5, 0, QStringLiteral("ignored")); // out of range: no crash, no row
    EXPECT_EQ(m.count(), 1);
}

TEST(SongListModel, RemoveRowListTakesAnyOrderAndDuplicates)
{
    SongListModel m(ListColumns::localColumns());
    for (int i = 0; i < 8; ++i)
        m.appendRow(QString::number(i));
    m.removeRowList({6, 1, 2, 2, 7, 4, 99});
    EXPECT_EQ(mainTexts(m), (QStringList{"0", "3", "5"}));
}

TEST(SongListModel, SortIsStableAndIgnoresCase)
{
    SongListModel m(ListColumns::localColumns());
    const QStringList names{"b1", "A", "a", "B2", "c"};
    for (int i = 0; i < names.size(); ++i) {
        m.appendRow(QString::number(i));
        m.setCell(i, 1, names[i]);
    }
    m.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(mainTexts(m), (QStringList{"1", "2", "0", "3", "4"}));
    m.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(m.cell(0, 1), QStringLiteral("c"));
}

TEST(SongListModel, ChineseSortsByPinyin)
{
    SongListModel m(ListColumns::localColumns());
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
    m.beginBulkUpdate();
    for (int i = 0; i < 100; ++i)
        m.setCell(i, 4, QStringLiteral("x"));
    m.endBulkUpdate();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(m.cell(99, 4), QStringLiteral("x"));
}
