/*
 * Converts the local song list to and from the ".Mp3List" text and moves that text between memory
 * and disk. encode takes two cells of each row, and decode splits the text back into name and path
 * entries after decodeText has picked the encoding. write and read wrap these two with file
 * handling, and read refuses an oversized file before reading any of it.
 */
#include "library/SongListFile.h"
#include "library/Blanks.h"
#include "app/ListColumns.h"
#include "app/SongListModel.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
const QLatin1String kExtension(".Mp3List");
// Far above any real list (20,000 songs take about 3 MB); a larger file is no song list and
// would only exhaust the memory.
constexpr qint64 kLargestList = 256LL * 1024 * 1024;

} // namespace

QByteArray SongListFile::encode(const SongListModel &model)
{
    QString text;
    for (int i = 0; i < model.count(); ++i) {
        text += model.cell(i, ListColumns::LDirAndFile);
        text += QLatin1Char('|');
        text += model.cell(i, ListColumns::LDirTemp);
        text += QLatin1String("\r\n");
    }
    // The closing empty line is skipped by decode, so two rows come back as exactly two entries,
    // for example "a.mp3|D:/m/a.mp3\r\nb.mp3|D:/m/b.mp3\r\n\r\n".
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

QString SongListFile::decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // hasError covers the whole buffer, so a single invalid byte sequence anywhere sends all of
    // the text to the fallback.
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // Without a GB18030 codec in this Qt build, Latin-1 still gives one character per byte, so
    // nothing is dropped.
    if (!gb.isValid())
        return QString::fromLatin1(bytes);
    return gb.decode(bytes);
}

QVector<SongListFile::Entry> SongListFile::decode(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);
    QVector<Entry> entries;
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        qsizetype end = start;
        // Example "a|b\r\nc|d": the first line stops at the CR at index 3; start moves to 4 and
        // then past the LF to 5. A lone CR or LF advances start by one.
        while (end < n && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (end < n && all[end] == QLatin1Char('\r') && end + 1 < n && all[end + 1] == QLatin1Char('\n'))
            ++start;
        // Only the first "|" splits the line, so any later bars stay in the path.
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (line.isEmpty() || bar < 0)
            continue;
        entries.append({line.left(bar).toString(), TrimBlanks(line.mid(bar + 1))});
    }
    return entries;
}

QString SongListFile::withExtension(const QString &chosen)
{
    return chosen.endsWith(kExtension, Qt::CaseSensitive) ? chosen : chosen + kExtension;
}

bool SongListFile::write(const QString &path, const SongListModel &model)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(model);
    // A short write cancels the save file, so an existing list at the path is left as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QVector<SongListFile::Entry>> SongListFile::read(const QString &path)
{
    QFile file(path);
    // The size is checked before readAll, so a huge file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestList)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return decode(bytes);
}
