/*
 * Tests editing the local list from the keyboard through a QTreeView that shares the fixture's
 * model and selection, with a LocalListKeyFilter on it. The tests show that Ctrl+Delete runs
 * DelfileReal, which asks first and deletes the current row's file from disk. Every other Delete
 * combination runs mnudel, which drops the current row without asking and keeps the file. SetUp
 * loads a.mp3 to d.mp3 through MNU_OPEN. The tests then check rows, files on disk, the confirm and
 * error texts, the count label, and clearing and inverting the selection.
 */
#include "LibraryTestSupport.h"
#include "library/local/LocalListKeyFilter.h"
#include "core/RowSelection.h"

#include <QTest>
#include <QTreeView>

using namespace ListColumns;

namespace {
const QString kQuestion = QStringLiteral("此命令是物理删除歌曲并将无法恢复,您确认删除此歌曲吗？");
const QString kError = QStringLiteral("出现错误|删除出现错误!请检查你的磁盘连接或文件未被使用中。");
} // namespace

class ListEditing : public LibraryTest
{
protected:
    QTreeView view;
    QStringList files;

    void SetUp() override
    {
        LibraryTest::SetUp();
        view.setModel(&model);
        view.setSelectionModel(&selection);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        // The filter is parented to the view, so it goes with it. The first callback is the real
        // deletion, the second the row removal.
        view.installEventFilter(new LocalListKeyFilter([this] { library->DelfileReal(); },
                                                       [this] { library->mnudel(); }, &view));
        for (const char *f : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            files << makeFile(QLatin1String(f));
        host.scripted.fileLists.push_back(files);
        library->MNU_OPEN();
    }
    void makeCurrent(int row, bool alsoSelectOthers = false)
    {
        if (alsoSelectOthers)
            RowSelection::select(selection, {0, 1, 2, 3});
        // NoUpdate moves the current row without touching the selection, so a test can select all
        // four rows and show that only the current one is acted on.
        selection.setCurrentIndex(model.index(row, 0), QItemSelectionModel::NoUpdate);
    }
    void press(Qt::KeyboardModifiers mods) { QTest::keyClick(&view, Qt::Key_Delete, mods); }
};

TEST_F(ListEditing, CtrlDeleteWithYesDeletesTheCurrentFileOnly)
{
    makeCurrent(1, true);
    host.scripted.confirms.push_back(true);
    press(Qt::ControlModifier);
    // The confirm text is the question, a bar, then the file name of the current row only.
    EXPECT_EQ(host.scripted.confirmTexts, QStringList{kQuestion + QStringLiteral("|b.mp3")});
    EXPECT_FALSE(QFile::exists(files[1]));
    EXPECT_TRUE(QFile::exists(files[0]) && QFile::exists(files[2]));
    EXPECT_EQ(column(LDirAndFile), (QStringList{"a.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 3 个。"));
}

TEST_F(ListEditing, CtrlDeleteWithNoLeavesFileAndRow)
{
    makeCurrent(2);
    host.scripted.confirms.push_back(false);
    press(Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(files[2]));
    EXPECT_EQ(model.count(), 4);
    EXPECT_TRUE(host.scripted.messages.isEmpty());
}

TEST_F(ListEditing, FileThatCannotBeDeletedKeepsItsRow)
{
    // a non-empty folder in the song's place cannot be removed as a file
    QFile::remove(files[0]);
    // A folder holding a file now stands where a.mp3 was, so deleting it as a file fails.
    makeFile(QStringLiteral("a.mp3/inside"));
    makeCurrent(0);
    host.scripted.confirms.push_back(true);
    press(Qt::ControlModifier);
    EXPECT_EQ(host.scripted.messages, QStringList{kError});
    EXPECT_EQ(model.count(), 4);
}

TEST_F(ListEditing, FileOnAVanishedFolderKeepsItsRow)
{
    // The row points into a folder that does not exist, so the deletion fails after the confirm.
    model.setCell(0, LDirTemp, path(QStringLiteral("unplugged/disk/a.mp3")));
    makeCurrent(0);
    host.scripted.confirms.push_back(true);
    library->DelfileReal();
    EXPECT_EQ(host.scripted.messages, QStringList{kError});
    EXPECT_EQ(model.count(), 4);
}

TEST_F(ListEditing, EveryOtherDeleteRemovesTheCurrentRowAndKeepsTheFile)
{
    // Five combinations against four rows: the loop stops once the list is empty, and the clamp
    // keeps the expected count from going below zero.
    const Qt::KeyboardModifiers combos[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier | Qt::ShiftModifier,
                                            Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier};
    int expected = 4;
    for (Qt::KeyboardModifiers mods : combos) {
        if (model.count() == 0)
            break;
        makeCurrent(0, true);
        press(mods);
        --expected;
        if (expected < 0)
            expected = 0;
        EXPECT_EQ(model.count(), expected) << int(mods);
        EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 %1 个。").arg(expected));
    }
    EXPECT_TRUE(host.scripted.confirmTexts.isEmpty());
    for (const QString &f : files)
        EXPECT_TRUE(QFile::exists(f));
    // Delete on an empty list still rewrites the label with zero.
    press(Qt::NoModifier); // on an empty list
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 0 个。"));
}

TEST_F(ListEditing, ClearEmptiesTheListAndSaysSo)
{
    library->mnuclear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(host.countText, QStringLiteral("当前没有添加本地歌曲。"));
    // After the clear there is no current row, so no confirm is asked.
    library->DelfileReal(); // no current row: nothing is asked
    EXPECT_TRUE(host.scripted.confirmTexts.isEmpty());
}

TEST_F(ListEditing, InvertingTwiceGivesTheSelectionBack)
{
    RowSelection::select(selection, {0, 2});
    // Inverting rows 0 and 2 selects 1 and 3; inverting again gives 0 and 2 back, and an empty
    // selection inverts to every row.
    library->selopsite();
    EXPECT_EQ(RowSelection::selectedRows(selection), (QVector<int>{1, 3}));
    library->selopsite();
    EXPECT_EQ(RowSelection::selectedRows(selection), (QVector<int>{0, 2}));
    selection.clearSelection();
    library->selopsite();
    EXPECT_EQ(RowSelection::selectedRows(selection), (QVector<int>{0, 1, 2, 3}));
}
