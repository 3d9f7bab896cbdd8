#pragma once
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "common/TestPaths.h"
#include "device/ChosenPlayer.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A private settings file, copied from the program's default file, with some values changed.
class SettingsFixture
{
public:
    SettingsFixture()
    {
        m_path = m_dir.path() + QStringLiteral("/QuavermoorSet.ini");
        QFile::copy(sourceDir() + QStringLiteral("/app/QuavermoorSet.default.ini"), m_path);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        Settings::setFilePath(m_path);
        SharedState::reset();
        ChosenPlayer::reset();
    }
    ~SettingsFixture() { Settings::setFilePath(QString()); }

    void set(const QString &section, const QString &key, const QString &value)
    {
        IniFile::writeValue(m_path, section, key, value);
    }
    // Drops the key from the file (keys of the default file are unique across sections).
    void remove(const QString &key)
    {
        QFile f(m_path);
        f.open(QIODevice::ReadOnly);
        QStringList kept;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
                kept << line;
        f.close();
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(kept.join(QLatin1Char('\n')).toUtf8());
    }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
