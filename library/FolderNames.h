#pragma once
#include "core/LyricName.h"

#include <QHash>
#include <QSet>
#include <QString>

// File-name lookups that ignore letter case, as the player's FAT and exFAT disks do. Each
// folder is listed at most once per instance, so one pass over many songs stays cheap.
class FolderNames
{
public:
    // The name of the entry of folder (closing "/") that equals name ignoring case; empty
    // when there is none or folder is empty.
    QString find(const QString &folder, const QString &name);
    bool contains(const QString &folder, const QString &name) { return !find(folder, name).isEmpty(); }
    // The name of songName's lyric file in folder, in any letter case (LyricName through these
    // listings); empty when there is none.
    QString lyricOf(const QString &folder, const QString &songName) { return LyricName::find(folder, songName, *this); }
    // The entry's name as the listing spells it (find may answer with name itself where the
    // file system found it without regard to case).
    QString listed(const QString &folder, const QString &name);
    // The folder changed on disk: list it again at its next lookup.
    void forget(const QString &folder);
    // A file of that name was just made in folder: later lookups find it without a new listing.
    void add(const QString &folder, const QString &name);
    // Whether the file system of folder takes two names that differ only in letter case for one
    // (FAT, exFAT): asked of the file system itself, once per folder.
    bool ignoresCase(const QString &folder);

    static bool sameName(const QString &a, const QString &b);

private:
    QHash<QString, QString> &listing(const QString &folder);

    QHash<QString, QHash<QString, QString>> m_listings; // folder -> folded name -> name
    QSet<QString> m_bothCases; // folders listed with two entries that differ only in case
    QHash<QString, bool> m_ignoresCase;
};
