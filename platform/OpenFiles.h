#pragma once
#include <QList>
#include <QString>

// The program's own open descriptors, from /proc/self/fd.
namespace OpenFiles {

struct Descriptor
{
    int fd = -1;
    QString target; // what the descriptor points at: a path, or "pipe:[…]", "socket:[…]"
};

QList<Descriptor> list();
// True when path lies inside folder, compared at whole path components ("/media/p" holds
// "/media/p/a.mp3" and "/media/p", never "/media/p2/a.mp3").
bool liesInside(const QString &path, const QString &folder);
// Points fd at /dev/null (its close-on-exec flag kept), so its number stays taken and
// whoever owns it reads end-of-file from then on. False when that fails.
bool release(int fd);

} // namespace OpenFiles
