#include "library/order/TargetDirRule.h"
#include "core/SettingsKeys.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerCheck.h"
#include "library/FolderNames.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

TargetDirRule TargetDirRule::read()
{
    TargetDirRule rule;
    rule.musicDirExist = Settings::read(Keys::MusicDirExist);
    rule.rootDir = Settings::read(Keys::RootDir);
    rule.selfDirSelect = Settings::read(Keys::SelfDirSelect);
    rule.selfDir = Settings::read(Keys::SelfDir);
    return rule;
}

void TargetDirRule::resolve(const QString &playerDrive, QString &dest, FolderNames *names) const
{
    if (playerDrive.isEmpty())
        return; // no player was ever chosen: nothing on the computer's own disk is a destination
    if (musicDirExist) {
        FolderNames local;
        FolderNames &lookup = names ? *names : local;
        QString music = lookup.find(playerDrive, QStringLiteral("Music"));
        if (music.isEmpty()) {
            music = QStringLiteral("Music");
            // Only on the player itself: the bare folder of one unmounted is the computer's disk.
            // A folder that could not be made leaves the copies to fail and say why.
            const CheckedFolder root = PlayerCheck::openFolder(playerDrive);
            if (root.isOpen() && (::mkdirat(root.fd(), "Music", 0777) == 0 || errno == EEXIST))
                lookup.forget(playerDrive);
        }
        // An existing "music" folder of another letter case is the same folder on the player.
        dest = playerDrive + music + QLatin1Char('/');
        return;
    }
    if (!rootDir && selfDirSelect) {
        QString test = selfDir;
        if (test.endsWith(QLatin1Char('/')))
            test.chop(1);
        test = test.trimmed();
        const QString clean = QDir::cleanPath(test);
        // The folder must exist, be a folder, and lie inside the player's root.
        const bool inside = !test.isEmpty() && clean.startsWith(playerDrive) && clean.size() > playerDrive.size();
        if (inside && QFileInfo(test).isDir()) {
            // Blanks around the stored text would name another folder here.
            dest = test;
            if (!dest.endsWith(QLatin1Char('/')))
                dest += QLatin1Char('/');
            return;
        }
    }
    dest = playerDrive;
}

void ResolveTargetDir(QString &dest, FolderNames *names)
{
    TargetDirRule::read().resolve(ChosenPlayer::instance().drive(), dest, names);
}
