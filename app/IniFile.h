#pragma once
#include <QString>

// A private-profile (INI) file: sections and keys are found without regard to case and the
// first match wins; writing replaces a present key in place, adds an absent key at the end of
// its section and an absent section at the end of the file, and keeps every other line.
class IniFile
{
public:
    // The value as stored, or the empty text for an absent file, section or key.
    static QString readValue(const QString &file, const QString &section, const QString &key);
    // Creates the file when missing. Written to a temporary file renamed over the old one.
    static bool writeValue(const QString &file, const QString &section, const QString &key,
                           const QString &value);
};
