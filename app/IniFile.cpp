/*
 * Reads and edits INI files as plain line lists. load splits a file into lines and notes its line
 * ending. sectionOf, keyOf and valueOf sort each line into section header, comment, entry or
 * other. readValue scans only the lines of the first matching section. writeValue edits the list
 * and writes it all back in one go, so lines it does not touch keep their text.
 */
#include "app/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

struct Lines
{
    QStringList lines;
    // A file with no CRLF, or a missing file, is written back with plain LF endings.
    QString eol = QStringLiteral("\n");
};

Lines load(const QString &file)
{
    Lines out;
    QFile f(file);
    // A missing or unreadable file yields no lines, so writeValue then starts a new file from
    // nothing.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QString text = QString::fromUtf8(f.readAll());
    // One CRLF anywhere makes the whole file be written back with CRLF endings.
    if (text.contains(QLatin1String("\r\n")))
        out.eol = QStringLiteral("\r\n");
    out.lines = text.split(QLatin1Char('\n'));
    for (QString &l : out.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A closing line break leaves one empty piece that is no line of its own.
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return out;
}

// The section named by a line such as "[Name]", or a null text for any other line.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // A header with no closing bracket takes the rest of the line, so "[Name" gives "Name".
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// The key of a "key=value" line, or a null text.
QString keyOf(const QString &line)
{
    // Comment lines are skipped, so "; a=b" is not read as key "a".
    if (isComment(line))
        return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    // Called only on lines that keyOf accepted, so an '=' is present. Quotes are removed only when
    // the same kind closes the value: "\"ab\"" gives ab, while a lone '"' stays as it is.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                          || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first "[section]" line, or -1.
int findSection(const QStringList &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull() && same(s, section))
            return i;
    }
    return -1;
}

} // namespace

QString IniFile::readValue(const QString &file, const QString &section, const QString &key)
{
    const Lines f = load(file);
    const int start = findSection(f.lines, section);
    if (start < 0)
        return QString();
    for (int i = start + 1; i < f.lines.size(); ++i) {
        // The next section header ends the search, so a key in a later section is never taken.
        if (!sectionOf(f.lines[i]).isNull())
            break;
        const QString k = keyOf(f.lines[i]);
        if (!k.isNull() && same(k, key))
            return valueOf(f.lines[i]);
    }
    return QString();
}

bool IniFile::writeValue(const QString &file, const QString &section, const QString &key, const QString &value)
{
    Lines f = load(file);
    const QString entry = key + QLatin1Char('=') + value;
    const int start = findSection(f.lines, section);
    if (start < 0) {
        f.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        // The new entry goes straight after the last non-blank line. For the lines "[S]", "a=1",
        // "", "[T]", it is inserted after "a=1", and the blank line stays to separate the
        // sections.
        int lastEntry = start; // the section's last line that is not blank
        bool replaced = false;
        for (int i = start + 1; i < f.lines.size(); ++i) {
            if (!sectionOf(f.lines[i]).isNull())
                break;
            const QString k = keyOf(f.lines[i]);
            if (!k.isNull() && same(k, key)) {
                f.lines[i] = entry;
                replaced = true;
                break;
            }
            if (!f.lines[i].trimmed().isEmpty())
                lastEntry = i;
        }
        if (!replaced)
            f.lines.insert(lastEntry + 1, entry);
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Every line, the last included, ends with the file's line ending.
    out.write((f.lines.join(f.eol) + f.eol).toUtf8());
    // QSaveFile replaces the file only when commit succeeds; on failure the old file stays
    // untouched.
    return out.commit();
}
