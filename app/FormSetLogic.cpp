/*
 * Moves the settings between the settings file and FormSetLogic's public members. load reads each
 * key through Settings::read into the member the dialog shows. save passes every member to a
 * Writer, and its overload without arguments writes through Settings::write. The other methods
 * change one member at a time for the dialog's buttons; the two folder setters refuse folders that
 * Settings cannot store before they change anything.
 */
#include "app/FormSetLogic.h"
#include "core/BrowseForFolder.h"
#include "core/DialogProvider.h"
#include "core/SettingsKeys.h"
#include "core/SharedState.h"
#include "controls/TranslateColor.h"
#include "device/PlayerInfo.h"
#include "library/SongKinds.h"

#include <cmath>

// load and save index the song kinds table by i < KindCount, so the two must have the same length.
static_assert(FormSetLogic::KindCount == std::size(SongKinds::kinds));

namespace {

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Turns a boolean setting into a CheckMark's Checked number, 1 or 0.
int checkedFrom(bool on)
{
    return on ? 1 : 0;
}

// Refused when chosen, so the user hears why before the dialog is saved.
bool storable(const QString &folder, QWidget *owner)
{
    // A refused folder is reported at once, with the owner as the parent of the message box.
    if (Settings::storable(folder))
        return true;
    DialogProvider::current().message(owner, QMessageBox::Information, QStringLiteral("出现错误"),
                                      Settings::unstorableText());
    return false;
}

} // namespace

void FormSetLogic::load()
{
    for (int i = 0; i < KindCount; ++i)
        MusicSupport[i] = Settings::read(SongKinds::kinds[i].key);
    for (int i = 0; i < ColumnCount; ++i)
        Columns[i] = Settings::read(Keys::Column[i]);
    Grid = Settings::read(Keys::GridLines);
    Colour[0] = Settings::read(Keys::RowColour1);
    Colour[1] = Settings::read(Keys::RowColour2);
    Lyrics = checkedFrom(Settings::read(Keys::LyricsTravel));
    MusicDir = Settings::read(Keys::LyricsBesideSong);
    LrcDirSet = Settings::read(Keys::LyricsFromFolder);
    LyricsDir = Settings::read(Keys::LyricsFolder);
    // The preview offers themes 1 … 10 only; anything else leaves its design theme.
    const std::optional<int> theme = Settings::read(Keys::BarTheme);
    // For example, a stored 0 or 11 loads as DesignTheme, and 7 stays 7.
    Theme = theme && *theme >= 1 && *theme <= 10 ? *theme : DesignTheme;
    DelLrc = checkedFrom(Settings::read(Keys::DeleteLyrics));
    MusicDirExist = checkedFrom(Settings::read(Keys::MusicDirExist));
    // Selecting the second option button clears the first.
    RootDir = Settings::read(Keys::RootDir);
    SelfDirSelect = Settings::read(Keys::SelfDirSelect);
    if (SelfDirSelect)
        RootDir = false;
    SelfDir = Settings::read(Keys::SelfDir);
    NoSubDir = checkedFrom(Settings::read(Keys::NoSubDir));
    MusicPlay = checkedFrom(Settings::read(Keys::ContinuousPlay));
}

bool FormSetLogic::save(const Writer &write) const
{
    bool ok = true;
    const auto putAs = [&](const char *section, const char *name, const QString &value) {
        // write is called before the && with ok, so a key that fails does not keep the later keys
        // from being written.
        ok = write(QLatin1String(section), QLatin1String(name), value) && ok;
    };
    // Takes any key type that has section and name members, as the song kind keys and Keys entries
    // do.
    const auto put = [&](const auto &key, const QString &value) { putAs(key.section, key.name, value); };
    for (int i = 0; i < KindCount; ++i)
        put(SongKinds::kinds[i].key, flagText(MusicSupport[i]));
    for (int i = 0; i < ColumnCount; ++i)
        put(Keys::Column[i], flagText(Columns[i]));
    put(Keys::GridLines, flagText(Grid));
    // Spelled so; keys match without regard to case, so these replace SetColor1/SetColor2.
    putAs(Keys::RowColour1.section, "Setcolor1", colourText(0));
    putAs(Keys::RowColour2.section, "Setcolor2", colourText(1));
    // Only a Checked number of exactly 1 is saved as "1"; any other number is saved as "0".
    put(Keys::LyricsTravel, flagText(Lyrics == 1));
    put(Keys::LyricsBesideSong, flagText(MusicDir));
    put(Keys::LyricsFromFolder, flagText(LrcDirSet));
    // The folder stays in the file while its option is off.
    if (LrcDirSet)
        put(Keys::LyricsFolder, LyricsDir);
    put(Keys::BarTheme, QString::number(Theme));
    put(Keys::DeleteLyrics, flagText(DelLrc == 1));
    put(Keys::MusicDirExist, flagText(MusicDirExist == 1));
    put(Keys::RootDir, flagText(RootDir));
    put(Keys::SelfDirSelect, flagText(SelfDirSelect));
    put(Keys::SelfDir, SelfDir);
    put(Keys::NoSubDir, flagText(NoSubDir == 1));
    put(Keys::ContinuousPlay, flagText(MusicPlay == 1));
    // A save that did not reach the file leaves the running program as it was too.
    if (ok)
        SharedState::instance().ContinuousPlay = MusicPlay == 1;
    return ok;
}

bool FormSetLogic::save() const
{
    return save([](const QString &section, const QString &key, const QString &value) {
        return Settings::write(section, key, value);
    });
}

QString FormSetLogic::colourText(int index) const
{
    const double v = Colour[index];
    // A whole number below 1e15 prints without an exponent, for example 16777215.0 gives
    // "16777215"; any other number gives up to 15 significant digits, so 1.5 gives "1.5".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QColor FormSetLogic::swatchColour(int index) const
{
    const double v = Colour[index];
    // Wraps like a 32-bit colour number; a number far outside that range names none.
    const unsigned bits = std::fabs(v) < 9e18 ? unsigned(std::llround(v)) : 0u;
    const QColor c = TranslateColor(bits);
    return c.isValid() ? c : QColor(Qt::black);
}

void FormSetLogic::restoreColours()
{
    // Both swatches go back to the values offered for their keys.
    Colour = {*Keys::RowColour1.offered, *Keys::RowColour2.offered};
}

void FormSetLogic::restoreColumns()
{
    Columns.fill(true);
}

void FormSetLogic::nextTheme()
{
    // 10 becomes 2 through 1, and 3 becomes 4.
    if (Theme > 9)
        Theme = 1;
    ++Theme;
}

bool FormSetLogic::chooseColour(int index, QWidget *owner)
{
    // The dialog opens on colour 0, whatever the swatch shows.
    const std::optional<unsigned> chosen = DialogProvider::current().color(owner, 0);
    if (!chosen)
        return false;
    Colour[index] = double(*chosen);
    return true;
}

bool FormSetLogic::browseLyricsDir(QWidget *owner)
{
    // The browser is given an empty start folder.
    QString start;
    const QString chosen = BrowseForFolder(owner, start, QStringLiteral("  请选择您本地磁盘上的歌词存放文件夹."));
    if (chosen.isEmpty() || !storable(chosen, owner))
        return false;
    LyricsDir = chosen;
    return true;
}

bool FormSetLogic::setSelfDir(const QString &folder, QWidget *owner)
{
    if (!storable(folder, owner))
        return false;
    SelfDir = folder;
    return true;
}

bool FormSetLogic::selfDirButtonEnabled(const QString &labelpanfuText)
{
    // Any text other than the "player not set" text enables the button, so an empty label does
    // too.
    return labelpanfuText != QString::fromUtf16(PlayerInfo::PlayerNotSetText);
}
