#pragma once
#include "core/SettingsKeys.h"

#include <QColor>
#include <QString>
#include <array>
#include <functional>

class QWidget;

// What the settings dialog loads, shows and saves, apart from its widgets. One member per
// control that holds a setting; check marks keep their Checked number (1 on, 0 off).
class FormSetLogic
{
public:
    using Writer = std::function<bool(const QString &section, const QString &key, const QString &value)>;

    static constexpr int KindCount = 8;
    static constexpr int ColumnCount = 10;
    static constexpr int DesignTheme = *Keys::BarTheme.offered;

    std::array<bool, KindCount> MusicSupport{}; // ChkMusicSupport(0) … (7)
    std::array<bool, ColumnCount> Columns{};    // ChkCoum(0) … (9)
    bool Grid = false;                          // ChkGrid
    std::array<double, 2> Colour{};             // Labelcolor(i), as read (lenient)
    int Lyrics = 0;                             // CheckMarkLRC
    bool MusicDir = false;                      // CheckLRC
    bool LrcDirSet = false;                     // CheckSelfDir
    QString LyricsDir;                          // TextLYCDir
    int Theme = DesignTheme;                    // PBarView
    int DelLrc = 0;                             // CheckMarkDelLRC
    int MusicDirExist = 0;                      // CheckMarkSelfDir
    bool RootDir = false;                       // Option1(0)
    bool SelfDirSelect = false;                 // Option1(1)
    QString SelfDir;                            // TxtSelfDir
    int NoSubDir = 0;                           // CheckMarkNoSubDir
    int MusicPlay = 0;                          // CheckMarkMusicplay

    // Fills every member from the settings file.
    void load();
    // Writes every member in the dialog's order, then sets ContinuousPlay. False when a key
    // could not be written (every key is still tried, ContinuousPlay is left alone).
    bool save(const Writer &write) const;
    bool save() const;

    // The hidden caption Labelcolor1(i): the colour number as decimal text, saved as it reads.
    QString colourText(int index) const;
    // The swatch's back colour; black for a number that names no colour.
    QColor swatchColour(int index) const;

    // "还原默认颜色" and "恢复默认设置(&H)".
    void restoreColours();
    void restoreColumns();
    // "配色切换(&H)": steps through the themes 2 … 10, from 10 back to 2.
    void nextTheme();

    // The colour dialog for swatch index (initial colour 0); false when cancelled.
    bool chooseColour(int index, QWidget *owner);
    // The lyric folder from the folder browser; false when cancelled or refused.
    bool browseLyricsDir(QWidget *owner);
    // The destination folder chosen on the player; false when refused.
    bool setSelfDir(const QString &folder, QWidget *owner);

    // cmdSelfdir stays enabled unless the main window's Labelpanfu says no player is set.
    static bool selfDirButtonEnabled(const QString &labelpanfuText);
};
