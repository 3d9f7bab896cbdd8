#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>

// Small text, number and path helpers shared by every subsystem. None keeps state.

// One value of an INI file by section and key; empty when absent. Values are cut to 9999 characters.
QString ReadIniValue(const QString &section, const QString &key, const QString &file);

// Joins the two unsigned 32-bit halves of a 64-bit count (given as signed, low half first).
double LargeIntToDouble(int32_t low, int32_t high);

// "1023 Bytes", "1.50 KB", "3.34 MB", "4.66 GB".
QString FormatSize(double bytes);

// Milliseconds as "mm:ss"; minutes are not capped.
QString FormatTime(double ms);

// Milliseconds as "mm分ss秒r毫秒".
QString FormatTimeLong(double ms);

// The text in front of the last "."; a name without "." comes back unchanged.
QString StripExtension(const QString &name);

// Cuts the head of text up to and including the first delimiter; empty when there is none.
QString SplitFirst(QString &text, QChar delimiter);

// The kind text of a file name: its last three characters when its last "." stands three
// before the end, else its last four, upper-cased ("MP3", "FLAC", "X.RA").
QString KindText(const QString &fileName);

// The text without leading and trailing blanks (spaces only; tabs stay), as the list file and
// the search trim their texts.
QString TrimBlanks(QStringView text);

// After a deletion: whether the file is still at the path, or its folder cannot be reached any
// more (the disk is gone), so the deletion cannot be taken as done.
bool fileStays(const QString &path);
