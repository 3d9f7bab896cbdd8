/*
 * Stateless helpers: an INI lookup through IniFile, joining 64-bit halves, size and time
 * formatting, name and text trimming, and a check made after a deletion.
 */
#include "core/Helpers.h"
#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <sys/stat.h>

QString ReadIniValue(const QString &section, const QString &key, const QString &file)
{
    return IniFile::readValue(file, section, key).left(9999);
}

// Each half is made unsigned by adding 2^32 when it is negative. For low −1 and high 0: 0 × 2^32 −
// 1 + 4294967296 gives 4294967295.
double LargeIntToDouble(int32_t low, int32_t high)
{
    double d = high;
    if (high < 0)
        d += 4294967296.0;
    d *= 4294967296.0;
    d += low;
    if (low < 0)
        d += 4294967296.0;
    return d;
}

// For example, 1536 gives "1.50 KB". Values below 1024 use 15 significant digits, so whole counts
// print without decimals.
QString FormatSize(double bytes)
{
    if (bytes < 1024)
        return QString::number(bytes, 'g', 15) + QStringLiteral(" Bytes");
    if (bytes < 1048576.0)
        return QString::number(bytes / 1024.0, 'f', 2) + QStringLiteral(" KB");
    if (bytes < 1073741824.0)
        return QString::number(bytes / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// Seconds are truncated toward zero. 125400 ms gives s 125, which splits into m 2 and s 5:
// "02:05". A negative time keeps m at 0 and puts the sign on the seconds: −5000 gives "00:-05".
QString FormatTime(double ms)
{
    long long s = static_cast<long long>(std::trunc(ms / 1000.0));
    long long m = 0;
    if (s >= 60) {
        m = s / 60;
        s -= m * 60;
    }
    QString sec = s < 0 ? QStringLiteral("-") + QString::number(-s).rightJustified(2, QLatin1Char('0'))
                        : QString::number(s).rightJustified(2, QLatin1Char('0'));
    return QString::number(m).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + sec;
}

// 61234.5 ms gives s 61, which splits into m 1 and s 1. The rest is 234.5, rounded to 234:
// "01分01秒234毫秒".
QString FormatTimeLong(double ms)
{
    long long s = static_cast<long long>(std::trunc(ms / 1000.0));
    long long m = 0;
    if (s > 59) {
        m = s / 60;
        s -= m * 60;
    }
    const double rest = std::nearbyint(ms - m * 60000.0 - s * 1000.0); // half to even
    return QString::number(m).rightJustified(2, QLatin1Char('0')) + QStringLiteral("分")
         + QString::number(s).rightJustified(2, QLatin1Char('0')) + QStringLiteral("秒")
         + QString::number(static_cast<long long>(rest)) + QStringLiteral("毫秒");
}

QString StripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The delimiter stays in the returned head. "a,b" with ',' returns "a," and leaves text as "b".
// With no delimiter, text is left unchanged.
QString SplitFirst(QString &text, QChar delimiter)
{
    const qsizetype p = text.indexOf(delimiter);
    if (p < 0)
        return QString();
    QString head = text.left(p + 1);
    text.remove(0, p + 1);
    return head;
}

QString KindText(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "song.mp3" has its dot at 4 of 8, which is 4 from the end, so 3 characters give "MP3".
    // "a.flac" is 5 from the end, so 4 characters give "FLAC".
    const qsizetype n = (dot >= 0 && fileName.size() - dot == 4) ? 3 : 4;
    return fileName.right(n).toUpper();
}

QString TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first).toString();
}

// lstat counts a link even when its target is gone. When the path is absent, a parent that is no
// longer a directory also counts as the file staying.
bool fileStays(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    return !QFileInfo(QFileInfo(path).absolutePath()).isDir();
}
