/*
 * Drives the preview player through the main window the way a user would: the fixture builds the
 * window with two local songs and a started audio engine. Each test then reaches the player only
 * through the list view, toolbar actions, menu actions, labels and timers. The PreviewCommands
 * object is created with the form in SetUp and hands the tests its seek slider and player, so what
 * the labels show can be checked against the player's own state. Shared state is reset and the
 * engine started before any song is added, and the engine is freed after each test.
 */
#include "PreviewTestSupport.h"
#include "common/TimeBounds.h"
#include "app/Form1.h"
#include "core/SharedState.h"
#include "playback/AudioEngine.h"
#include "playback/PreviewCommands.h"
#include "playback/PreviewPlayer.h"
#include "playback/SeekSlider.h"

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class MainWindowPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first so that values such as ContinuousPlay, left by another test, do not change
        // what these tests see.
        SharedState::reset();
        // Any stream needs a started engine; ASSERT ends the test here if the engine cannot start.
        ASSERT_TRUE(AudioEngine::instance().BASS_Init(-1, 44100));
        commands = new PreviewCommands(&form);
        // Row 0 is the OGG and row 1 the FLAC; the player reports them as PreviewIndex 1 and 2,
        // one above the row.
        addSong(*form.localModel(), fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
        addSong(*form.localModel(), fixturePath(QStringLiteral("song.flac")), QStringLiteral("童年"), QStringLiteral("罗大佑"));
        form.show();
        form.ShowTabPage(QStringLiteral("localfile"));
        // The window must be exposed so that visualRect and the mouse clicks land on real
        // geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void TearDown() override { AudioEngine::instance().BASS_Free(); }

    QLabel *label(const char *name) { return form.findChild<QLabel *>(QString::fromLatin1(name)); }
    // Finds a toolbar action by its "key" property rather than its text, and gives null when none
    // matches.
    QAction *button(const char *key)
    {
        for (QAction *a : form.findChild<QToolBar *>(QStringLiteral("tbr"))->actions())
            if (a->property("key").toString() == QLatin1String(key))
                return a;
        return nullptr;
    }
    void select(int row)
    {
        // ClearAndSelect with Rows selects the whole row and makes it current, as a click does;
        // the toolbar's play starts from this row.
        form.ListView1()->selectionModel()->setCurrentIndex(form.localModel()->index(row, 0),
                                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Declared before form, so it is built first and destroyed last; any message the form shows
    // while the test runs is recorded.
    RecordedMessages dialogs;
    Form1 form;
    PreviewCommands *commands = nullptr;
};

} // namespace

TEST_F(MainWindowPreview, TheSeekSliderStandsInPlaceOfTheDesignSlider)
{
    auto *slider = form.findChild<SeekSlider *>(QStringLiteral("Slider1"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider, commands->slider());
    // If SeekSlider derived from QSlider, or another QSlider kept this name, this lookup would
    // find it.
    EXPECT_FALSE(form.findChild<QSlider *>(QStringLiteral("Slider1")));
    // A range of 0 to 1000 means a value of 500 marks the middle of the song.
    EXPECT_EQ(slider->Max(), 1000);
    EXPECT_EQ(slider->Orientation(), 0);
    EXPECT_EQ(slider->RailStyle(), 3);
    EXPECT_EQ(slider->SliderIcon().size(), QSize(16, 8));
    EXPECT_EQ(slider->height(), 8);
    EXPECT_GT(slider->width(), 300);
}

// Double-click plays the row; the toolbar pauses, plays on and stops; the menu items too.
TEST_F(MainWindowPreview, ListToolbarAndMenuDriveThePlayer)
{
    QTreeView *list = form.ListView1();
    select(1);
    const QRect row = list->visualRect(form.localModel()->index(1, 0));
    // A double-click is a click and a second press, as a mouse gives it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    PreviewPlayer &player = commands->player();
    ASSERT_NE(player.PreviewChannel(), 0u);
    // Row 1 is reported as 2, because the index counts from one.
    EXPECT_EQ(player.PreviewIndex(), 2);
    EXPECT_EQ(label("lblmuiscinfo")->text(), QStringLiteral("罗大佑 - 童年"));
    // The rate joins the row's Kbps and KHz cells with four spaces.
    EXPECT_EQ(label("lblHz_Bit")->text(), QStringLiteral("128Kbps    44KHz"));

    button("pause")->trigger();
    EXPECT_TRUE(player.PreviewPaused());
    button("stop")->trigger();
    EXPECT_TRUE(player.PreviewStopped());
    // After a stop the display reads zero over the stored length; the FLAC lasts about one second,
    // so it shows 00:01.
    EXPECT_EQ(label("lblTime")->text(), QStringLiteral("00:00/00:01"));
    EXPECT_GE(label("lblTime")->width(), label("lblTime")->sizeHint().width()) << "the time is not cut";

    select(0);
    form.action(QStringLiteral("musicon"))->trigger();
    EXPECT_FALSE(player.PreviewPaused());
    EXPECT_EQ(label("lblmuiscinfo")->text(), QStringLiteral("罗大佑 - 童年")) << "the paused stream, not the selection";
    EXPECT_EQ(player.PreviewIndex(), 2);
    EXPECT_TRUE(player.PreviewStopped()) << "only the toolbar's play clears the stop";
    // The Play button starts the selected row 0, so the label now names the OGG.
    button("Play")->trigger();
    EXPECT_FALSE(player.PreviewStopped());
    EXPECT_EQ(label("lblmuiscinfo")->text(), QStringLiteral("刘若英 - 后来"));
    form.action(QStringLiteral("stopit"))->trigger();
    EXPECT_TRUE(player.PreviewStopped());
}

// While a song plays, Timer1 swaps the icon's frames and Timer moves the time display; a
// press on the slider holds Timer until the release.
TEST_F(MainWindowPreview, TimersFollowTheSong)
{
    select(0);
    form.action(QStringLiteral("musicon"))->trigger();
    QLabel *first = label("imgMusicON(0)");
    const bool shown = first->isVisible();
    // The first frame's visibility flipping within a second shows that Timer1 swaps the frames.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->isVisible() != shown; }, scaledMs(1000)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !label("lblTime")->text().isEmpty(); }, scaledMs(1200)));
    EXPECT_TRUE(label("lblTime")->text().endsWith(QStringLiteral("/00:01")));

    SeekSlider *slider = commands->slider();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 4));
    // The press stops Timer, so position updates do not move the thumb under the drag; the release
    // starts it again.
    EXPECT_FALSE(form.Timer()->isActive());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 4));
    EXPECT_TRUE(form.Timer()->isActive());
}
