#pragma once
#include <QByteArray>
#include <QString>

// A temporary folder that is removed whole when it goes, whatever its entries are named:
// QTemporaryDir names them through QString and leaves behind those whose names are not UTF-8
// (GBK-named folders, as a Windows disk brings them).
class ScratchDir
{
public:
    ScratchDir(); // under QDir::tempPath(), named after the program
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const;
    QByteArray rawPath() const { return m_path; }

    // Removes path and everything under it by raw names, not following links; true when gone.
    static bool removeTree(const QByteArray &path);

private:
    QByteArray m_path;
};
