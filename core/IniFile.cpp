#include "core/IniFile.h"
#include "platform/SafeFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the file as byte offsets: the text, then its line end (none on a last line
// that has no end).
struct Line
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype eolLength = 0;
};

struct Parsed
{
    QByteArray bytes;
    QVector<Line> lines;
    QByteArray eol = "\n"; // for lines the writer adds: the file's first line end
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

// The whole file; empty for a missing file, none for one that is there but cannot be read or
// is larger than any settings file (a damaged one: every read would parse all of it).
std::optional<QByteArray> readBytes(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    // Non-blocking open, so a named pipe in the file's place cannot stall the window.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    struct stat st {};
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= IniFile::MaxFileBytes) {
        QByteArray bytes;
        bytes.reserve(qsizetype(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n == 0) {
                out = std::move(bytes);
                break;
            }
            bytes.append(buffer, n);
            if (bytes.size() > IniFile::MaxFileBytes)
                break; // grew while read
        }
    }
    ::close(fd);
    return out;
}

Parsed parse(QByteArray bytes)
{
    Parsed p;
    p.bytes = std::move(bytes);
    const QByteArray &b = p.bytes;
    bool eolSeen = false;
    qsizetype start = 0;
    const qsizetype n = b.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && b[end] != '\r' && b[end] != '\n')
            ++end;
        qsizetype eol = 0;
        if (end < n)
            eol = (b[end] == '\r' && end + 1 < n && b[end + 1] == '\n') ? 2 : 1;
        if (eol && !eolSeen) {
            p.eol = b.mid(end, eol);
            eolSeen = true;
        }
        p.lines.append({start, end - start, eol});
        start = end + eol;
    }
    return p;
}

QByteArrayView textOf(const Parsed &p, const Line &l)
{
    return QByteArrayView(p.bytes).sliced(l.start, l.length);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    return gb.isValid() ? QString(gb.decode(bytes)) : QString::fromLatin1(bytes);
}

bool same(QByteArrayView stored, const QString &asked)
{
    return decode(stored).compare(asked, Qt::CaseInsensitive) == 0;
}

// The trimmed name of a section line such as "[Name]", or none for any other line.
std::optional<QByteArrayView> sectionOf(QByteArrayView line)
{
    const QByteArrayView t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return trimmed(close < 0 ? t.sliced(1) : t.sliced(1, close - 1));
}

// The trimmed key of a "key=value" line, or none (only ";" starts a comment).
std::optional<QByteArrayView> keyOf(QByteArrayView line)
{
    const QByteArrayView t = trimmed(line);
    if (t.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return trimmed(t.first(eq));
}

QString valueOf(QByteArrayView line)
{
    QByteArrayView v = trimmed(line.sliced(line.indexOf('=') + 1));
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.sliced(1, v.size() - 2);
    return decode(v);
}

// The lines of a section: from the line after its header (or the first line for the section
// "", which holds the keys before any header) to the next header. None when it is absent.
struct Range
{
    int first = 0;
    int end = 0;
};

std::optional<Range> findSection(const Parsed &p, const QString &section)
{
    int first = -1;
    int i = 0;
    if (section.isEmpty())
        first = 0;
    for (; first < 0 && i < p.lines.size(); ++i) {
        const std::optional<QByteArrayView> s = sectionOf(textOf(p, p.lines[i]));
        if (s && same(*s, section))
            first = i + 1;
    }
    if (first < 0)
        return std::nullopt;
    int end = first;
    while (end < p.lines.size() && !sectionOf(textOf(p, p.lines[end])))
        ++end;
    return Range{first, end};
}

} // namespace

bool IniFile::storable(const QString &value)
{
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'));
}

QString IniFile::readValue(const QString &file, const QString &section, const QString &key)
{
    const std::optional<QByteArray> bytes = readBytes(file);
    if (!bytes)
        return QString();
    const Parsed p = parse(*bytes);
    const QString wantedKey = key.trimmed();
    const std::optional<Range> range = findSection(p, section.trimmed());
    if (!range)
        return QString();
    for (int i = range->first; i < range->end; ++i) {
        const std::optional<QByteArrayView> k = keyOf(textOf(p, p.lines[i]));
        if (k && same(*k, wantedKey))
            return valueOf(textOf(p, p.lines[i]));
    }
    return QString();
}

bool IniFile::writeValue(const QString &file, const QString &section, const QString &key, const QString &value)
{
    if (!storable(value) || !storable(section) || !storable(key))
        return false;
    std::optional<QByteArray> bytes = readBytes(file);
    if (!bytes)
        return false; // an unreadable file is not an empty one: writing it whole would lose it
    const Parsed p = parse(std::move(*bytes));
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    const QByteArray newValue = value.toUtf8();

    // The new text goes in at [at, at + replacedLength).
    qsizetype at = p.bytes.size();
    qsizetype replacedLength = 0;
    QByteArray insert;
    const auto endOfLine = [&](int i) {
        const Line &l = p.lines[i];
        return l.start + l.length + l.eolLength;
    };
    // A line added after the file's last line needs that line ended first.
    const auto lineEndBefore = [&](qsizetype pos) {
        return pos > 0 && p.bytes[pos - 1] != '\n' && p.bytes[pos - 1] != '\r' ? p.eol : QByteArray();
    };

    const std::optional<Range> range = findSection(p, wantedSection);
    if (!range) {
        insert = lineEndBefore(at) + '[' + wantedSection.toUtf8() + ']' + p.eol + wantedKey.toUtf8() + '='
                 + newValue + p.eol;
    } else {
        int lastEntry = range->first - 1; // the section's last line that is not blank
        int found = -1;
        for (int i = range->first; i < range->end && found < 0; ++i) {
            const QByteArrayView line = textOf(p, p.lines[i]);
            const std::optional<QByteArrayView> k = keyOf(line);
            if (k && same(*k, wantedKey))
                found = i;
            else if (!trimmed(line).isEmpty())
                lastEntry = i;
        }
        if (found >= 0) {
            // The key keeps its spelling as the file holds it.
            at = p.lines[found].start;
            replacedLength = p.lines[found].length;
            insert = keyOf(textOf(p, p.lines[found]))->toByteArray() + '=' + newValue;
        } else {
            at = lastEntry >= 0 ? endOfLine(lastEntry) : 0;
            insert = lineEndBefore(at) + wantedKey.toUtf8() + '=' + newValue + p.eol;
        }
    }
    QByteArray out;
    out.reserve(p.bytes.size() + insert.size());
    out.append(QByteArrayView(p.bytes).first(at));
    out.append(insert);
    out.append(QByteArrayView(p.bytes).sliced(at + replacedLength));
    return SafeFile::replace(file, out);
}
