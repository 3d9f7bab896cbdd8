/*
 * Reads and writes the settings file at filePath: the override set for tests, or QuavermoorSet.ini
 * beside the program. Every reader fetches the raw text anew and parses it one of three ways.
 * Flags are read strictly and fall back to the key's offered value, lenient numbers take the
 * leading number, and strict numbers are rounded to a 32-bit int. Writers pass the text on to
 * IniFile::writeValue.
 */
#include "core/Settings.h"
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>
#include <type_traits>

namespace Settings {

namespace {
QString &overridePath()
{
    // A function-local static, so the path exists at first use; empty means no override.
    static QString path;
    return path;
}

// The offered value of a declared flag; false for any other key.
bool offeredFlag(const QString &section, const QString &key)
{
    bool offered = false;
    // Visits every declared key, but only FlagKey entries can match; section and name are compared
    // without regard to case, like the INI reader.
    Keys::forEach([&](const auto &k) {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, FlagKey>) {
            if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
                && key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
                offered = k.offered;
        }
    });
    return offered;
}

// The text as a number and nothing but blanks around it.
std::optional<double> strictNumber(const QString &text)
{
    bool ok = false;
    // The trimmed text must parse whole, so " 1 " gives 1 while "1x" fails; infinities and NaN are
    // rejected too.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool flagFrom(const QString &text, bool offered)
{
    const std::optional<double> v = strictNumber(text);
    // "1", "1.0" and "1e0" are on; "0" or "2" are off; an empty text or "yes" gives the offered
    // value.
    return v ? *v == 1.0 : offered;
}

double lenientFrom(const QString &text)
{
    // Example: "  12.5px" gives 12.5, "-.3e2x" gives -30, and "abc" gives 0.
    static const QRegularExpression leading(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

std::optional<int> strictIntFrom(const QString &text)
{
    const std::optional<double> v = strictNumber(text);
    if (!v)
        return std::nullopt;
    // Halves round to even under the default mode, so 2.5 gives 2 and 3.5 gives 4. A value such as
    // 3e9 is out of int range and gives none.
    const double r = std::nearbyint(*v);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return int(r);
}

template <typename Key>
QString readKey(const Key &key)
{
    return readText(QLatin1String(key.section), QLatin1String(key.name));
}
} // namespace

QString filePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QuavermoorSet.ini");
}

void setFilePath(const QString &path)
{
    overridePath() = path;
}

QString readText(const QString &section, const QString &key)
{
    // Helpers' ReadIniValue takes the file as its last argument.
    return ReadIniValue(section, key, filePath());
}

bool readFlag(const QString &section, const QString &key)
{
    return flagFrom(readText(section, key), offeredFlag(section, key));
}

double readLenientNumber(const QString &section, const QString &key)
{
    return lenientFrom(readText(section, key));
}

std::optional<int> readStrictInt(const QString &section, const QString &key)
{
    return strictIntFrom(readText(section, key));
}

bool read(const FlagKey &key)
{
    return flagFrom(readKey(key), key.offered);
}

double read(const LenientNumberKey &key)
{
    return lenientFrom(readKey(key));
}

std::optional<int> read(const StrictNumberKey &key)
{
    return strictIntFrom(readKey(key));
}

QString read(const TextKey &key)
{
    return readKey(key);
}

bool write(const QString &section, const QString &key, const QString &value)
{
    return IniFile::writeValue(filePath(), section, key, value);
}

bool write(const FlagKey &key, bool on)
{
    // Stored as "1" or "0", which flagFrom reads back exactly.
    return write(QLatin1String(key.section), QLatin1String(key.name), on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool write(const TextKey &key, const QString &value)
{
    return write(QLatin1String(key.section), QLatin1String(key.name), value);
}

bool storable(const QString &value)
{
    return IniFile::storable(value);
}

QString unstorableText()
{
    return QStringLiteral("文件夹名称中含有换行符,无法保存到设置文件中。");
}

} // namespace Settings
