/*
 * Tests the folder chooser for the song transfer destination: its pure rules (how the picked
 * folder is written, where the window goes), the window itself on a temporary folder taken as the
 * chosen player, and the settings dialog that opens it modally and copies the choice into its box.
 * The file system model fills its rows asynchronously, so shownFolders waits before reading them
 * and before anything is selected. whenChooserShown queues its action on a zero-length timer, so
 * the action runs inside the modal loop that cmdSelfdirClick starts; if the chooser is still open
 * afterwards it is rejected, so that loop returns.
 */
#include "FrameTestSupport.h"
#include "common/ScriptedDialogs.h"
#include "common/TimeBounds.h"
#include "app/FormSet.h"
#include "core/Twips.h"
#include "app/frmOpenDrive.h"
#include "app/frmOpenDriveRules.h"
#include "device/ChosenPlayer.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The folders the tree offers directly under its root, once the model has read them.
QStringList shownFolders(frmOpenDrive &chooser)
{
    QFileSystemModel *model = chooser.model();
    const QModelIndex root = chooser.DIR()->rootIndex();
    // An empty folder never fills; the assertions on the names decide.
    (void)QTest::qWaitFor([&] { return model->rowCount(root) > 0 && !model->canFetchMore(root); }, scaledMs(5000));
    QStringList names;
    for (int r = 0; r < model->rowCount(root); ++r)
        names << model->fileName(model->index(r, 0, root));
    // Sorted, so the comparison does not depend on the order in which the model reads the entries.
    names.sort();
    return names;
}

void selectFolder(frmOpenDrive &chooser, const QString &path)
{
    const QModelIndex index = chooser.model()->index(path);
    ASSERT_TRUE(index.isValid()) << path.toStdString();
    // ClearAndSelect with Rows replaces any earlier selection with the whole row, as a click
    // would.
    chooser.DIR()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QPushButton *button(QWidget &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
    // Non-fatal check: a missing button is reported with its object name, and the caller then gets
    // null.
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Runs act on the chooser as soon as it is shown modally.
void whenChooserShown(std::function<void(frmOpenDrive &)> act)
{
    QTimer::singleShot(0, [act] {
        // The timer fires inside the modal loop, so the active modal widget is the chooser the
        // code under test opened.
        auto *chooser = qobject_cast<frmOpenDrive *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        act(*chooser);
        // Rejecting a chooser the action left open ends its modal loop, so the test cannot hang
        // waiting for it.
        if (chooser->isVisible())
            chooser->reject();
    });
}

// A player drive: a folder with two folders and a song.
class PlayerFolder
{
public:
    PlayerFolder()
    {
        QDir d(dir.path());
        d.mkdir(QStringLiteral("Songs"));
        // A second folder with a non-Latin name shows that the tree and the result keep such names
        // intact.
        d.mkdir(QStringLiteral("歌曲"));
        QFile song(d.filePath(QStringLiteral("a.mp3")));
        song.open(QIODevice::WriteOnly);
        song.write("x");
        root = dir.path() + QLatin1Char('/');
        // Registers the folder, with its trailing slash, as the player drive, so a chooser built
        // from ChosenPlayer roots its tree there.
        ChosenPlayer::instance().take(root);
    }
    QTemporaryDir dir;
    QString root;
};

} // namespace

TEST(frmOpenDriveChoice, TheChosenFolderEndsWithOneSlash)
{
    // Each selected path maps to the same path with exactly one trailing slash; "/media/p/Songs"
    // and "/media/p/Songs/" both give "/media/p/Songs/", "/" stays "/", and an empty selection
    // gives no choice at all.
    const struct { const char *selected; std::optional<QString> chosen; } cases[] = {
        {"/media/p/Songs", QStringLiteral("/media/p/Songs/")},
        {"/media/p/Songs/", QStringLiteral("/media/p/Songs/")},
        {"/media/p/", QStringLiteral("/media/p/")},
        {"/", QStringLiteral("/")},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frmOpenDriveRules::chosenFolder(QString::fromUtf8(c.selected)), c.chosen) << c.selected;
}

TEST(frmOpenDriveChoice, PlacedBesideTheSettingsDialogWhileItIsShown)
{
    QWidget main, settings;
    main.move(100, 80);
    settings.move(300, 200);
    const int d = Twips::toPx(500);
    // While the settings dialog is hidden, the chooser is placed d pixels right of and below the
    // main window, here at (100 + d, 80 + d).
    EXPECT_EQ(frmOpenDriveRules::placement(&settings, &main), QPoint(100 + d, 80 + d));
    settings.show();
    // Once the settings dialog is visible, it becomes the anchor instead.
    EXPECT_EQ(frmOpenDriveRules::placement(&settings, &main), settings.pos() + QPoint(d, d));
    EXPECT_EQ(frmOpenDriveRules::placement(nullptr, nullptr), std::nullopt);
}

TEST(frmOpenDriveWindow, TheTreeOffersTheFoldersOfThePlayerDrive)
{
    SettingsFixture settings;
    PlayerFolder player;
    frmOpenDrive chooser(nullptr, nullptr, player.root);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("选择歌曲传输目的地..."));
    EXPECT_TRUE(chooser.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(chooser.model()->filePath(chooser.DIR()->rootIndex()), player.dir.path());
    EXPECT_EQ(shownFolders(chooser), (QStringList{QStringLiteral("Songs"), QStringLiteral("歌曲")}));
    // OK stays disabled until a folder is selected.
    EXPECT_FALSE(button(chooser, "isButtonoK")->isEnabled());

    selectFolder(chooser, player.dir.filePath(QStringLiteral("歌曲")));
    ASSERT_TRUE(button(chooser, "isButtonoK")->isEnabled());
    button(chooser, "isButtonoK")->click();
    // The result is the selected path with one slash added.
    EXPECT_EQ(chooser.result(), player.dir.filePath(QStringLiteral("歌曲")) + QLatin1Char('/'));
}

TEST(frmOpenDriveWindow, WithoutAPlayerTheTreeStartsAtTheFileSystemTop)
{
    SettingsFixture settings;
    frmOpenDrive chooser(nullptr, nullptr, ChosenPlayer::instance().drive());
    // No player is registered here, so the root folder is empty and the root index is invalid, the
    // top of the file system.
    EXPECT_EQ(chooser.rootFolder(), QString());
    EXPECT_FALSE(chooser.DIR()->rootIndex().isValid());
    // At that top the model's only row is expected to be "/", and choosing it yields "/" with no
    // slash added.
    EXPECT_EQ(shownFolders(chooser), QStringList{QStringLiteral("/")});
    selectFolder(chooser, QStringLiteral("/"));
    button(chooser, "isButtonoK")->click();
    EXPECT_EQ(chooser.result(), QStringLiteral("/"));
}

TEST(frmOpenDriveWindow, SettingsDialogTakesTheChoiceIntoItsBox)
{
    // Holding this marks the chooser as an expected modal window, so the guard does not close it
    // as unexpected.
    const ExpectModalWindows expected;
    SettingsFixture settings;
    settings.set("MusicTrans", "selfDir", "/media/old/");
    PlayerFolder player;
    QWidget main;
    main.move(40, 30);
    FormSet dialog(&main);
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("TxtSelfDir"));
    ASSERT_NE(box, nullptr);
    QPoint placedAt;
    whenChooserShown([&](frmOpenDrive &chooser) {
        // The position is recorded while the chooser is shown, because it is checked after the
        // modal loop has returned.
        placedAt = chooser.pos();
        EXPECT_EQ(chooser.parentWidget(), &dialog);
        EXPECT_EQ(chooser.rootFolder(), player.root);
        // Called only for its wait, so the model has loaded the rows before a folder is selected.
        shownFolders(chooser);
        selectFolder(chooser, player.dir.filePath(QStringLiteral("Songs")));
        button(chooser, "isButtonoK")->click();
    });
    dialog.cmdSelfdirClick();
    EXPECT_EQ(box->text(), player.dir.filePath(QStringLiteral("Songs")) + QLatin1Char('/'));
    // The settings dialog is hidden here, so the chooser goes beside the main window.
    EXPECT_EQ(placedAt, QPoint(40, 30) + QPoint(Twips::toPx(500), Twips::toPx(500)));
    // The file changes only when the settings dialog saves; cancelling it keeps the old folder.
    EXPECT_EQ(IniFile::readValue(settings.path(), "MusicTrans", "selfDir"), "/media/old/");
    button(dialog, "isButton2")->click();
    EXPECT_EQ(IniFile::readValue(settings.path(), "MusicTrans", "selfDir"), "/media/old/");
}

TEST(frmOpenDriveWindow, CancelAndTheCloseBoxLeaveTheBoxAlone)
{
    const ExpectModalWindows expected;
    SettingsFixture settings;
    settings.set("MusicTrans", "selfDir", "/media/old/");
    PlayerFolder player;
    FormSet dialog;
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("TxtSelfDir"));
    // Both passes use the same settings dialog, first pressing Cancel and then closing the window,
    // so the box must still hold the old folder after each.
    for (const bool closeBox : {false, true}) {
        whenChooserShown([&](frmOpenDrive &chooser) {
            shownFolders(chooser);
            selectFolder(chooser, player.dir.filePath(QStringLiteral("Songs")));
            if (closeBox)
                chooser.close();
            else
                button(chooser, "isButtonCancel")->click();
        });
        dialog.cmdSelfdirClick();
        EXPECT_EQ(box->text(), QStringLiteral("/media/old/")) << closeBox;
    }
}
