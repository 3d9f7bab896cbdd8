// The ".Mp3List" song list file, as other copies of the program or a damaged disk leave it.
#include "FuzzSupport.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "library/local/SongListFile.h"

#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qsizetype PathLimit = 4096; // a longer name or path is no file of this system

void checkEntries(const QVector<SongListFile::Entry> &entries)
{
    for (const SongListFile::Entry &e : entries) {
        FuzzSupport::check(!e.name.contains(QLatin1Char('\n')) && !e.name.contains(QLatin1Char('\r'))
                               && !e.path.contains(QLatin1Char('\n')) && !e.path.contains(QLatin1Char('\r')),
                           "a row holds a line break");
        FuzzSupport::check(!e.name.contains(QLatin1Char('|')), "a name holds the separator");
        FuzzSupport::check(e.name.size() <= PathLimit && e.path.size() <= PathLimit,
                           "a row longer than any path was kept");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVector<SongListFile::Entry>> decoded = SongListFile::decode(bytes);
    if (!decoded)
        return 0; // more rows than a list may hold
    const QVector<SongListFile::Entry> &entries = *decoded;
    checkEntries(entries);

    const QString path = FuzzSupport::writeScratch(QStringLiteral("list.Mp3List"), data, size);
    const std::optional<QVector<SongListFile::Entry>> read = SongListFile::read(path);
    if (read)
        checkEntries(*read);

    // The rows read, saved again, read back the same.
    SongListModel model(ListColumns::localColumns());
    QVector<QVector<QString>> rows;
    rows.reserve(entries.size());
    for (const SongListFile::Entry &e : entries) {
        QVector<QString> cells(ListColumns::LocalCount);
        cells[ListColumns::LDirAndFile] = e.name;
        cells[ListColumns::LDirTemp] = e.path;
        rows.append(cells);
    }
    model.appendRows(rows);
    // Rows the format cannot hold (a path with "|") are left out of the saved file.
    QVector<SongListFile::Entry> kept;
    for (const SongListFile::Entry &e : entries)
        if (!e.path.contains(QLatin1Char('|')))
            kept.append(e);
    const std::optional<QVector<SongListFile::Entry>> again = SongListFile::decode(SongListFile::encode(model));
    FuzzSupport::check(again && again->size() == kept.size(), "a saved list reads back with other rows");
    for (qsizetype i = 0; again && i < kept.size(); ++i)
        FuzzSupport::check(again->at(i).name == kept[i].name && again->at(i).path == kept[i].path,
                           "a saved row reads back changed");
    return 0;
}

namespace {

QByteArray repeated(const QByteArray &piece, qsizetype totalBytes)
{
    QByteArray out;
    out.reserve(totalBytes + piece.size());
    while (out.size() < totalBytes)
        out += piece;
    return out;
}

void feed(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

std::vector<FuzzSupport::GeneratedCase> fuzzGeneratedCases()
{
    return {
        // One 100 MB line: no row, and no window-long wait.
        {"one-line-100mb", 20, 1200,
         [] { feed("x|" + QByteArray(100 * 1024 * 1024, 'a') + "\r\n"); }},
        // 8 MB of "a|b" rows: a row costs about its text, not hundreds of bytes.
        {"tiny-rows-8mb", 20, 700, [] { feed(repeated("a|b\r\n", 8 * 1024 * 1024)); }},
        // A named pipe is no song list: refused at once instead of waiting for a writer.
        {"named-pipe", 5, 200,
         [] {
             const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/pipe.Mp3List");
             FuzzSupport::check(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "mkfifo failed");
             FuzzSupport::check(!SongListFile::read(path).has_value(), "a named pipe read as a song list");
         }},
    };
}
