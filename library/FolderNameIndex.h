#pragma once
#include <QHash>
#include <QString>

// Finds ordinary files by name ignoring case across many lookups: each folder is listed once,
// at its first lookup. Files added or removed afterwards are not seen.
class FolderNameIndex
{
public:
    // The path of the file in folder named name ignoring case (an exact match preferred);
    // empty when there is none.
    QString find(const QString &folder, const QString &name);

private:
    QHash<QString, QHash<QString, QString>> m_folders; // folder → key → name as stored
};
