/*
 * Builds system paths under the optional QUAVERMOOR_SYSROOT prefix, with trailing slashes dropped,
 * and strips that prefix again.
 */
#include "platform/SystemPaths.h"

#include <QByteArray>
#include <QtGlobal>

namespace SystemPaths {

QString sysRoot()
{
    QString root = qEnvironmentVariable("QUAVERMOOR_SYSROOT");
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString path(const QString &absolute)
{
    return sysRoot() + absolute;
}

QString stripRoot(const QString &path)
{
    const QString root = sysRoot();
    // The root plus a slash must match, so /tmp/rootx is kept whole for the root /tmp/root.
    if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
        return path.mid(root.size());
    return path;
}

} // namespace SystemPaths
