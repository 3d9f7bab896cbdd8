#pragma once
#include <QString>
#include <QtGlobal>

// A private-profile (INI) file, read as the Windows profile reader reads it: lines end at CR LF,
// CR or LF; keys before the first section line belong to the section named ""; section and key
// names are trimmed and found without regard to case, and the first match wins; only a line
// starting with ";" is a comment. Writing replaces a present key in place (keeping its stored
// spelling), adds an absent key at the end of its section and an absent section at the end of
// the file; every other byte of the file stays as it was.
class IniFile
{
public:
    // Far above any real settings file; a larger file counts as unreadable.
    static constexpr qint64 MaxFileBytes = 1 << 20;

    // The value as stored, or the empty text for an absent or unreadable file, section or key.
    // Value bytes that are not valid UTF-8 are read as GB18030.
    static QString readValue(const QString &file, const QString &section, const QString &key);
    // Creates the file when missing; replaces it through a checked temporary file otherwise.
    // False, with the file untouched, when the value cannot be stored (see storable), when the
    // file exists but cannot be read, or when the new file could not be written whole.
    static bool writeValue(const QString &file, const QString &section, const QString &key,
                           const QString &value);
    // A CR or LF would end the key's line early and make the rest lines of their own.
    static bool storable(const QString &value);
};
