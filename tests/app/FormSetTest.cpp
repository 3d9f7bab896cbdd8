/*
 * Tests for the settings dialog FormSet and its FormSetLogic. They drive the dialog's widgets by
 * object name, then check four things: the INI file written on accept, what the controls show for
 * absent or damaged stored values, how tabs switch pages, and whether the layout fits. Each test
 * first builds a SettingsFixture, so reads and writes go to that fixture's file. ScriptedDialogs
 * objects created in the test answer the folder, colour and message prompts the dialog raises, and
 * record what they were asked. recordSave captures, in order, the section/key/value calls that
 * FormSetLogic::save issues, independent of any file.
 */
#include "FrameTestSupport.h"
#include "common/ScriptedDialogs.h"
#include "UrlCatcher.h"
#include "app/Form1.h"
#include "app/FormSet.h"
#include "app/FormSetCommands.h"
#include "app/FormSetLogic.h"
#include "app/FrameCommands.h"
#include "core/Twips.h"
#include "app/frmOpenDrive.h"
#include "controls/CheckMark.h"
#include "controls/ProgressBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal in byte checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks up a descendant by object name; a missing one records a non-fatal failure naming it, and
// the test carries on.
template <class T>
T *child(const QWidget &w, const QString &name)
{
    T *c = w.findChild<T *>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

QCheckBox *box(const FormSet &d, const QString &name) { return child<QCheckBox>(d, name); }
CheckMark *mark(const FormSet &d, const char *name) { return child<CheckMark>(d, QString::fromLatin1(name)); }
// Option indices map to names like "Option1(1)", the second destination radio button.
QRadioButton *option(const FormSet &d, int i) { return child<QRadioButton>(d, QStringLiteral("Option1(%1)").arg(i)); }
QString text(const FormSet &d, const char *name) { return child<QLineEdit>(d, QString::fromLatin1(name))->text(); }
// The Labelcolor1 labels hold each colour as a decimal number in their text; the Labelcolor labels
// show it as the Window palette colour.
QString hiddenColour(const FormSet &d, int i) { return child<QLabel>(d, QStringLiteral("Labelcolor1(%1)").arg(i))->text(); }
QColor swatch(const FormSet &d, int i)
{
    return child<QLabel>(d, QStringLiteral("Labelcolor(%1)").arg(i))->palette().color(QPalette::Window);
}
int theme(const FormSet &d) { return child<ProgressBar>(d, QStringLiteral("PBarView"))->Theme(); }
void click(const FormSet &d, const char *name) { child<QPushButton>(d, QString::fromLatin1(name))->click(); }

// Index i picks the i-th file-kind box, e.g. 3 gives "ChkMusicSupport(3)", which the flag table
// below ties to TypeApe.
QString kindBox(int i) { return QStringLiteral("ChkMusicSupport(%1)").arg(i); }
QString columnBox(int i) { return QStringLiteral("ChkCoum(%1)").arg(i); }

// Scripted answers that also give a colour and record what the colour dialog was asked.
class ColourDialogs : public ScriptedDialogs
{
public:
    // An empty optional answers the colour prompt as cancelled; the colour test expects no change
    // then.
    std::optional<unsigned> colourAnswer;
    // Each prompt appends the colour it was opened with, so tests can check where the dialog
    // starts.
    QList<unsigned> colourInitials;
    std::optional<unsigned> color(QWidget *, unsigned initial) override
    {
        colourInitials << initial;
        return colourAnswer;
    }
};

// One call of the save callback; operator== lets whole QList<Write> sequences be compared with
// EXPECT_EQ.
struct Write
{
    QString section, key, value;
    bool operator==(const Write &o) const { return section == o.section && key == o.key && value == o.value; }
};
// Lets gtest print a mismatching Write as section/key=value instead of raw bytes.
void PrintTo(const Write &w, std::ostream *os)
{
    *os << w.section.toStdString() << '/' << w.key.toStdString() << '=' << w.value.toStdString();
}

// Collects every write save makes, in call order; the callback returns true for each call.
QList<Write> recordSave(const FormSetLogic &logic)
{
    QList<Write> out;
    logic.save([&](const QString &s, const QString &k, const QString &v) {
        out.append({s, k, v});
        return true;
    });
    return out;
}

} // namespace

// Checks the exact write order: the [Other] keys appear in two separate runs, before and after the
// MusicTrans keys. Colour {255, 65280} becomes Setcolor1=255 and Setcolor2=65280. Clearing
// MusicSupport[3] writes TypeApe=0.
TEST(FormSetSave, WritesEveryKeyInTheDialogsOrder)
{
    SettingsFixture settings;
    FormSetLogic logic;
    // Loading first fills every field not set below from the fixture file, so the expected values
    // are defined.
    logic.load();
    logic.MusicSupport[3] = false;
    logic.Columns[9] = false;
    logic.Colour = {255, 65280};
    logic.LrcDirSet = true;
    logic.LyricsDir = QStringLiteral("/home/ann/歌词");
    logic.Theme = 3;
    logic.DelLrc = 1;
    logic.SelfDirSelect = true;
    logic.SelfDir = QStringLiteral("/media/ann/PLAYER/歌曲/");
    logic.MusicPlay = 1;

    QList<Write> expected;
    const char *kinds[] = {"TypeMp3", "TypeWma", "TypeWav", "TypeApe", "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"};
    for (int i = 0; i < 8; ++i)
        expected.append({"TypeSelect", kinds[i], i == 3 ? "0" : "1"});
    for (int i = 0; i < 10; ++i)
        expected.append({"ColumnHeaders", QStringLiteral("Colum%1").arg(i), i == 9 ? "0" : "1"});
    expected.append({"Gridlines", "Visible", "0"});
    expected.append({"LineColorSet", "Setcolor1", "255"});
    expected.append({"LineColorSet", "Setcolor2", "65280"});
    expected.append({"LyricsImport", "Lyrics", "0"});
    expected.append({"LyricsImport", "MusicDir", "0"});
    expected.append({"LyricsImport", "LrcDirSet", "1"});
    expected.append({"LyricsImport", "LyricsDir", QStringLiteral("/home/ann/歌词")});
    expected.append({"BarColor", "ColorNum", "3"});
    expected.append({"Other", "DelLrc", "1"});
    expected.append({"MusicTrans", "MusicDirExist", "0"});
    expected.append({"MusicTrans", "RootDir", "0"});
    expected.append({"MusicTrans", "SelfDirSelect", "1"});
    expected.append({"MusicTrans", "selfDir", QStringLiteral("/media/ann/PLAYER/歌曲/")});
    expected.append({"Other", "NoSubDir", "0"});
    expected.append({"Other", "MusicPlay", "1"});
    EXPECT_EQ(recordSave(logic), expected);

    // With its option off the lyric folder is not written at all.
    logic.LrcDirSet = false;
    // With LrcDirSet off, save skips LyricsDir entirely rather than writing it empty, and
    // LrcDirSet itself becomes 0.
    expected.removeAt(expected.indexOf(Write{"LyricsImport", "LyricsDir", QStringLiteral("/home/ann/歌词")}));
    expected[expected.indexOf(Write{"LyricsImport", "LrcDirSet", "1"})].value = QStringLiteral("0");
    EXPECT_EQ(recordSave(logic), expected);
}

// The file text groups keys under their section's first appearance. DelLrc is written before the
// MusicTrans keys, so [Other] holds DelLrc, NoSubDir and MusicPlay together, and [MusicTrans]
// comes last.
TEST(FormSetSave, AMissingFileIsCreatedWithEveryKeyInOrder)
{
    SettingsFixture settings;
    QFile::remove(settings.path());
    ColourDialogs dialogs;
    dialogs.folderAnswer = QStringLiteral("/home/ann/lrc");
    FormSet dialog;
    // The box named CheckSelfDir drives LrcDirSet, so after browsing the chosen folder lands in
    // LyricsDir.
    box(dialog, QStringLiteral("CheckSelfDir"))->setChecked(true);
    click(dialog, "cmdBrowse");
    // One theme step from the default 7 gives ColorNum=8.
    click(dialog, "Command7");
    mark(dialog, "CheckMarkMusicplay")->setChecked(1);
    click(dialog, "isButton1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QString::fromUtf8(readAll(settings.path())),
              QStringLiteral("[TypeSelect]\nTypeMp3=1\nTypeWma=1\nTypeWav=1\nTypeApe=1\nTypeAAC=1\nTypeOGG=1\n"
                             "TypeFLAC=1\nTypeAIFF=1\n[ColumnHeaders]\nColum0=1\nColum1=1\nColum2=1\nColum3=1\n"
                             "Colum4=1\nColum5=1\nColum6=1\nColum7=1\nColum8=1\nColum9=1\n[Gridlines]\nVisible=0\n"
                             "[LineColorSet]\nSetcolor1=0\nSetcolor2=0\n[LyricsImport]\nLyrics=0\nMusicDir=0\n"
                             "LrcDirSet=1\nLyricsDir=/home/ann/lrc\n[BarColor]\nColorNum=8\n[Other]\nDelLrc=0\n"
                             "NoSubDir=0\nMusicPlay=1\n[MusicTrans]\nMusicDirExist=0\nRootDir=0\nSelfDirSelect=0\n"
                             "selfDir=\n"));
}

// Sets every control to a non-default value, accepts, checks each key in the file, then reopens
// the dialog to check the controls read the same values back.
TEST(FormSetDialog, EveryControlRoundTripsThroughTheFile)
{
    SettingsFixture settings;
    // RootDir=1 makes the first destination option start ticked; clicking the second one must
    // later save RootDir=0 and SelfDirSelect=1.
    settings.set("MusicTrans", "RootDir", "1");
    settings.set("LyricsImport", "LyricsDir", "/home/ann/old");
    settings.set("MusicTrans", "selfDir", "/media/p/Old/");
    ColourDialogs dialogs;
    {
        FormSet d;
        ASSERT_TRUE(option(d, 0)->isChecked());
        for (int i = 0; i < 8; ++i)
            box(d, kindBox(i))->setChecked(i % 2 == 0);
        for (int i = 0; i < 10; ++i)
            box(d, columnBox(i))->setChecked(i % 3 != 0);
        // Toggling flips each default: grid visibility, MusicDir and LrcDirSet all go from 0 to 1.
        for (const char *name : {"ChkGrid", "CheckLRC", "CheckSelfDir"})
            box(d, QString::fromLatin1(name))->toggle();
        for (const char *name : {"CheckMarkLRC", "CheckMarkDelLRC", "CheckMarkSelfDir", "CheckMarkNoSubDir",
                                 "CheckMarkMusicplay"})
            mark(d, name)->setChecked(1);
        option(d, 1)->click();
        dialogs.colourAnswer = 0x123456;
        // Picks 0x123456 for the second colour, which is saved under SetColor2.
        d.LabelcolorClick(1);
        dialogs.folderAnswer = QStringLiteral("/home/ann/新歌词");
        click(d, "cmdBrowse");
        // The destination folder is set through the logic object; a true return means the path was
        // accepted.
        ASSERT_TRUE(d.logic().setSelfDir(QStringLiteral("/media/p/新/"), &d));
        click(d, "Command7");
        click(d, "isButton1");
    }
    const auto value = [&](const char *section, const QString &key) {
        return IniFile::readValue(settings.path(), QString::fromLatin1(section), key);
    };
    const char *kinds[] = {"TypeMp3", "TypeWma", "TypeWav", "TypeApe", "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(value("TypeSelect", QString::fromLatin1(kinds[i])), i % 2 == 0 ? "1" : "0") << kinds[i];
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(value("ColumnHeaders", QStringLiteral("Colum%1").arg(i)), i % 3 != 0 ? "1" : "0") << i;
    EXPECT_EQ(value("Gridlines", "Visible"), "1");
    // The first colour keeps its default, read back under the file's existing key spelling, which
    // save preserves.
    EXPECT_EQ(value("LineColorSet", "SetColor1"), "15923455");
    EXPECT_EQ(value("LineColorSet", "SetColor2"), QString::number(0x123456));
    for (const char *key : {"Lyrics", "MusicDir", "LrcDirSet"})
        EXPECT_EQ(value("LyricsImport", QString::fromLatin1(key)), "1") << key;
    EXPECT_EQ(value("LyricsImport", "LyricsDir"), QStringLiteral("/home/ann/新歌词"));
    EXPECT_EQ(value("BarColor", "ColorNum"), "8");
    EXPECT_EQ(value("MusicTrans", "RootDir"), "0");
    EXPECT_EQ(value("MusicTrans", "SelfDirSelect"), "1");
    EXPECT_EQ(value("MusicTrans", "selfDir"), QStringLiteral("/media/p/新/"));
    for (const char *key : {"DelLrc", "NoSubDir", "MusicPlay"})
        EXPECT_EQ(value("Other", QString::fromLatin1(key)), "1") << key;
    // MusicDirExist is the key behind CheckMarkSelfDir.
    EXPECT_EQ(value("MusicTrans", "MusicDirExist"), "1");
    // Keys the dialog does not own stay as they were.
    EXPECT_EQ(value("ColumnHeaders", "ColumLen0"), "3600");
    EXPECT_EQ(value("InitDir", "DirOpen"), "0");
    // Accepting with MusicPlay ticked also sets the shared ContinuousPlay flag.
    EXPECT_TRUE(SharedState::instance().ContinuousPlay);

    FormSet again;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box(again, kindBox(i))->isChecked(), i % 2 == 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(box(again, columnBox(i))->isChecked(), i % 3 != 0);
    EXPECT_TRUE(box(again, QStringLiteral("ChkGrid"))->isChecked());
    // The stored number keeps red in its low byte: 0x123456 shows as red 0x56, green 0x34, blue
    // 0x12.
    EXPECT_EQ(swatch(again, 1), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(text(again, "TextLYCDir"), QStringLiteral("/home/ann/新歌词"));
    EXPECT_EQ(text(again, "TxtSelfDir"), QStringLiteral("/media/p/新/"));
    // One Command7 click before saving stepped the theme from 7 to 8.
    EXPECT_EQ(theme(again), 8);
    EXPECT_FALSE(option(again, 0)->isChecked());
    EXPECT_TRUE(option(again, 1)->isChecked());
    for (const char *name : {"CheckMarkLRC", "CheckMarkDelLRC", "CheckMarkSelfDir", "CheckMarkNoSubDir",
                             "CheckMarkMusicplay"})
        EXPECT_EQ(mark(again, name)->Checked(), 1) << name;
}

// Leading digits of a damaged colour are used: "255abc" loads as 255, pure red. Saving then leaves
// exactly one setcolor1 and one setcolor2 line, whatever their case.
TEST(FormSetDialog, ColourKeysAreSavedAsSetcolorAndLeaveOneKeyEach)
{
    SettingsFixture settings;
    settings.set("LineColorSet", "SetColor1", "255abc");
    {
        FormSet d;
        EXPECT_EQ(hiddenColour(d, 0), "255");
        EXPECT_EQ(swatch(d, 0), QColor(255, 0, 0));
        click(d, "isButton1");
    }
    const QString file = QString::fromUtf8(readAll(settings.path()));
    for (const QString &key : {QStringLiteral("setcolor1="), QStringLiteral("setcolor2=")})
        EXPECT_EQ(file.count(key, Qt::CaseInsensitive), 1) << key.toStdString();
    // The keys keep the spelling the file has.
    EXPECT_TRUE(file.contains(QStringLiteral("\nSetColor1=255\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("\nSetColor2=12836859\n")));
}

// Changing the folder while LrcDirSet is off only changes the text box. Save writes LrcDirSet=0
// and keeps the stored LyricsDir, and reopening shows that stored folder.
TEST(FormSetDialog, LyricFolderStaysInTheFileWhileItsOptionIsOff)
{
    SettingsFixture settings;
    settings.set("LyricsImport", "LrcDirSet", "1");
    settings.set("LyricsImport", "LyricsDir", "/home/ann/lrc");
    ScriptedDialogs dialogs;
    dialogs.folderAnswer = QStringLiteral("/home/ann/other");
    {
        FormSet d;
        box(d, QStringLiteral("CheckSelfDir"))->setChecked(false);
        click(d, "cmdBrowse");
        EXPECT_EQ(text(d, "TextLYCDir"), QStringLiteral("/home/ann/other"));
        click(d, "isButton1");
    }
    EXPECT_EQ(IniFile::readValue(settings.path(), "LyricsImport", "LrcDirSet"), "0");
    EXPECT_EQ(IniFile::readValue(settings.path(), "LyricsImport", "LyricsDir"), "/home/ann/lrc");
    FormSet again;
    EXPECT_FALSE(box(again, QStringLiteral("CheckSelfDir"))->isChecked());
    EXPECT_EQ(text(again, "TextLYCDir"), QStringLiteral("/home/ann/lrc"));
}

// One row of the flag table: the key to damage, the text stored (or removal), the control showing
// it, and whether it should read as on.
struct ShownCase
{
    const char *section;
    const char *key;
    const char *stored; // nullptr: the key is removed
    const char *control;
    bool on;
};

// In the table, text that reads as the number 1 (" 1 ", "1.0") ticks, and another number ("0",
// "2") unticks. Absent, empty or non-numeric text ("yes", "abc", "1x", "on") gives each flag's
// fallback: on for file kinds and columns, off for the grid, LrcDirSet, Lyrics, MusicPlay and
// DelLrc.
TEST(FormSetDialog, AbsentAndDamagedFlagsShowTheOfferedValues)
{
    const ShownCase cases[] = {
        {"TypeSelect", "TypeApe", nullptr, "ChkMusicSupport(3)", true},
        {"TypeSelect", "TypeApe", "", "ChkMusicSupport(3)", true},
        {"TypeSelect", "TypeApe", "yes", "ChkMusicSupport(3)", true},
        {"TypeSelect", "TypeApe", "0", "ChkMusicSupport(3)", false},
        {"TypeSelect", "TypeApe", "2", "ChkMusicSupport(3)", false},
        {"ColumnHeaders", "Colum4", "x", "ChkCoum(4)", true},
        {"ColumnHeaders", "Colum4", "0", "ChkCoum(4)", false},
        {"Gridlines", "Visible", "1.0", "ChkGrid", true},
        {"Gridlines", "Visible", "abc", "ChkGrid", false},
        {"Gridlines", "Visible", nullptr, "ChkGrid", false},
        {"LyricsImport", "MusicDir", " 1 ", "CheckLRC", true},
        {"LyricsImport", "LrcDirSet", "1x", "CheckSelfDir", false},
        {"LyricsImport", "Lyrics", "1", "CheckMarkLRC", true},
        {"LyricsImport", "Lyrics", "on", "CheckMarkLRC", false},
        {"Other", "MusicPlay", nullptr, "CheckMarkMusicplay", false},
        {"Other", "DelLrc", "2", "CheckMarkDelLRC", false},
    };
    for (const ShownCase &c : cases) {
        SettingsFixture settings;
        // Every flag starts opposite to what the case expects.
        settings.set(c.section, c.key, c.on ? "0" : "1");
        if (c.stored)
            settings.set(c.section, c.key, c.stored);
        else
            settings.remove(c.key);
        FormSet d;
        const QString name = QString::fromLatin1(c.control);
        const std::string what = std::string(c.key) + "=" + (c.stored ? c.stored : "<absent>");
        // Check marks report an int state (0 or 1); the other controls are plain check boxes.
        if (auto *m = d.findChild<CheckMark *>(name))
            EXPECT_EQ(m->Checked(), c.on ? 1 : 0) << what;
        else
            EXPECT_EQ(box(d, name)->isChecked(), c.on) << what;
    }
}

// One stored text goes to both SetColor2 and ColorNum. The colour takes leading digits, e.g.
// "65280xyz" gives 65280, shown as green 255. The theme keeps 1 to 10 and shows 7 for anything
// else, including 11 and "7.4".
TEST(FormSetDialog, ColoursAndThemeFromAbsentOrDamagedValues)
{
    const struct
    {
        const char *stored; // nullptr: removed
        const char *caption;
        QColor colour;
        int theme;
    } cases[] = {
        {nullptr, "0", Qt::black, 7},      {"", "0", Qt::black, 7},
        {"abc", "0", Qt::black, 7},        {"65280xyz", "65280", QColor(0, 255, 0), 7},
        {"1", "1", QColor(1, 0, 0), 1},    {"10", "10", QColor(10, 0, 0), 10},
        {"11", "11", QColor(11, 0, 0), 7}, {"7.4", "7.4", QColor(7, 0, 0), 7},
    };
    for (const auto &c : cases) {
        SettingsFixture settings;
        for (const char *key : {"SetColor2", "ColorNum"})
            if (c.stored)
                settings.set(key == std::string("ColorNum") ? "BarColor" : "LineColorSet", key, c.stored);
            else
                settings.remove(QString::fromLatin1(key));
        FormSet d;
        const char *what = c.stored ? c.stored : "<absent>";
        EXPECT_EQ(hiddenColour(d, 1), QString::fromLatin1(c.caption)) << what;
        EXPECT_EQ(swatch(d, 1), c.colour) << what;
        EXPECT_EQ(theme(d), c.theme) << what;
        // The other colour is untouched.
        EXPECT_EQ(hiddenColour(d, 0), "15923455");
    }
}

// When both keys are 1, only the second option is ticked; when both are 0 neither is, and saving
// writes back 0 and 0.
TEST(FormSetDialog, DestinationOptionsFollowTheLaterKey)
{
    const struct
    {
        const char *root, *self;
        bool shown0, shown1;
        const char *saved0, *saved1;
    } cases[] = {
        {"1", "1", false, true, "0", "1"},
        {"0", "0", false, false, "0", "0"},
        {"1", "0", true, false, "1", "0"},
        {"0", "1", false, true, "0", "1"},
    };
    for (const auto &c : cases) {
        SettingsFixture settings;
        settings.set("MusicTrans", "RootDir", c.root);
        settings.set("MusicTrans", "SelfDirSelect", c.self);
        {
            FormSet d;
            EXPECT_EQ(option(d, 0)->isChecked(), c.shown0) << c.root << c.self;
            EXPECT_EQ(option(d, 1)->isChecked(), c.shown1) << c.root << c.self;
            click(d, "isButton1");
        }
        EXPECT_EQ(IniFile::readValue(settings.path(), "MusicTrans", "RootDir"), c.saved0);
        EXPECT_EQ(IniFile::readValue(settings.path(), "MusicTrans", "SelfDirSelect"), c.saved1);
    }
}

// Command5 restores all column boxes and leaves the grid, file kinds and colours alone. Command4
// restores only the two colours.
TEST(FormSetDialog, RestoreButtonsChangeOnlyTheirOwnControls)
{
    SettingsFixture settings;
    for (int i = 0; i < 10; ++i)
        settings.set("ColumnHeaders", QStringLiteral("Colum%1").arg(i), "0");
    settings.set("LineColorSet", "SetColor1", "1");
    settings.set("LineColorSet", "SetColor2", "2");
    FormSet d;
    box(d, QStringLiteral("ChkGrid"))->setChecked(true);
    box(d, kindBox(0))->setChecked(false);

    click(d, "Command5");
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(box(d, columnBox(i))->isChecked()) << i;
    EXPECT_TRUE(box(d, QStringLiteral("ChkGrid"))->isChecked());
    EXPECT_FALSE(box(d, kindBox(0))->isChecked());
    EXPECT_EQ(hiddenColour(d, 0), "1");

    click(d, "Command4");
    EXPECT_EQ(hiddenColour(d, 0), "15923455");
    EXPECT_EQ(hiddenColour(d, 1), "12836859");
    // The default 15923455 shows as 0xFF, 0xF8, 0xF2, and 12836859 as 0xFB, 0xDF, 0xC3.
    EXPECT_EQ(swatch(d, 0), QColor(0xFF, 0xF8, 0xF2));
    EXPECT_EQ(swatch(d, 1), QColor(0xFB, 0xDF, 0xC3));
    EXPECT_FALSE(box(d, kindBox(0))->isChecked());
    // Nothing is written before "确定".
    EXPECT_EQ(IniFile::readValue(settings.path(), "ColumnHeaders", "Colum3"), "0");
}

// Each Command7 click adds one and wraps 10 back to 2, so 1 is never reached again: 10 goes to 2,
// 1 goes to 2, 7 to 8, 9 to 10.
TEST(FormSetDialog, ThemeButtonStepsTwoToTen)
{
    const struct { const char *stored; int next; } cases[] = {{"10", 2}, {"1", 2}, {"7", 8}, {"9", 10}};
    for (const auto &c : cases) {
        SettingsFixture settings;
        settings.set("BarColor", "ColorNum", c.stored);
        FormSet d;
        click(d, "Command7");
        EXPECT_EQ(theme(d), c.next) << c.stored;
    }
    SettingsFixture settings;
    settings.set("BarColor", "ColorNum", "2");
    FormSet d;
    QList<int> seen;
    for (int i = 0; i < 10; ++i) {
        click(d, "Command7");
        seen << theme(d);
    }
    EXPECT_EQ(seen, (QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 2, 3}));
}

// The colour prompt always opens at 0 rather than the current colour. A cancelled answer keeps the
// caption; a chosen one replaces only that swatch.
TEST(FormSetDialog, ColourDialogStartsBlackAndCancelChangesNothing)
{
    SettingsFixture settings;
    ColourDialogs dialogs;
    FormSet d;
    dialogs.colourAnswer.reset();
    QTest::mouseClick(child<QLabel>(d, QStringLiteral("Labelcolor(0)")), Qt::LeftButton);
    EXPECT_EQ(dialogs.colourInitials, QList<unsigned>{0u});
    EXPECT_EQ(hiddenColour(d, 0), "15923455");

    dialogs.colourAnswer = 0x00FF8000; // blue 255, green 128
    QTest::mouseClick(child<QLabel>(d, QStringLiteral("Labelcolor(0)")), Qt::LeftButton);
    EXPECT_EQ(dialogs.colourInitials, (QList<unsigned>{0u, 0u}));
    EXPECT_EQ(hiddenColour(d, 0), QString::number(0x00FF8000));
    // 0x00FF8000 shows as red 0, green 128, blue 255, since the low byte is red.
    EXPECT_EQ(swatch(d, 0), QColor(0, 128, 255));
    EXPECT_EQ(hiddenColour(d, 1), "12836859");
}

// Runs once with the Cancel button and once with the window's close box. Both must reject the
// dialog, leave the file byte for byte as it was, and keep ContinuousPlay off, despite browsing, a
// new destination and a colour restore.
TEST(FormSetDialog, CancelWritesNothingAndKeepsContinuousPlay)
{
    SettingsFixture settings;
    ScriptedDialogs dialogs;
    dialogs.folderAnswer = QStringLiteral("/home/ann/x");
    const QByteArray before = readAll(settings.path());
    SharedState::instance().ContinuousPlay = false;
    for (const bool closeBox : {false, true}) {
        FormSet d;
        box(d, kindBox(1))->setChecked(false);
        mark(d, "CheckMarkMusicplay")->setChecked(1);
        box(d, QStringLiteral("CheckSelfDir"))->setChecked(true);
        click(d, "cmdBrowse");
        ASSERT_TRUE(d.logic().setSelfDir(QStringLiteral("/media/p/a/"), &d));
        click(d, "Command4");
        if (closeBox) {
            d.show();
            d.close();
        } else {
            click(d, "isButton2");
        }
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(readAll(settings.path()), before);
    EXPECT_FALSE(SharedState::instance().ContinuousPlay);
}

// Accepting with MusicPlay unticked turns the shared ContinuousPlay flag off.
TEST(FormSetDialog, SavingTurnsContinuousPlayOff)
{
    SettingsFixture settings;
    settings.set("Other", "MusicPlay", "1");
    SharedState::instance().ContinuousPlay = true;
    FormSet d;
    mark(d, "CheckMarkMusicplay")->setChecked(0);
    click(d, "isButton1");
    EXPECT_FALSE(SharedState::instance().ContinuousPlay);
}

// Pointing the settings path into a directory that does not exist makes the save fail. One message
// names the path, the dialog stays open, and ContinuousPlay is expected off although MusicPlay was
// ticked.
TEST(FormSetDialog, AFileThatCannotBeWrittenIsReportedAndTheDialogStays)
{
    SettingsFixture settings;
    ScriptedDialogs dialogs;
    FormSet d;
    mark(d, "CheckMarkMusicplay")->setChecked(1);
    Settings::setFilePath(settings.dir() + QStringLiteral("/missing/QuavermoorSet.ini"));
    d.show();
    click(d, "isButton1");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("出现错误"));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("/missing/QuavermoorSet.ini")));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(SharedState::instance().ContinuousPlay);
}

// An empty folder answer keeps the text box, and the folder prompt starts at an empty path.
TEST(FormSetDialog, BrowsingForTheLyricFolder)
{
    SettingsFixture settings;
    settings.set("LyricsImport", "LyricsDir", "/home/ann/lrc");
    ScriptedDialogs dialogs;
    FormSet d;
    dialogs.folderAnswer.clear();
    click(d, "cmdBrowse");
    EXPECT_EQ(text(d, "TextLYCDir"), QStringLiteral("/home/ann/lrc"));
    EXPECT_EQ(dialogs.folderStarts, QStringList{QString()});
    // A name with a line break would break the settings file apart.
    dialogs.folderAnswer = QStringLiteral("/home/ann/a\nb");
    click(d, "cmdBrowse");
    EXPECT_EQ(text(d, "TextLYCDir"), QStringLiteral("/home/ann/lrc"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    // A destination path with a carriage return is refused too, and also raises a message.
    EXPECT_FALSE(d.logic().setSelfDir(QStringLiteral("/media/p/a\r/"), &d));
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(text(d, "TextLYCDir") == QStringLiteral("/home/ann/lrc"));
}

// Tabs map to pages {0, 1, 3, 2, 4}: tab 2 shows page 3 and tab 3 shows page 2. The front page
// moves to the shown position and the others stay where they are, only hidden. The visiting order
// 1, 2, 3, 4, 0 makes every switch leave a different page.
TEST(FormSetDialog, TabsBringTheirPagesToTheFront)
{
    SettingsFixture settings;
    FormSet d;
    const QPoint shown(Twips::toPx(150), Twips::toPx(480));
    EXPECT_EQ(d.frontPage(), 0);
    EXPECT_EQ(d.page(0)->pos(), shown);
    const int pageOfTab[] = {0, 1, 3, 2, 4};
    const char16_t *captions[] = {u"播放器支持格式", u"本地歌曲歌词同步", u"主界面定制", u"界面元素", u"其他选项"};
    for (const int tab : {1, 2, 3, 4, 0}) {
        const QPoint before = d.page(pageOfTab[(tab + 1) % 5])->pos();
        d.TabStrip1()->setCurrentIndex(tab);
        EXPECT_EQ(d.TabStrip1()->tabText(tab), QString::fromUtf16(captions[tab]));
        EXPECT_EQ(d.frontPage(), pageOfTab[tab]) << tab;
        EXPECT_EQ(d.page(pageOfTab[tab])->pos(), shown);
        EXPECT_EQ(d.childAt(shown + QPoint(2, 2)), d.page(pageOfTab[tab])) << tab;
        // The others stay where they were.
        EXPECT_EQ(d.page(pageOfTab[(tab + 1) % 5])->pos(), before);
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(d.page(p)->isHidden(), p != pageOfTab[tab]) << tab << " " << p;
    }
}

// The destination button reads the parent's Labelpanfu label. Only that exact caption disables it;
// an empty text or any other text leaves it enabled.
TEST(FormSetDialog, DestinationButtonIsDisabledOnlyAfterThePlayerWasForgotten)
{
    SettingsFixture settings;
    const struct { const char16_t *panfu; bool enabled; } cases[] = {
        {u"", true}, {u"播放器未设置", false}, {u"当前播放器磁盘[/media/p]", true}};
    for (const auto &c : cases) {
        QWidget main;
        auto *label = new QLabel(QString::fromUtf16(c.panfu), &main);
        label->setObjectName(QStringLiteral("Labelpanfu"));
        FormSet d(&main);
        EXPECT_EQ(child<QPushButton>(d, QStringLiteral("cmdSelfdir"))->isEnabled(), c.enabled);
    }
}

// The dialog opens modally, so trigger blocks; the zero-delay timer runs inside the modal loop,
// records the front page and rejects the dialog to let trigger return. MNU_SET opens page 0;
// setTrans and toolbar button 8 open page 1.
TEST(FormSetCommandsTest, MenuItemsAndToolbarKeyOpenTheRightPage)
{
    const ExpectModalWindows expected;
    SettingsFixture settings;
    Form1 form;
    FormSetCommands::attach(form);
    const struct { const char *item; int page; } cases[] = {{"MNU_SET", 0}, {"setTrans", 1}};
    for (const auto &c : cases) {
        int front = -1;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<FormSet *>(QApplication::activeModalWidget());
            // A failing ASSERT here leaves only the lambda, so front stays -1 and the later check
            // fails.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->parentWidget(), &form);
            front = d->frontPage();
            d->reject();
        });
        form.action(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(front, c.page) << c.item;
    }
    int front = -1;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<FormSet *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        front = d->frontPage();
        d->reject();
    });
    form.ToolbarButtonClick(8, QStringLiteral("changedir"));
    EXPECT_EQ(front, 1);

    // After the player was forgotten the destination chooser cannot be opened.
    form.label(QStringLiteral("Labelpanfu"))->setText(QStringLiteral("播放器未设置"));
    bool enabled = true;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<FormSet *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        enabled = d->findChild<QPushButton *>(QStringLiteral("cmdSelfdir"))->isEnabled();
        d->reject();
    });
    form.action(QStringLiteral("MNU_SET"))->trigger();
    EXPECT_FALSE(enabled);
    // Closed and gone: shut-down finds no settings window to unload.
    EXPECT_EQ(form.findChild<FormSet *>(), nullptr);
}

namespace {

// Why a control's text does not fit, or the empty text.
std::string clipped(const QWidget *w)
{
    // Returns an empty string when the text fits, otherwise a reason such as "width 120 > 100".
    // Labels with no text and widgets of other kinds are never reported.
    const QSize size = w->size();
    int need = 0;
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty())
            return {};
        if (l->wordWrap()) {
            // A wrapping label is judged by the height it needs at its current width instead of by
            // width.
            need = l->heightForWidth(size.width());
            return need > size.height() ? "height " + std::to_string(need) + " > " + std::to_string(size.height()) : "";
        }
        need = l->sizeHint().width();
    } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
        // A push button's hint has a style minimum beyond its text.
        need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 8;
    } else if (qobject_cast<const QAbstractButton *>(w)) {
        // Check boxes and radio buttons also fail if their hinted height exceeds the widget's by
        // more than 2 pixels.
        need = w->sizeHint().width();
        if (w->sizeHint().height() > size.height() + 2)
            return "height " + std::to_string(w->sizeHint().height()) + " > " + std::to_string(size.height());
    } else if (auto *m = qobject_cast<const CheckMark *>(w)) {
        need = m->sizeHint().width();
    } else {
        return {};
    }
    return need > size.width() ? "width " + std::to_string(need) + " > " + std::to_string(size.width()) : "";
}

} // namespace

TEST(FormSetLook, EveryTextFitsAndNothingOverlaps)
{
    SettingsFixture settings;
    FormSet d;
    d.show();
    for (int tab = 0; tab < 5; ++tab) {
        d.TabStrip1()->setCurrentIndex(tab);
        // Only visible widgets placed directly on the front page are checked; group boxes are left
        // out, since they surround other controls by design.
        QWidget *page = d.page(d.frontPage());
        // The controls placed directly on the page; frames only surround them.
        QList<QWidget *> placed;
        for (QWidget *w : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isHidden() && !qobject_cast<QGroupBox *>(w))
                placed << w;
        for (QWidget *w : placed) {
            EXPECT_EQ(clipped(w), std::string()) << w->objectName().toStdString();
            EXPECT_TRUE(page->rect().contains(w->geometry())) << w->objectName().toStdString();
            // Each overlapping pair is reported twice, once from each side.
            for (QWidget *other : placed)
                if (other != w && other->geometry().intersects(w->geometry()))
                    ADD_FAILURE() << w->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
        }
        // Saves a picture of each tab into the build directory.
        d.grab().save(QStringLiteral(QM_BINARY_DIR "/FormSet-tab%1.png").arg(tab + 1));
    }
    // The dialog's own direct children, such as its buttons, must fit too, and the tab strip must
    // be at least as wide as its hint.
    for (QWidget *w : d.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_EQ(clipped(w), std::string()) << w->objectName().toStdString();
    EXPECT_GE(d.TabStrip1()->width(), d.TabStrip1()->sizeHint().width());
}

TEST(FormSetLook, ChooserTextsFit)
{
    SettingsFixture settings;
    // Opens the drive chooser on the source directory, with a trailing slash, and checks its
    // direct children the same way.
    frmOpenDrive chooser(nullptr, nullptr, sourceDir() + QLatin1Char('/'));
    chooser.show();
    for (QWidget *w : chooser.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_EQ(clipped(w), std::string()) << w->objectName().toStdString();
    QTest::qWait(200);
    chooser.grab().save(QStringLiteral(QM_BINARY_DIR "/frmOpenDrive.png"));
}

// The window must be fixed size with no minimise or maximise buttons. The help button opens the
// help file URL and closes the dialog as rejected.
TEST(FormSetDialog, FixedWindowAndHelpButton)
{
    SettingsFixture settings;
    UrlCatcher catcher;
    FormSet d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置与配置"));
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    click(d, "isButton3");
    EXPECT_EQ(catcher.urls, QList<QUrl>{FrameCommands::helpFileUrl()});
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

// Keys alone reach each of the five check marks on its page by Tab and tick it with Space; the
// save writes what the keys set.
TEST(FormSetDialog, TabReachesEveryCheckMarkAndSpaceTicksIt)
{
    SettingsFixture settings;
    // Removing the five keys makes every mark start unticked, which the loop asserts before
    // pressing keys.
    for (const char *key : {"Lyrics", "MusicDirExist", "DelLrc", "NoSubDir", "MusicPlay"})
        settings.remove(QString::fromLatin1(key));
    FormSet d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    const struct { const char *mark; int tab; const char *section, *key; } marks[] = {
        {"CheckMarkSelfDir", 1, "MusicTrans", "MusicDirExist"}, {"CheckMarkLRC", 1, "LyricsImport", "Lyrics"},
        {"CheckMarkDelLRC", 4, "Other", "DelLrc"}, {"CheckMarkNoSubDir", 4, "Other", "NoSubDir"},
        {"CheckMarkMusicplay", 4, "Other", "MusicPlay"}};
    for (const auto &m : marks) {
        CheckMark *target = mark(d, m.mark);
        ASSERT_EQ(target->Checked(), 0) << m.mark;
        d.TabStrip1()->setCurrentIndex(m.tab);
        d.TabStrip1()->setFocus();
        // Tabs at most 60 times from the tab strip, so a mark unreachable by keys fails instead of
        // looping forever.
        for (int presses = 0; presses < 60 && QApplication::focusWidget() != target; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << m.mark << " is not reached by Tab";
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_EQ(target->Checked(), 1) << m.mark;
    }
    // Accepting must write 1 for each key the keyboard ticked.
    click(d, "isButton1");
    for (const auto &m : marks)
        EXPECT_EQ(IniFile::readValue(settings.path(), QLatin1String(m.section), QLatin1String(m.key)), "1") << m.key;
}
