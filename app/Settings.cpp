/*
 * Reads and writes program settings in an INI file, by default next to the executable. A set
 * override path replaces that file. Each reader applies its own rules on top of readText. readFlag
 * accepts only 1 as true and falls back to offeredFlag when the value is not a number.
 * readLenientNumber takes a leading number, and readStrictInt needs the whole text to be a number.
 */
#include "app/Settings.h"
#include "app/Helpers.h"
#include "app/IniFile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>

namespace Settings {

namespace {
QString &overridePath()
{
    // While this is empty, the file next to the executable is used.
    static QString path;
    return path;
}

// The values the program itself offers for flags that hold no number.
bool offeredFlag(const QString &section, const QString &key)
{
    // Examples: any key in TypeSelect gives true; in ColumnHeaders, "Colum3" gives true and
    // "ColumLen3" gives false.
    if (section.compare(QLatin1String("TypeSelect"), Qt::CaseInsensitive) == 0)
        return true;
    if (section.compare(QLatin1String("ColumnHeaders"), Qt::CaseInsensitive) == 0
        && key.startsWith(QLatin1String("Colum"), Qt::CaseInsensitive)
        && !key.startsWith(QLatin1String("ColumLen"), Qt::CaseInsensitive))
        return true;
    return false;
}

// The text as a number and nothing but blanks around it.
std::optional<double> strictNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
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
    return ReadIniValue(section, key, filePath());
}

bool readFlag(const QString &section, const QString &key)
{
    const std::optional<double> v = strictNumber(readText(section, key));
    // Only the value 1 counts as true, so "1.0" is true and "2" is false; a missing or non-numeric
    // value uses offeredFlag.
    return v ? *v == 1.0 : offeredFlag(section, key);
}

double readLenientNumber(const QString &section, const QString &key)
{
    static const QRegularExpression leading(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = leading.match(readText(section, key));
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

std::optional<int> readStrictInt(const QString &section, const QString &key)
{
    const std::optional<double> v = strictNumber(readText(section, key));
    if (!v)
        return std::nullopt;
    // Rounded in the current rounding mode before the int range check, so 2147483647.4 is
    // accepted.
    const double r = std::nearbyint(*v);
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return int(r);
}

bool write(const QString &section, const QString &key, const QString &value)
{
    return IniFile::writeValue(filePath(), section, key, value);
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
