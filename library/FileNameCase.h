#pragma once
#include <QHash>
#include <QSet>
#include <QString>

// File-name tests that ignore letter case, as the player's FAT and exFAT disks do. Every such
// test (lyric files, names already present) goes through here.
namespace FileNameCase {

// The form in which two names that differ only in case are equal.
QString key(const QString &name);
bool sameName(const QString &a, const QString &b);

// The path of the ordinary file in folder whose name equals name ignoring case; empty when
// there is none. An exact match is preferred.
QString findFile(const QString &folder, const QString &name);

// The keys of the names of the ordinary files in folder; with a suffix, only the names that
// end with it (ignoring case). Empty when the folder cannot be read.
QSet<QString> fileKeys(const QString &folder, const QString &suffix = QString());
// The ordinary files of folder by key, each with its name as stored.
QHash<QString, QString> fileNames(const QString &folder);

} // namespace FileNameCase
