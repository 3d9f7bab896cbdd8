/*
 * Reads and rewrites the fixed 128-byte ID3v1 layout by offset: title at 3, artist at 33 and album
 * at 63, each 30 bytes wide, the year at 93 in 4 bytes, the comment at 97 and the genre index in
 * the last byte. An edit copies the input and overwrites only the slices of the edited fields.
 */
#include "RawId3v1Tag.h"
#include "TagText.h"
#include "platform/LegacyText.h"
#include <taglib/id3v1genres.h>

namespace {

QString text(const QByteArray &bytes, int at, int size)
{
    // Decodes the field's full width; trimmed() strips only white space at the ends.
    return LegacyText::decode(QByteArrayView(bytes.constData() + at, size)).trimmed();
}

// A 1.1 tag keeps the track in the comment's last byte, behind a zero byte.
bool hasTrack(const QByteArray &b) { return b[125] == 0 && b[126] != 0; }

void put(QByteArray *b, int at, int size, const QString &value)
{
    // The value is cut to fit size bytes of GB18030 and then padded with zero bytes to exactly
    // size, so replace never changes the tag's length of 128.
    const QByteArray bytes = TagText::encodeGb18030(TagText::fitGb18030(value, size));
    b->replace(at, size, bytes.leftJustified(size, '\0'));
}

} // namespace

bool RawId3v1Tag::isTag(const QByteArray &bytes)
{
    return bytes.size() == Size && bytes.startsWith("TAG");
}

SongInfo RawId3v1Tag::fields(const QByteArray &b)
{
    SongInfo info;
    info.title = text(b, 3, 30);
    info.artist = text(b, 33, 30);
    info.album = text(b, 63, 30);
    info.year = text(b, 93, 4);
    // With a track, the comment ends at byte 124, so that zero byte 125 and track byte 126 stay
    // out of it.
    info.comment = text(b, 97, hasTrack(b) ? 28 : 30);
    if (hasTrack(b))
        info.track = QString::number(uchar(b[126]));
    return info;
}

QString RawId3v1Tag::genre(const QByteArray &bytes)
{
    // Index 255 means no genre; every other index is looked up in TagLib's genre list.
    const int index = uchar(bytes[127]);
    return index == 255 ? QString() : TagText::fromTagLib(TagLib::ID3v1::genre(index));
}

QByteArray RawId3v1Tag::edited(const QByteArray &bytes, const TagEdits &edits)
{
    QByteArray b = bytes;
    if (edits.title)
        put(&b, 3, 30, *edits.title);
    if (edits.artist)
        put(&b, 33, 30, *edits.artist);
    if (edits.album)
        put(&b, 63, 30, *edits.album);
    if (edits.year)
        put(&b, 93, 4, edits.year->left(4));
    // Only the number before a slash counts, so "7/12" gives 7; a number outside 1 to 255 cannot
    // be a track byte, and a cleared track gives 0.
    const uint number = edits.track ? edits.track->section(QLatin1Char('/'), 0, 0).toUInt() : 0;
    const bool newTrack = number > 0 && number <= 255;
    if (edits.comment)
        put(&b, 97, hasTrack(bytes) || newTrack ? 28 : 30, *edits.comment);
    // The track byte is written only when byte 125 is zero and byte 126 is free or already a
    // track. A 30-byte comment whose last bytes hold text keeps them, and the track edit is
    // dropped. Writing 0 turns the tag back into the form without a track.
    if (edits.track && b[125] == 0 && (hasTrack(bytes) || b[126] == 0))
        b[126] = char(newTrack ? number : 0);
    return b;
}
