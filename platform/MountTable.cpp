/*
 * Parses mountinfo text into MountEntry records. Each line is cut at runs of blanks and located by
 * its "-" separator. Its octal-escaped path fields are then unescaped, and the mount point is kept
 * both as raw bytes and as decoded text. read fetches the table, under the test root when one is
 * set.
 */
#include "platform/MountTable.h"
#include "platform/SystemPaths.h"

#include <QFile>

namespace MountTable {

static bool isOctal(char c) { return c >= '0' && c <= '7'; }

QByteArray unescapeField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Only a backslash followed by three octal digits is an escape: "a\040b" gives
        // (0<<6)|(4<<3)|0 = 32, a blank, between a and b; any other backslash is copied as it is.
        if (c == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString decodeField(QByteArrayView field)
{
    return QFile::decodeName(unescapeField(field));
}

static bool parseDevice(QByteArrayView text, int &major, int &minor)
{
    const qsizetype colon = text.indexOf(':');
    // A missing colon or one at index 0 rejects the field, as do halves that are negative or not
    // numbers.
    if (colon <= 0)
        return false;
    bool okMajor = false, okMinor = false;
    major = text.first(colon).toInt(&okMajor);
    minor = text.sliced(colon + 1).toInt(&okMinor);
    return okMajor && okMinor && major >= 0 && minor >= 0;
}

QList<MountEntry> parse(const QByteArray &text)
{
    QList<MountEntry> entries;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + start, end - start);
        start = end + 1;

        // id parent major:minor root mount-point options [optional…] - type source super-options
        QList<QByteArrayView> fields;
        qsizetype pos = 0;
        while (pos < line.size()) {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            qsizetype fieldEnd = pos;
            while (fieldEnd < line.size() && line[fieldEnd] != ' ')
                ++fieldEnd;
            if (fieldEnd > pos)
                fields.append(line.sliced(pos, fieldEnd - pos));
            pos = fieldEnd;
        }
        qsizetype dash = -1;
        // The optional fields follow the six fixed ones, so the separator is searched for from
        // index 6; finding it there also proves that fields[4] exists.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                dash = i;
                break;
            }
        }
        // The type and the source must both follow the separator. For "25 1 8:17 / /media/p rw -
        // vfat /dev/sdb1 rw" the dash is at index 6, which gives type vfat, source /dev/sdb1 and
        // device 8:17.
        if (dash < 0 || dash + 2 >= fields.size() || fields[4].isEmpty() || fields[4][0] != '/')
            continue;
        MountEntry e;
        bool idOk = false;
        e.mountId = fields[0].toInt(&idOk);
        if (!idOk)
            continue;
        if (!parseDevice(fields[2], e.major, e.minor))
            continue;
        e.root = decodeField(fields[3]);
        e.mountPointBytes = unescapeField(fields[4]);
        // Only the root mount point "/" keeps its slash.
        while (e.mountPointBytes.size() > 1 && e.mountPointBytes.endsWith('/'))
            e.mountPointBytes.chop(1);
        e.mountPoint = QFile::decodeName(e.mountPointBytes);
        e.fsType = decodeField(fields[dash + 1]);
        e.source = decodeField(fields[dash + 2]);
        entries.append(e);
    }
    return entries;
}

QString mountInfoPath()
{
    return SystemPaths::path(QStringLiteral("/proc/self/mountinfo"));
}

QList<MountEntry> read()
{
    QFile file(mountInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size: read until the end.
    return parse(file.readAll());
}

} // namespace MountTable
