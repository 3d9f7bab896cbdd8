#pragma once
#include <QByteArray>
#include <QString>

// A path the program's texts can hold for a mount point whose name is not valid UTF-8.
// QString file names go through UTF-8, which cannot carry such bytes, so the folder is reached
// through a symbolic link with a readable name in a private folder of the user's.
class MountAlias
{
public:
    // The text that reaches the folder whose path is raw: its own decoded name when that
    // encodes back to raw, else the link to it; empty when no link could be made.
    static QString reachablePath(const QByteArray &raw);
    // The private folder the links lie in, made when missing; empty when none is safe to use.
    static QByteArray folder();
};
