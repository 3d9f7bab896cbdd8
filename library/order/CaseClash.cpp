/*
 * Keeps, under one mutex, the names a run has claimed per folder, keyed by the case-folded folder
 * and name. A name already spelled another way, whether by the run or on the disk, is refused.
 */
#include "library/order/CaseClash.h"
#include "library/FolderNames.h"

QString CaseClash::key(const QString &folder, const QString &name)
{
    // Folder and name are joined before folding, so "Music/" with "Song.mp3" and "music/" with
    // "song.MP3" share one key.
    return (folder + name).toCaseFolded();
}

CaseClash::Clash CaseClash::claim(const QString &folder, const QString &name, const QString &source,
                                  bool ignoresCase, FolderNames &names)
{
    if (!ignoresCase)
        return {};
    const QString k = key(folder, name);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_claims.constFind(k); it != m_claims.constEnd() && it->name != name)
            return {it->name, it->source};
    }
    // The same name is the design's replace; only another spelling is a different song.
    const QString onDisk = names.listed(folder, name);
    // The disk's own spelling comes back with an empty source, which stands reports as always
    // standing.
    if (!onDisk.isEmpty() && onDisk != name)
        return {onDisk, QString()};
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Overwrites a claim of the same spelling, so the latest source holds the name.
    m_claims.insert(k, {name, source});
    return {};
}

void CaseClash::release(const QString &folder, const QString &name)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_claims.find(key(folder, name));
    // Only the exact spelling that claimed the name may release it; another spelling leaves the
    // claim in place.
    if (it != m_claims.end() && it->name == name)
        m_claims.erase(it);
}

bool CaseClash::stands(const QString &folder, const Clash &clash)
{
    if (clash.source.isEmpty())
        return true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_claims.constFind(key(folder, clash.name));
    return it != m_claims.constEnd() && it->name == clash.name && it->source == clash.source;
}

QString CaseClash::reason(const CaseClash::Clash &clash)
{
    const QString quoted = QStringLiteral("“") + clash.name + QStringLiteral("”");
    if (clash.source.isEmpty())
        return QStringLiteral("播放器不区分文件名的大小写,播放器上已有同名的") + quoted
               + QStringLiteral(",未复制,以免将其覆盖");
    return QStringLiteral("播放器不区分文件名的大小写,与本次传输的") + quoted + QStringLiteral(" (") + clash.source
           + QStringLiteral(") 同名,未复制,以免将其覆盖");
}
