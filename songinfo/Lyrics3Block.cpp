/*
 * Finds a Lyrics3 v2.00 block at the file's end, before any 128-byte ID3v1 tag, and rewrites its
 * ETT, EAR and EAL fields from the edits. The rebuilt block, its size trailer and the ID3v1 tag
 * are written from the block's start through HeaderRepair::apply, and the file is cut to their
 * end. A shape it cannot parse leaves the file as it was.
 */
#include "Lyrics3Block.h"
#include "HeaderRepair.h"
#include "TagText.h"
#include <QByteArray>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype Id3v1Size = 128, TrailerSize = 15; // six digits of size, then LYRICS200
constexpr qsizetype FieldTextBytes = 250;              // what the format gives the three texts

// Loops because pread may give fewer bytes than asked; it retries on EINTR and stops at end of
// file or another error, so the result can be shorter than size.
QByteArray readAt(int fd, off_t offset, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(size - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// A decimal of exactly the given digits, or -1.
qsizetype digits(const QByteArray &text)
{
    // toLongLong accepts a sign and spaces, so each byte is checked as well: "00123" gives 123,
    // while "+0123" or " 0123" give -1.
    bool ok = false;
    const qsizetype value = text.toLongLong(&ok);
    for (const char c : text)
        if (c < '0' || c > '9')
            return -1;
    return ok ? value : -1;
}

QByteArray sized(qsizetype value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

} // namespace

bool Lyrics3Block::update(int fd, const TagEdits &edits)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    off_t end = st.st_size;
    QByteArray tail;
    if (end >= Id3v1Size && readAt(fd, end - Id3v1Size, 3) == "TAG")
        tail = readAt(fd, end - Id3v1Size, Id3v1Size), end -= Id3v1Size;
    // 11 is the length of "LYRICSBEGIN"; less room than that and the trailer holds no block.
    if (end < TrailerSize + 11)
        return true;
    const QByteArray trailer = readAt(fd, end - TrailerSize, TrailerSize);
    const qsizetype blockSize = trailer.endsWith("LYRICS200") ? digits(trailer.left(6)) : -1;
    // The six digits count the block from LYRICSBEGIN up to its trailer: with end 10015 and
    // blockSize 2000 the block starts at 10015 - 15 - 2000 = 8000.
    const off_t start = end - TrailerSize - blockSize;
    if (blockSize < 11 || start < 0)
        return true;
    const QByteArray block = readAt(fd, start, blockSize);
    if (!block.startsWith("LYRICSBEGIN"))
        return true;

    const std::pair<const char *, const std::optional<QString> *> copies[] = {
        {"ETT", &edits.title}, {"EAR", &edits.artist}, {"EAL", &edits.album}};
    QByteArray fields;
    bool changed = false;
    for (qsizetype at = 11; at < block.size();) {
        const QByteArray id = block.mid(at, 3);
        const qsizetype size = digits(block.mid(at + 3, 5));
        if (id.size() < 3 || size < 0 || at + 8 + size > block.size())
            return true; // a block this program does not understand stays as it is
        QByteArray field = block.mid(at, 8 + size);
        for (const auto &[copyId, edit] : copies)
            if (id == copyId && *edit) {
                const QByteArray text = TagText::encodeGb18030(TagText::fitGb18030(**edit, FieldTextBytes));
                // An emptied edit drops the whole field; otherwise the five-digit size is the
                // encoded byte count, not the character count.
                field = text.isEmpty() ? QByteArray() : id + sized(text.size(), 5) + text;
                changed = true;
            }
        fields += field;
        at += 8 + size;
    }
    if (!changed)
        return true;
    const QByteArray rewritten = "LYRICSBEGIN" + fields;
    const QByteArray bytes = rewritten + sized(rewritten.size(), 6) + "LYRICS200" + tail;
    return HeaderRepair::apply(fd, {{start, bytes}}) && ::ftruncate(fd, start + bytes.size()) == 0;
}
