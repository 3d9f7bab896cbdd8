/*
 * Tests the song info editor, Form2, which is filled from one row of a SongListModel plus what
 * TagLibrary reads from the row's file. On save it writes tags into the file and some texts back
 * into that same row. Each test fills the editor with fill() before editing, saving or re-reading.
 * Failures show up as messages captured by ScriptedDialogs. The Form2Test fixture gives every test
 * a fresh temporary folder, one model with the local column layout and one with the player layout,
 * and shared state reset beforehand. The last suite runs inside a private disk so the player's
 * disk can be detached or swapped between opening the editor and saving.
 */
#include "core/DialogProvider.h"
#include "app/Form1.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "common/PrivateDisk.h"
#include "common/ScriptedDialogs.h"
#include "common/TestPaths.h"
#include "Form2TextFit.h"
#include "SaveFixtures.h"
#include "SongFixtures.h"
#include "songinfo/Form2.h"
#include "songinfo/SongInfoCommands.h"
#include "songinfo/SongInfoEditor.h"
#include "songinfo/TagLibrary.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace ListColumns;

namespace {
// A row as the list passes fill it: texts the editor must take unchanged from the row.
QVector<QString> rowFor(const QString &path, const QString &kind, int columns)
{
    // The vector has one cell per column, and columns not set here stay empty. The texts differ on
    // purpose from the fixtures' tags ("旧标题" against the file's real title), so a test can tell
    // whether a box took its text from the row or from the file.
    QVector<QString> cells(columns);
    cells[LDirAndFile] = QFileInfo(path).fileName();
    cells[LMusicName] = QStringLiteral("旧标题");
    cells[LArtist] = QStringLiteral("旧艺术家");
    cells[LFileType] = kind;
    cells[LSize] = QStringLiteral("16.33 KB");
    cells[LAlbum] = QStringLiteral("旧专辑");
    cells[LYear] = QStringLiteral("1900");
    cells[LKbps] = QStringLiteral("128Kbps");
    cells[LCaiyang] = QStringLiteral("44KHz");
    cells[LLastfor] = QStringLiteral("00:01");
    // LDirTemp holds the full path. The first test expects the editor's path box to show exactly
    // this text.
    cells[LDirTemp] = path;
    return cells;
}

class Form2Test : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Two models with different column counts. Saving tests check that only the model the editor
    // was filled from changes.
    SongListModel local{localColumns()};
    SongListModel player{playerColumns()};

    // Resets shared state before each test, so whatever an earlier test left there cannot change
    // this one's results.
    void SetUp() override { SharedState::reset(); }
    QString copy(const QString &fixture, const QString &name)
    {
        const QString to = dir.filePath(name);
        QDir().mkpath(QFileInfo(to).absolutePath());
        // The copy gets owner read and write, so a save can succeed whatever permissions the
        // fixture file has; the read-only test removes the write bit again afterwards.
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // Text of editor box i. The index meanings are those checked in the first test.
    QString box(Form2 &f, int i) { return f.Txtinfo(i)->text(); }
};
} // namespace

// The boxes take their texts from two sources. Boxes 0 to 4, the comment and the duration come
// from the file. Size (6), bit rate (8) and sample rate (9) are copied from the row. Box 11 shows
// "/" for a local row.
TEST_F(Form2Test, FilledFromALocalRowAndTheTagLibrary)
{
    const QString song = copy(QStringLiteral("song.mp3"), QStringLiteral("月亮.mp3"));
    local.appendRows({rowFor(dir.filePath(QStringLiteral("other.mp3")), QStringLiteral("MP3"), LocalCount),
                      rowFor(song, QStringLiteral("MP3"), LocalCount)});
    Form2 f(TagLibrary::instance());
    // Asks for row 1, not row 0, so the editor must use the row it is given. The last argument is
    // true for the local list and false for the player list in every test here.
    f.fill(local, 1, true);
    EXPECT_EQ(f.TxtinfoMusicName()->text(), song);
    EXPECT_EQ(box(f, 0), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(box(f, 1), QStringLiteral("邓丽君"));
    EXPECT_EQ(box(f, 2), QStringLiteral("经典老歌"));
    EXPECT_EQ(box(f, 3), QStringLiteral("1977"));
    EXPECT_EQ(box(f, 4), QStringLiteral("3"));
    EXPECT_EQ(f.comment()->toPlainText(), QStringLiteral("MP3 注释"));
    // The duration comes from the file's own length in milliseconds, formatted long, and not from
    // the row's "00:01".
    EXPECT_EQ(box(f, 5), FormatTimeLong(TagLibrary::readInfo(song).durationMs));
    EXPECT_TRUE(box(f, 5).contains(QStringLiteral("毫秒")));
    EXPECT_EQ(box(f, 7), QStringLiteral("立体声"));
    EXPECT_EQ(box(f, 8), QStringLiteral("128Kbps"));
    EXPECT_EQ(box(f, 9), QStringLiteral("44KHz"));
    EXPECT_EQ(box(f, 6), QStringLiteral("16.33 KB"));
    EXPECT_EQ(box(f, 11), QStringLiteral("/"));
    EXPECT_EQ(f.TextCode()->text(), QStringLiteral("MPEG 1 编码第三层"));
    // Only the six tag boxes take edits.
    for (int i : {5, 6, 7, 8, 9, 11})
        EXPECT_TRUE(f.Txtinfo(i)->isReadOnly()) << i;
    for (int i : {0, 1, 2, 3, 4})
        EXPECT_FALSE(f.Txtinfo(i)->isReadOnly()) << i;
    EXPECT_FALSE(f.comment()->isReadOnly());
}

// For a player row, box 11 tells whether a lyric file named after the song sits in the song's
// folder: "否" when there is none, "歌词可用" when there is.
TEST_F(Form2Test, APlayerRowShowsWhetherItsLyricLiesBesideItInAnyCase)
{
    const QString song = copy(QStringLiteral("song.wav"), QStringLiteral("Music.d/小城.wav"));
    player.appendRows({rowFor(song, QStringLiteral("WAV"), PlayerCount)});
    {
        Form2 f(TagLibrary::instance());
        f.fill(player, 0, false);
        EXPECT_EQ(box(f, 11), QStringLiteral("否"));
        EXPECT_EQ(box(f, 7), QStringLiteral("单声道"));
        EXPECT_EQ(box(f, 0), QStringLiteral("小城故事"));
        EXPECT_EQ(f.comment()->toPlainText(), QStringLiteral("WAV 注释"));
        EXPECT_EQ(f.TextCode()->text(), QStringLiteral("Wave(含PCM Audio等)"));
    }
    // A lyric named after the folder, not the song, is not the song's.
    QFile(dir.filePath(QStringLiteral("Music.lrc"))).open(QIODevice::WriteOnly);
    {
        Form2 f(TagLibrary::instance());
        f.fill(player, 0, false);
        EXPECT_EQ(box(f, 11), QStringLiteral("否"));
    }
    // An upper-case .LRC extension still counts, so the match ignores case.
    QFile(dir.filePath(QStringLiteral("Music.d/小城.LRC"))).open(QIODevice::WriteOnly);
    Form2 f(TagLibrary::instance());
    f.fill(player, 0, false);
    EXPECT_EQ(box(f, 11), QStringLiteral("歌词可用"));
}

// Only the exact upper-case kinds get a description. A lower-case kind, a trailing space, an
// unknown kind or an empty one gives empty text. Any channel count other than 2, including 0 and
// -1, reads as mono.
TEST(Form2Texts, FormatDescriptionAndChannels)
{
    const std::pair<const char *, const char *> kinds[] = {
        {"MP3", "MPEG 1 编码第三层"}, {"WMA", "Windows Media Audio"}, {"WAV", "Wave(含PCM Audio等)"},
        {"APE", "Monkey's Audio"}, {"OGG", "OGG Vobis编码"}, {"AAC", "Adpative Audio Coding,含AAC+"},
        {"FLAC", "Free Lossless Audio Codec"}, {"AIFF", "音频文件交换格式"},
        {"", ""}, {"mp3", ""}, {"X.RA", ""}, {"MP3 ", ""},
    };
    for (const auto &[kind, text] : kinds)
        EXPECT_EQ(SongInfoEditor::formatDescription(QString::fromUtf8(kind)), QString::fromUtf8(text)) << kind;
    EXPECT_EQ(SongInfoEditor::channelText(2), QStringLiteral("立体声"));
    for (int n : {0, 1, 3, 6, -1})
        EXPECT_EQ(SongInfoEditor::channelText(n), QStringLiteral("单声道")) << n;
}

// The file gets six tags: title, artist, album, year, track and the comment. The saving row gets
// only four: title, artist, album and year. The other local row and the player row for the same
// path keep their texts.
TEST_F(Form2Test, SavingWritesTheSixTagsIntoTheFileAndFourIntoTheRowOnly)
{
    const QString song = copy(QStringLiteral("song.flac"), QStringLiteral("童年.flac"));
    const QString other = copy(QStringLiteral("song.ogg"), QStringLiteral("后来.ogg"));
    local.appendRows({rowFor(song, QStringLiteral("FLAC"), LocalCount), rowFor(other, QStringLiteral("OGG"), LocalCount)});
    player.appendRows({rowFor(song, QStringLiteral("FLAC"), PlayerCount)});
    Form2 f(TagLibrary::instance());
    f.fill(local, 0, true);
    f.Txtinfo(0)->setText(QStringLiteral("新童年"));
    f.Txtinfo(1)->setText(QStringLiteral("罗大佑 & 李宗盛"));
    f.Txtinfo(2)->setText(QStringLiteral("新专辑"));
    f.Txtinfo(3)->setText(QStringLiteral("2024"));
    f.Txtinfo(4)->setText(QStringLiteral("12"));
    // A comment with a line break must survive the write and the read back.
    f.comment()->setPlainText(QStringLiteral("第一行\n第二行"));
    f.findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();

    const SongInfo saved = TagLibrary::readInfo(song);
    EXPECT_EQ(saved.title, QStringLiteral("新童年"));
    EXPECT_EQ(saved.artist, QStringLiteral("罗大佑 & 李宗盛"));
    EXPECT_EQ(saved.album, QStringLiteral("新专辑"));
    EXPECT_EQ(saved.year, QStringLiteral("2024"));
    EXPECT_EQ(saved.track, QStringLiteral("12"));
    EXPECT_EQ(saved.comment, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(local.cell(0, LMusicName), QStringLiteral("新童年"));
    EXPECT_EQ(local.cell(0, LArtist), QStringLiteral("罗大佑 & 李宗盛"));
    EXPECT_EQ(local.cell(0, LAlbum), QStringLiteral("新专辑"));
    EXPECT_EQ(local.cell(0, LYear), QStringLiteral("2024"));
    EXPECT_EQ(local.cell(0, LLastfor), QStringLiteral("00:01")); // no other column
    EXPECT_EQ(local.cell(1, LMusicName), QStringLiteral("旧标题"));
    EXPECT_EQ(player.cell(0, LMusicName), QStringLiteral("旧标题"));
}

// Filled from the player list, a save updates the player row and leaves the local row for the same
// file alone. The artist, not edited, is written back as the file had it.
TEST_F(Form2Test, SavingFromThePlayerListWritesThePlayerRow)
{
    const QString song = copy(QStringLiteral("song.mp3"), QStringLiteral("p/月亮.mp3"));
    local.appendRows({rowFor(song, QStringLiteral("MP3"), LocalCount)});
    player.appendRows({rowFor(song, QStringLiteral("MP3"), PlayerCount)});
    Form2 f(TagLibrary::instance());
    f.fill(player, 0, false);
    f.Txtinfo(0)->setText(QStringLiteral("月亮"));
    f.BtnSave_Click();
    EXPECT_EQ(TagLibrary::readInfo(song).title, QStringLiteral("月亮"));
    EXPECT_EQ(TagLibrary::readInfo(song).artist, QStringLiteral("邓丽君"));
    EXPECT_EQ(player.cell(0, LMusicName), QStringLiteral("月亮"));
    EXPECT_EQ(player.cell(0, LArtist), QStringLiteral("邓丽君"));
    EXPECT_EQ(local.cell(0, LMusicName), QStringLiteral("旧标题"));
}

// 4000 bytes of 'x' are not a song, so fill leaves the tag boxes empty. Save gives one warning,
// and both the row and the file's bytes stay exactly as they were.
TEST_F(Form2Test, AFileThatTakesNoTagsIsReportedAndTheRowKeepsItsTexts)
{
    const QString fake = dir.filePath(QStringLiteral("坏.mp3"));
    QFile f0(fake);
    ASSERT_TRUE(f0.open(QIODevice::WriteOnly));
    f0.write(QByteArray(4000, 'x'));
    f0.close();
    local.appendRows({rowFor(fake, QStringLiteral("MP3"), LocalCount)});
    ScriptedDialogs dialogs;
    Form2 f(TagLibrary::instance());
    f.fill(local, 0, true);
    EXPECT_TRUE(box(f, 0).isEmpty());
    f.Txtinfo(0)->setText(QStringLiteral("不会写入"));
    f.BtnSave_Click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Warning);
    // The cause is the file, not a read-only flag.
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无法保存对歌曲文件的修改,文件不存在或不是可以读取的歌曲。"));
    EXPECT_EQ(local.cell(0, LMusicName), QStringLiteral("旧标题"));
    QFile back(fake);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray(4000, 'x'));
}

// Re-reading replaces every edit with the file's tags, duration and channels. Box 6 still shows
// the size the row had at fill time, although the row's size cell has changed since. An empty kind
// gives an empty format text.
TEST_F(Form2Test, ReReadingRestoresTagsDurationAndChannelsAndKeepsTheRowTexts)
{
    const QString song = copy(QStringLiteral("song.aiff"), QStringLiteral("甜蜜蜜.aiff"));
    local.appendRows({rowFor(song, QString(), LocalCount)}); // added file by file: no kind
    Form2 f(TagLibrary::instance());
    f.fill(local, 0, true);
    EXPECT_TRUE(f.TextCode()->text().isEmpty());
    const QString duration = box(f, 5);
    for (int i : {0, 1, 2, 3, 4})
        f.Txtinfo(i)->setText(QStringLiteral("改过"));
    f.comment()->setPlainText(QStringLiteral("改过"));
    local.setCell(0, LSize, QStringLiteral("changed"));
    f.findChild<QPushButton *>(QStringLiteral("BtnReReadMusic"))->click();
    EXPECT_EQ(box(f, 0), QStringLiteral("甜蜜蜜"));
    EXPECT_EQ(box(f, 1), QStringLiteral("邓丽君"));
    EXPECT_EQ(box(f, 3), QStringLiteral("1979"));
    EXPECT_EQ(box(f, 4), QStringLiteral("8"));
    EXPECT_EQ(f.comment()->toPlainText(), QStringLiteral("AIFF 注释"));
    EXPECT_EQ(box(f, 5), duration);
    EXPECT_EQ(box(f, 7), QStringLiteral("单声道"));
    EXPECT_EQ(box(f, 6), QStringLiteral("16.33 KB"));
    EXPECT_EQ(box(f, 11), QStringLiteral("/"));
}

// look() queues a zero-delay timer, which runs inside the modal editor's own event loop. It
// records the title and lyric boxes, then closes the editor so the trigger returns. On the first
// trigger there is no current row, so the timer later finds no modal widget and records nothing.
TEST_F(Form2Test, ContextMenusOpenTheEditorForTheCurrentRow)
{
    const ExpectModalWindows expected;
    const QString song = copy(QStringLiteral("song.ogg"), QStringLiteral("后来.ogg"));
    Form1 window;
    SongInfoCommands::attach(window, [] { return PlayerRoot(); });
    window.localModel()->appendRows({rowFor(song, QStringLiteral("OGG"), LocalCount)});
    window.playerModel()->appendRows({rowFor(song, QStringLiteral("OGG"), PlayerCount)});

    QStringList seen;
    const auto look = [&] {
        QTimer::singleShot(0, [&] {
            if (auto *f = qobject_cast<Form2 *>(QApplication::activeModalWidget())) {
                seen << f->Txtinfo(0)->text() + QLatin1Char('|') + f->Txtinfo(11)->text();
                f->close();
            }
        });
    };
    // No current row: nothing opens.
    look();
    window.action(QStringLiteral("checkthefile"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty());

    // With a current row in both lists, the local action shows "/" in the lyric box and the player
    // action shows "否". This tells which model each action filled the editor from.
    window.ListView1()->selectionModel()->setCurrentIndex(window.localModel()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    window.ListView3()->selectionModel()->setCurrentIndex(window.playerModel()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    look();
    window.action(QStringLiteral("checkthefile"))->trigger();
    look();
    window.action(QStringLiteral("Checkthemp3inmp3"))->trigger();
    EXPECT_EQ(seen, (QStringList{"后来|/", "后来|否"}));
}

// The AAC description is the longest in the format table, so an AAC row tests the widest format
// text. The -4 leaves room for the box's frame.
TEST_F(Form2Test, EveryCaptionIsShownWhole)
{
    const QString song = copy(QStringLiteral("song.aac"), QStringLiteral("青花瓷.aac"));
    player.appendRows({rowFor(song, QStringLiteral("AAC"), PlayerCount)});
    Form2 f(TagLibrary::instance());
    f.fill(player, 0, false);
    expectTextsFit(f, QStringLiteral("Form2.png"));
    // The longest format text fits its box.
    EXPECT_LE(f.TextCode()->fontMetrics().horizontalAdvance(f.TextCode()->text()), f.TextCode()->width() - 4);
}

// Only the write bit is missing here, so the message names a read-only or busy file rather than a
// file that is not a song.
TEST_F(Form2Test, AReadOnlySongIsReportedAsReadOnly)
{
    const QString song = copy(QStringLiteral("song.mp3"), QStringLiteral("只读.mp3"));
    QFile::setPermissions(song, QFile::ReadOwner | QFile::ReadGroup);
    local.appendRows({rowFor(song, QStringLiteral("MP3"), LocalCount)});
    ScriptedDialogs dialogs;
    Form2 f(TagLibrary::instance());
    f.fill(local, 0, true);
    f.Txtinfo(0)->setText(QStringLiteral("不会写入"));
    f.BtnSave_Click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无法保存对歌曲文件的修改,请确认其未被设置为只读或文件未被使用。"));
}

// A save that would lose frames of the song is refused with the message naming why; the file
// and the row stay as they were and the editor stays open for another try.
TEST_F(Form2Test, ASaveThatWouldLoseFramesIsRefusedAndTheEditorStaysOpen)
{
    // "Tx!2" is a frame ID TagLib cannot read, so reading stops there. A save would drop that
    // frame, and the save is refused.
    const QString song = dir.filePath(QStringLiteral("坏帧.mp3"));
    const QByteArray bytes = SaveFixtures::tag(SaveFixtures::frame("TIT2", SaveFixtures::textBody(SaveFixtures::Text::Utf16, {QStringLiteral("旧")}))
                                                   + SaveFixtures::frame("Tx!2", QByteArray("\x00x", 2)), 3)
                             + SaveFixtures::bareAudio(QStringLiteral("song.mp3"));
    writeBytes(song, bytes);
    local.appendRows({rowFor(song, QStringLiteral("MP3"), LocalCount)});
    ScriptedDialogs dialogs;
    Form2 f(TagLibrary::instance());
    f.fill(local, 0, true);
    // Shown first, so isVisible can prove that the refusal leaves the editor open.
    f.show();
    f.Txtinfo(0)->setText(QStringLiteral("新标题"));
    f.BtnSave_Click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("无法保存对歌曲文件的修改,歌曲的ID3v2标签中有无法完整读取的部分,保存会丢失其中的内容。歌曲文件保持原样。"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(fileBytes(song), bytes);
    EXPECT_EQ(local.cell(0, LMusicName), QStringLiteral("旧标题"));
}

namespace {
// What becomes of the player between opening the editor on its song and saving.
struct PlayerSaveCase
{
    const char *what;
    bool detach;  // umount -l: the folder stays, on the computer's own disk
    bool another; // then another disk mounted in its place, with a song of the same name
    // Whether the save is expected to go through and write the new title.
    bool saved;
};

class PlayerSongSave : public Form2Test, public ::testing::WithParamInterface<PlayerSaveCase>
{
};
} // namespace

// Runs inside a 4 MiB private disk mounted at root. The lambda returns 0 on success and a distinct
// code for each failed step, and the macro reports that code. The player's identity is recorded
// and given to the editor before any detach or swap.
TEST_P(PlayerSongSave, ASaveWritesOnlyOnThePlayerItChecked)
{
    const PlayerSaveCase &c = GetParam();
    const QString root = dir.filePath(QStringLiteral("PLAYER"));
    QDir().mkpath(root);
    const int status = runOnPrivateDisk(root, "4m", [&] {
        const QString song = copy(QStringLiteral("song.mp3"), QStringLiteral("PLAYER/Music/甲.mp3"));
        player.appendRows({rowFor(song, QStringLiteral("MP3"), PlayerCount)});
        const PlayerRoot identity = PlayerRoot::record(root + QLatin1Char('/'));
        ScriptedDialogs dialogs;
        Form2 f(TagLibrary::instance());
        f.fill(player, 0, false);
        f.setPlayer(identity);
        const QByteArray mountPoint = QFile::encodeName(root);
        if (c.detach && ::umount2(mountPoint.constData(), MNT_DETACH) != 0)
            return 2;
        if (c.another && mountAnotherDisk(mountPoint, "4m") != 0)
            return 3;
        // What the folder now holds under the song's name: the computer's or the other disk's.
        if (c.detach)
            copy(QStringLiteral("song.mp3"), QStringLiteral("PLAYER/Music/甲.mp3"));
        QFile other(song);
        // The bytes before the save, used to prove that a refused save leaves the file untouched.
        const QByteArray before = other.open(QIODevice::ReadOnly) ? other.readAll() : QByteArray();
        other.close();
        f.Txtinfo(0)->setText(QStringLiteral("新标题"));
        f.BtnSave_Click();
        if (c.saved)
            return dialogs.messages.isEmpty() && TagLibrary::readInfo(song).title == QStringLiteral("新标题") ? 0 : 4;
        // A refused save must give exactly one message, PlayerRoot::GoneText.
        if (dialogs.messages.size() != 1 || dialogs.messages[0].text != PlayerRoot::GoneText)
            return 5;
        if (!other.open(QIODevice::ReadOnly) || other.readAll() != before)
            return 6;
        // No temporary file either.
        return QDir(root + QStringLiteral("/Music")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                       == QStringList{QStringLiteral("甲.mp3")}
                   ? 0
                   : 7;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << c.what;
}

// Three cases: the same player, which saves, and a lazy unmount or another disk in its place,
// which both refuse.
INSTANTIATE_TEST_SUITE_P(Players, PlayerSongSave,
                         ::testing::Values(PlayerSaveCase{"still the player", false, false, true},
                                           PlayerSaveCase{"lazily unmounted", true, false, false},
                                           PlayerSaveCase{"another disk in its place", true, true, false}));
