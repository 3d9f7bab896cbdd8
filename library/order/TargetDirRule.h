#pragma once
#include <QString>

class FolderNames;

// Which folder of the player a song goes to: "Music/" under the root, the root, or the
// user's folder, from the MusicTrans settings.
class TargetDirRule
{
public:
    bool musicDirExist = false;
    bool rootDir = false;
    bool selfDirSelect = false;
    QString selfDir;

    // The settings as stored now.
    static TargetDirRule read();

    // Replaces dest by the destination under playerDrive (closing "/"); may create "Music"
    // on the chosen player, never once it is gone.
    // With no flag on the songs go to the root. Lookups go through names when given.
    void resolve(const QString &playerDrive, QString &dest, FolderNames *names = nullptr) const;
};

// The rule with the settings read afresh, into the caller's destination.
void ResolveTargetDir(QString &dest, FolderNames *names = nullptr);
