#include "library/local/SongListFile.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "platform/SafeFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QLatin1String kExtension(".Mp3List");
// Far above any real list (20,000 songs take about 3 MB); a larger file is no song list and
// would only exhaust the memory.
constexpr qint64 kLargestList = 256LL * 1024 * 1024;

bool holdsSeparator(const QString &text)
{
    return text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool isUtf8(QByteArrayView bytes)
{
    // Checked in pieces into one small buffer, so a large file costs no second copy.
    QStringDecoder utf8(QStringDecoder::Utf8);
    constexpr qsizetype piece = 65536;
    std::vector<QChar> buffer(size_t(utf8.requiredSpace(piece)));
    for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += piece)
        utf8.appendToBuffer(buffer.data(), bytes.sliced(at, qMin(piece, bytes.size() - at)));
    return !utf8.hasError();
}

// The first "|" of a line that is a character of its own: in GB18030 the byte 7C can also be
// the second byte of a two-byte character. CR and LF are never part of a character in either.
// Bytes the text takes as a file name on this system.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    return bytes;
}

QByteArrayView trimBlanks(QByteArrayView v)
{
    while (!v.isEmpty() && v.front() == ' ')
        v = v.sliced(1);
    while (!v.isEmpty() && v.back() == ' ')
        v.chop(1);
    return v;
}

} // namespace

QByteArray SongListFile::encode(const SongListModel &model, QStringList *leftOut)
{
    QByteArray bytes;
    for (int i = 0; i < model.count(); ++i) {
        const QString name = model.cell(i, ListColumns::LDirAndFile);
        const QString path = model.cell(i, ListColumns::LDirTemp);
        if (holdsSeparator(name) || holdsSeparator(path)) {
            if (leftOut)
                leftOut->append(path.isEmpty() ? name : path);
            continue;
        }
        bytes += name.toUtf8();
        bytes += '|';
        bytes += path.toUtf8();
        bytes += "\r\n";
    }
    bytes += "\r\n";
    return bytes;
}

std::optional<QVector<SongListFile::Entry>> SongListFile::decode(const QByteArray &bytes)
{
    const bool gb = !isUtf8(bytes);
    QStringDecoder gbDecoder("GB18030", QStringConverter::Flag::Stateless);
    QVector<Entry> entries;
    // Sized once: growing by doubling would hold up to twice the rows for a moment.
    entries.reserve(qMin(qsizetype(MaxRows) + 1, qMax(bytes.count('\r'), bytes.count('\n')) + 1));
    const QByteArrayView all(bytes);
    const qsizetype n = all.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && all[end] != '\r' && all[end] != '\n')
            ++end;
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        if (end < n && all[end] == '\r' && end + 1 < n && all[end + 1] == '\n')
            ++start;
        Entry entry;
        if (!gb) {
            const qsizetype bar = line.indexOf('|');
            if (bar < 0)
                continue;
            const QByteArrayView name = line.first(bar);
            const QByteArrayView path = trimBlanks(line.sliced(bar + 1));
            if (name.size() > MaxPathBytes || path.size() > MaxPathBytes)
                continue;
            entry = {QString::fromUtf8(name), QString::fromUtf8(path)};
        } else {
            // A GB18030 character never takes more than twice the bytes it takes in UTF-8.
            if (line.size() > 2 * (2 * qsizetype(MaxPathBytes) + 1))
                continue;
            // Split once decoded: a "|" byte can be the second byte of a character, and a broken
            // sequence must neither hide a separator nor leave blanks that escape the trim.
            const QString decoded = gbDecoder.isValid() ? QString(gbDecoder.decode(line)) : QString::fromLatin1(line);
            const qsizetype bar = decoded.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            entry = {decoded.left(bar), TrimBlanks(QStringView(decoded).sliced(bar + 1))};
            if (utf8Length(entry.name) > MaxPathBytes || utf8Length(entry.path) > MaxPathBytes)
                continue;
        }
        if (entries.size() >= MaxRows)
            return std::nullopt;
        entries.append(std::move(entry));
    }
    return entries;
}

QString SongListFile::withExtension(const QString &chosen)
{
    return chosen.endsWith(kExtension, Qt::CaseSensitive) ? chosen : chosen + kExtension;
}

bool SongListFile::write(const QString &path, const SongListModel &model, QStringList *leftOut)
{
    return SafeFile::replace(path, encode(model, leftOut));
}

std::optional<QVector<SongListFile::Entry>> SongListFile::read(const QString &path)
{
    // Not blocking on the open, so a named pipe is refused at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestList;
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                ok = r == 0; // a file that shrank while it was read is taken as far as it went
                break;
            }
            got += r;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return decode(bytes);
}
