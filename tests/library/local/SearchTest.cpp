/*
 * Tests the song search window frmSearch over a three-row model built in SetUp. The search helper
 * opens a fresh window on the shared model and selection, fills the keyword box, sets the two
 * check marks for exact matching and for removing rows, and clicks the search button. By default,
 * matching compares the keyword with the file name, the title and the artist, but not the hidden
 * path column, and adds every matching row to the selection. With the remove mark set, the rows
 * that do not match are deleted instead. Further tests cover an empty list, the window's texts,
 * and driving the window by keyboard alone.
 */
#include "LibraryTestSupport.h"
#include "controls/CheckMark.h"
#include "core/RowSelection.h"
#include "library/local/frmSearch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ListColumns;

class Search : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // file name, title, artist, and a path that only the hidden column holds
        const struct { const char *file, *title, *artist; } rows[] = {
            {"Qing Tian.mp3", "晴天", "Jay Chou"},
            {"track02.mp3", "Sunny", "jay"},
            {"other.wma", "Rain", "Someone"},
        };
        // Each row is sized LocalCount and fills only the four columns the search cases need.
        QVector<QVector<QString>> cells;
        for (const auto &r : rows) {
            QVector<QString> row(LocalCount);
            row[LDirAndFile] = QLatin1String(r.file);
            row[LMusicName] = QString::fromUtf8(r.title);
            row[LArtist] = QLatin1String(r.artist);
            // LDirTemp holds a word that appears in no other column, so the "hiddenpathword" case
            // shows that this column is not searched.
            row[LDirTemp] = QStringLiteral("/hiddenpathword/") + QLatin1String(r.file);
            cells << row;
        }
        model.appendRows(cells, 2);
    }
    // Runs one search in a fresh window; true when the window closed itself.
    bool search(const QString &keyword, bool exact, bool remove)
    {
        // A new window each call, so only the model and the selection carry over from one search
        // to the next.
        frmSearch dialog(model, selection);
        dialog.findChild<QLineEdit *>(QStringLiteral("TextSearch"))->setText(keyword);
        // CheckMarkX(0) is the exact-match mark and CheckMarkX(1) the remove mark; setChecked
        // takes 1 or 0.
        dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(0)"))->setChecked(exact ? 1 : 0);
        dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(1)"))->setChecked(remove ? 1 : 0);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("isButtonSearch")), Qt::LeftButton);
        // True only when the window both accepted and hid, so a window left open counts as false.
        return dialog.result() == QDialog::Accepted && dialog.isHidden();
    }
    QVector<int> selected() const { return RowSelection::selectedRows(selection); }
};

TEST_F(Search, ContainedMatchingIgnoresCaseAndSelects)
{
    // "JAY" matches "Jay Chou" and "jay" whatever the case; "  sunny " is trimmed before matching;
    // "qing" is found in a file name and "晴" in a title; a keyword of blanks only trims to empty
    // text, which every row contains, so all three rows are selected.
    const struct { const char *keyword; QVector<int> rows; } cases[] = {
        {"JAY", {0, 1}}, {"  sunny ", {1}}, {"qing", {0}}, {"晴", {0}}, {"hiddenpathword", {}}, {"   ", {0, 1, 2}},
    };
    for (const auto &c : cases) {
        // Searching adds to the selection, so it is cleared before each case to compare only that
        // case's rows.
        selection.clearSelection();
        EXPECT_TRUE(search(QString::fromUtf8(c.keyword), false, false));
        EXPECT_EQ(selected(), c.rows) << c.keyword;
    }
}

TEST_F(Search, ExactMatchingNeedsAWholeText)
{
    EXPECT_TRUE(search(QStringLiteral("JAY"), true, false));
    EXPECT_EQ(selected(), QVector<int>{1}); // the artist "jay", though name and title differ
    selection.clearSelection();
    // The second search is not asked to close the window; only its selection is checked.
    search(QStringLiteral("Jay"), true, false);
    EXPECT_EQ(selected(), QVector<int>{1});
}

TEST_F(Search, SelectingKeepsEarlierSelections)
{
    // Row 2 is selected beforehand; the search for "sunny" adds row 1 and keeps row 2.
    RowSelection::select(selection, {2});
    search(QStringLiteral("sunny"), false, false);
    EXPECT_EQ(selected(), (QVector<int>{1, 2}));
}

TEST_F(Search, RemovingTakesOutTheRowsThatDoNotMatch)
{
    // With the remove mark set, only the two rows whose artist contains "jay" remain.
    EXPECT_TRUE(search(QStringLiteral("jay"), false, true));
    EXPECT_EQ(column(LDirAndFile), (QStringList{"Qing Tian.mp3", "track02.mp3"}));
    // Removing applies even when nothing matches, which leaves the list empty.
    search(QStringLiteral("nothing like it"), false, true);
    EXPECT_EQ(model.count(), 0);
}

TEST_F(Search, EmptyListLeavesTheWindowOpenWithItsInputs)
{
    // With no rows there is nothing to search, so the window stays open and keeps the typed
    // keyword.
    model.clear();
    frmSearch dialog(model, selection);
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("TextSearch"));
    text->setText(QStringLiteral("x"));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("isButtonSearch")), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("x"));
}

TEST_F(Search, WindowTexts)
{
    frmSearch dialog(model, selection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("搜索歌曲"));
    EXPECT_EQ(dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(0)"))->Caption(), QStringLiteral("精确查找关键字"));
    EXPECT_EQ(dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(1)"))->Caption(),
              QStringLiteral("将本地列表中不符合查找条件的歌曲去除"));
    // The remove mark starts unticked, so a search only selects unless the user ticks it.
    EXPECT_EQ(dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(1)"))->Checked(), 0);
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("isButtonSearch"))->text(), QStringLiteral("搜  索"));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("isButton1"))->text(), QStringLiteral("关 闭"));
}

// Keys alone: the window opens with the keyword box focused, Tab reaches both check marks and
// Space ticks them, and Enter searches.
TEST_F(Search, TheKeyboardTypesTheKeywordTicksTheMarksAndSearches)
{
    frmSearch dialog(model, selection);
    dialog.show();
    // Focus arrives from the window system only after the window is shown, so the test waits up to
    // two seconds for the keyword box to hold it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("TextSearch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == text; }, 2000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jay"));
    EXPECT_EQ(text->text(), QStringLiteral("jay"));
    auto *exact = dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(0)"));
    auto *remove = dialog.findChild<CheckMark *>(QStringLiteral("CheckMarkX(1)"));
    // The Tab order runs from the keyword box to the exact mark and then to the remove mark.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), exact);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), remove);
    // Space ticks only the focused mark; the exact mark stays at 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(remove->Checked(), 1);
    EXPECT_EQ(exact->Checked(), 0);
    // Return starts the search from the remove mark too, and the window then hides.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isHidden());
    // "jay" is in two rows' artists; the third row is taken out.
    EXPECT_EQ(model.count(), 2);
}
