#pragma once
#include <QHash>
#include <QString>
#include <mutex>

class FolderNames;

// One song per name on a player whose file system ignores letter case: a song is not copied
// over another of the same name in another case, whether the disk holds that one already or
// the same run copies it. The names a run copies are claimed as it makes each song ready, on
// whichever thread does that.
class CaseClash
{
public:
    // What a song would land on; empty when nothing.
    struct Clash
    {
        QString name;   // the other song's name
        QString source; // the other song's source when this run copies it, empty for the disk's own
        bool isEmpty() const { return name.isEmpty(); }
    };

    // Claims name in folder (closing "/") for the song from source, unless on a file system
    // that ignores case (ignoresCase) the disk (looked up through names) or an earlier claim
    // holds the name in another case: then that one, and nothing is claimed.
    Clash claim(const QString &folder, const QString &name, const QString &source, bool ignoresCase,
                FolderNames &names);
    // The song claimed did not arrive: a later one may take the name.
    void release(const QString &folder, const QString &name);
    // Whether clash, found for a song of this run, still stands.
    bool stands(const QString &folder, const Clash &clash);

    // Why the song was not copied, for the user.
    static QString reason(const Clash &clash);

private:
    static QString key(const QString &folder, const QString &name);

    std::mutex m_mutex;
    struct Claimed
    {
        QString name, source;
    };
    QHash<QString, Claimed> m_claims; // folded folder and name -> the song that claimed it
};
