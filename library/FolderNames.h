#pragma once
#include <QHash>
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
    // The folder changed on disk: list it again at its next lookup.
    void forget(const QString &folder);
    // A file of that name was just made in folder: later lookups find it without a new listing.
    void add(const QString &folder, const QString &name);

    static bool sameName(const QString &a, const QString &b);

private:
    QHash<QString, QHash<QString, QString>> m_listings; // folder -> folded name -> name
};
