/*
 * Keeps a run-long list of release callbacks, created on first use, and calls each one in order of
 * registration with the folder being released.
 */
#include "core/FileHolders.h"

#include <QVector>

namespace FileHolders {

namespace {
QVector<Release> &holders()
{
    static QVector<Release> list;
    return list;
}
} // namespace

void add(Release release)
{
    holders().append(std::move(release));
}

void releaseInside(const QString &folder)
{
    for (const Release &release : holders())
        release(folder);
}

} // namespace FileHolders
