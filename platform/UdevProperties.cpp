#include "platform/UdevProperties.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace UdevProperties {

QHash<QString, QString> parse(const QByteArray &text)
{
    // Only "E:" lines, the environment properties, are kept; a key given twice keeps its last
    // value, since insert replaces the earlier one.
    QHash<QString, QString> properties;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("E:"))
            continue;
        const qsizetype eq = line.indexOf('=');
        // An "=" at index 2 or earlier means an empty key, so the line is skipped;
        // "E:ID_FS_TYPE=vfat" gives key ID_FS_TYPE, value vfat.
        if (eq <= 2)
            continue;
        properties.insert(QString::fromUtf8(line.mid(2, eq - 2)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return properties;
}

QHash<QString, QString> forDevice(const QString &devNumber)
{
    // A "/" would let the name reach outside the udev data folder, so such a number is refused;
    // "8:1" opens /run/udev/data/b8:1 under the system root.
    if (devNumber.isEmpty() || devNumber.contains(QLatin1Char('/')))
        return {};
    const int fd = ::open(QFile::encodeName(SystemPaths::path(QStringLiteral("/run/udev/data/b") + devNumber)).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // At most 64 KiB is read; a longer file is cut there, and the last line of the cut may be
    // partial.
    QByteArray text(1 << 16, Qt::Uninitialized);
    qsizetype size = 0;
    ssize_t n;
    while (size < text.size() && (n = ::read(fd, text.data() + size, size_t(text.size() - size))) > 0)
        size += n;
    ::close(fd);
    text.truncate(size);
    return parse(text);
}

static int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

QByteArray decodeEncoded(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Both hex digits must exist before the end, so a trailing "\x2" is copied as it is;
        // "My\x20Disk" becomes "My Disk".
        if (utf8[i] == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x') {
            const int high = hexValue(QLatin1Char(utf8[i + 2]));
            const int low = hexValue(QLatin1Char(utf8[i + 3]));
            // A non-hex digit after "\x" leaves the backslash and what follows it unchanged.
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.append(utf8[i]);
    }
    return out;
}

} // namespace UdevProperties
