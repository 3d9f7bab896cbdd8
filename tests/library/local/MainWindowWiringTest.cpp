/*
 * Drives the real main window, Form1, with LocalListCommands attached. The commands are reached
 * through a toolbar button, named actions, a column click and the Delete key. SetUp installs the
 * scripted host as the DialogProvider before the commands are built. TearDown installs
 * unexpectedDialogs() before the base teardown, so no scripted provider is left installed after
 * the test. The checks read the window's own list model and its "Labelmp3" count label.
 */
#include "LibraryTestSupport.h"
#include "common/DialogGuard.h"
#include "app/Form1.h"
#include "core/Form3.h"
#include "library/local/LocalListCommands.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTreeView>

using namespace ListColumns;

// The commands on the real main window, with the dialogs scripted.
class MainWindowWiring : public LibraryTest
{
protected:
    Form1 form;
    LocalListCommands *commands = nullptr;

    void SetUp() override
    {
        LibraryTest::SetUp();
        DialogProvider::install(&host.scripted);
        // Parented to the form, which owns it.
        commands = new LocalListCommands(&form);
    }
    void TearDown() override
    {
        DialogProvider::install(&unexpectedDialogs());
        LibraryTest::TearDown();
    }
    // Looks the label up by object name each time; the pointer is used without a check.
    QString countLabel() const { return form.findChild<QLabel *>(QStringLiteral("Labelmp3"))->text(); }
    void trigger(const char *name) { form.action(QLatin1String(name))->trigger(); }
};

TEST_F(MainWindowWiring, MenusToolbarAndKeysReachTheCommands)
{
    makeFile(QStringLiteral("root/b.mp3"));
    makeFile(QStringLiteral("root/a.mp3"));
    host.scripted.folders.push_back(path(QStringLiteral("root")));
    // Toolbar button 2 with key "Opendir" adds the folder chosen by the scripted folder dialog.
    form.ToolbarButtonClick(2, QStringLiteral("Opendir"));
    EXPECT_EQ(form.localModel()->count(), 2);
    EXPECT_EQ(countLabel(), QStringLiteral("共加载本地歌曲 2 个。"));
    // Adding the folder leaves no Form3 window current.
    EXPECT_EQ(Form3::current(), nullptr);

    host.scripted.fileLists.push_back({makeFile(QStringLiteral("c.wav"))});
    trigger("MNU_OPEN");
    EXPECT_EQ(countLabel(), QStringLiteral("共 3 个。"));

    host.scripted.saveNames.push_back(path(QStringLiteral("mine")));
    trigger("Savethelist");
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("mine.Mp3List"))));

    QTreeView *list = form.ListView1();
    // Row 0 becomes both current and the only row selected, so inverting must clear it and select
    // rows 1 and 2.
    list->selectionModel()->setCurrentIndex(form.localModel()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    trigger("selopsite");
    EXPECT_FALSE(list->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));

    // Shift+Delete removes only the current row; its file stays on disk.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(form.localModel()->count(), 2);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("root/a.mp3"))));

    trigger("mnuclear");
    EXPECT_EQ(countLabel(), QStringLiteral("当前没有添加本地歌曲。"));
}

TEST_F(MainWindowWiring, RowsTakeTheirPlacesInASortedList)
{
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("b.mp3")), makeFile(QStringLiteral("d.mp3"))});
    trigger("MNU_OPEN");
    // After the descending sort, rows added later are placed in sorted order instead of being
    // appended, and each keeps its own path.
    form.ColumnClick(0); // descending by file name
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("c.mp3")), makeFile(QStringLiteral("a.mp3"))});
    trigger("MNU_OPEN");
    QStringList names;
    for (int i = 0; i < form.localModel()->count(); ++i)
        names << form.localModel()->cell(i, LDirAndFile);
    EXPECT_EQ(names, (QStringList{"d.mp3", "c.mp3", "b.mp3", "a.mp3"}));
    for (int i = 0; i < form.localModel()->count(); ++i)
        EXPECT_TRUE(form.localModel()->cell(i, LDirTemp).endsWith(QLatin1Char('/') + names[i]));
}
