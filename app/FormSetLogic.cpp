#include "app/FormSetLogic.h"
#include "app/BrowseForFolder.h"
#include "app/DialogProvider.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "controls/TranslateColor.h"
#include "device/PlayerInfo.h"

#include <cmath>

const char *const FormSetLogic::KindKeys[KindCount] = {"TypeMp3", "TypeWma", "TypeWav", "TypeApe",
                                                       "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"};

namespace {

QString str(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

int checkedFrom(bool on)
{
    return on ? 1 : 0;
}

QString columnKey(int i)
{
    return QStringLiteral("Colum") + QString::number(i);
}

// Refused when chosen, so the user hears why before the dialog is saved.
bool storable(const QString &folder, QWidget *owner)
{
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
        MusicSupport[i] = Settings::readFlag(str("TypeSelect"), str(KindKeys[i]));
    for (int i = 0; i < ColumnCount; ++i)
        Columns[i] = Settings::readFlag(str("ColumnHeaders"), columnKey(i));
    Grid = Settings::readFlag(str("Gridlines"), str("Visible"));
    Colour[0] = Settings::readLenientNumber(str("LineColorSet"), str("SetColor1"));
    Colour[1] = Settings::readLenientNumber(str("LineColorSet"), str("SetColor2"));
    Lyrics = checkedFrom(Settings::readFlag(str("LyricsImport"), str("Lyrics")));
    MusicDir = Settings::readFlag(str("LyricsImport"), str("MusicDir"));
    LrcDirSet = Settings::readFlag(str("LyricsImport"), str("LrcDirSet"));
    LyricsDir = Settings::readText(str("LyricsImport"), str("LyricsDir"));
    // The preview offers themes 1 … 10 only; anything else leaves its design theme.
    const std::optional<int> theme = Settings::readStrictInt(str("BarColor"), str("ColorNum"));
    Theme = theme && *theme >= 1 && *theme <= 10 ? *theme : DesignTheme;
    DelLrc = checkedFrom(Settings::readFlag(str("Other"), str("DelLrc")));
    MusicDirExist = checkedFrom(Settings::readFlag(str("MusicTrans"), str("MusicDirExist")));
    // Selecting the second option button clears the first.
    RootDir = Settings::readFlag(str("MusicTrans"), str("RootDir"));
    SelfDirSelect = Settings::readFlag(str("MusicTrans"), str("SelfDirSelect"));
    if (SelfDirSelect)
        RootDir = false;
    SelfDir = Settings::readText(str("MusicTrans"), str("selfDir"));
    NoSubDir = checkedFrom(Settings::readFlag(str("Other"), str("NoSubDir")));
    MusicPlay = checkedFrom(Settings::readFlag(str("Other"), str("MusicPlay")));
}

bool FormSetLogic::save(const Writer &write) const
{
    bool ok = true;
    const auto put = [&](const char *section, const QString &key, const QString &value) {
        ok = write(str(section), key, value) && ok;
    };
    for (int i = 0; i < KindCount; ++i)
        put("TypeSelect", str(KindKeys[i]), flagText(MusicSupport[i]));
    for (int i = 0; i < ColumnCount; ++i)
        put("ColumnHeaders", columnKey(i), flagText(Columns[i]));
    put("Gridlines", str("Visible"), flagText(Grid));
    // Spelled so; keys match without regard to case, so these replace SetColor1/SetColor2.
    put("LineColorSet", str("Setcolor1"), colourText(0));
    put("LineColorSet", str("Setcolor2"), colourText(1));
    put("LyricsImport", str("Lyrics"), flagText(Lyrics == 1));
    put("LyricsImport", str("MusicDir"), flagText(MusicDir));
    put("LyricsImport", str("LrcDirSet"), flagText(LrcDirSet));
    // The folder stays in the file while its option is off.
    if (LrcDirSet)
        put("LyricsImport", str("LyricsDir"), LyricsDir);
    put("BarColor", str("ColorNum"), QString::number(Theme));
    put("Other", str("DelLrc"), flagText(DelLrc == 1));
    put("MusicTrans", str("MusicDirExist"), flagText(MusicDirExist == 1));
    put("MusicTrans", str("RootDir"), flagText(RootDir));
    put("MusicTrans", str("SelfDirSelect"), flagText(SelfDirSelect));
    put("MusicTrans", str("selfDir"), SelfDir);
    put("Other", str("NoSubDir"), flagText(NoSubDir == 1));
    put("Other", str("MusicPlay"), flagText(MusicPlay == 1));
    // A save that did not reach the file leaves the running program as it was too.
    if (ok)
        SharedState::instance().ContinuousPlay = MusicPlay == 1;
    return ok;
}

bool FormSetLogic::save() const
{
    return save(&Settings::write);
}

QString FormSetLogic::colourText(int index) const
{
    const double v = Colour[index];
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
    Colour = {double(DefaultColour1), double(DefaultColour2)};
}

void FormSetLogic::restoreColumns()
{
    Columns.fill(true);
}

void FormSetLogic::nextTheme()
{
    if (Theme > 9)
        Theme = 1;
    ++Theme;
}

bool FormSetLogic::chooseColour(int index, QWidget *owner)
{
    const std::optional<unsigned> chosen = DialogProvider::current().color(owner, 0);
    if (!chosen)
        return false;
    Colour[index] = double(*chosen);
    return true;
}

bool FormSetLogic::browseLyricsDir(QWidget *owner)
{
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
    return labelpanfuText != QString::fromUtf16(PlayerInfo::PlayerNotSetText);
}
