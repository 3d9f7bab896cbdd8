#include "library/FolderNames.h"

#include <QDir>
#include <QFileInfo>

QString FolderNames::find(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // A FAT disk answers the exact test without regard to case already.
    if (QFileInfo::exists(folder + name))
        return name;
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        QHash<QString, QString> names;
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            names.insert(entry.toCaseFolded(), entry);
        it = m_listings.insert(folder, names);
    }
    return it->value(name.toCaseFolded());
}

void FolderNames::forget(const QString &folder)
{
    m_listings.remove(folder);
}

void FolderNames::add(const QString &folder, const QString &name)
{
    const auto it = m_listings.find(folder);
    if (it != m_listings.end())
        it->insert(name.toCaseFolded(), name);
}

bool FolderNames::sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}
