/*
 * Builds a TagSnapshot of a song file by reading each tag form straight from the file's bytes, and
 * compares two snapshots to list what a save lost. TagSnapshot::of picks readers by the file's
 * first bytes. Each reader turns frames, fields, attributes or chunks into Items: a tag name, a
 * key, a field, and either texts or bytes. Readers add their Items in a fixed order of precedence,
 * so the first Item of a field supplies what shown() and shownGenre() report. Tags that cannot be
 * parsed are recorded as unreadable. lostIn groups Items by tag and key, skips those the edits
 * replace, and compares the rest value by value with the snapshot taken after the save.
 */
#include "TagSnapshot.h"
#include "RawId3v1Tag.h"
#include "RawId3v2Tag.h"
#include "ReadStream.h"
#include "SongFile.h"
#include "TagText.h"
#include "platform/LegacyText.h"
#include <QFile>
#include <QtEndian>
#include <taglib/apetag.h>
#include <taglib/flacpicture.h>
#include <taglib/oggfile.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

using Field = TagSnapshot::Field;
using Item = TagSnapshot::Item;

namespace {

// 64 << 20 is 64 MiB. An ID3v2 read is capped at this size, and ASF headers and RIFF or AIFF
// chunks larger than this are not read at all.
constexpr qsizetype MostHeaderBytes = 64 << 20; // tags beyond this are a damaged file's

// The bytes of the file at offset, as the tag readers see it.
QByteArray bytesAt(ReadStream &s, long long offset, qsizetype size)
{
    // A negative offset gives an empty array, as does an empty size or an offset at or past the
    // end. A negative offset arises, for example, as the ID3v1 position in a file shorter than
    // that tag.
    if (offset < 0 || size <= 0 || offset >= s.length())
        return {};
    // The size is clamped to what the file has left, so a request running past the end returns
    // only the bytes up to it. The array then shrinks to what readAt actually read.
    QByteArray b(qsizetype(qMin<long long>(size, s.length() - offset)), Qt::Uninitialized);
    b.resize(s.readAt(offset, b.data(), long(b.size())));
    return b;
}

// Little-endian reads at a byte offset. They do no bounds check of their own, so the readers check
// the size before calling them.
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// A one-value text item. A Field::None item gets an empty shown text, so firstShown never picks
// it.
Item textItem(const QString &tag, const QByteArray &key, Field field, const QString &value)
{
    Item i;
    i.tag = tag;
    i.key = key;
    i.field = field;
    i.isText = true;
    i.texts = QStringList{value};
    i.shown = field == Field::None ? QString() : value;
    return i;
}

// An item compared byte for byte: isText stays false, and no field or shown text is set.
Item bytesItem(const QString &tag, const QByteArray &key, const QByteArray &bytes)
{
    Item i;
    i.tag = tag;
    i.key = key;
    i.bytes = bytes;
    return i;
}

// ---- ID3v2 ----

Field id3v2Field(const RawId3v2Tag::Frame &f)
{
    if (f.id == "TYER" || f.id == "TDRC")
        return Field::Year; // not the day or the release time, which an edit of the year also replaces
    if (f.id == "TCON")
        return Field::Genre;
    // The text whose edit replaces the frame.
    const std::pair<std::optional<QString> TagEdits::*, Field> fields[] = {
        {&TagEdits::title, Field::Title}, {&TagEdits::artist, Field::Artist}, {&TagEdits::album, Field::Album},
        {&TagEdits::track, Field::Track}, {&TagEdits::comment, Field::Comment}};
    // Each probe sets only one member to a placeholder text. The first member whose edit alone
    // replaces the frame names its field, and a frame that none of them replaces gets Field::None.
    for (const auto &[member, field] : fields) {
        TagEdits only;
        only.*member = QStringLiteral("?");
        if (RawId3v2Tag::replacedBy(f, only))
            return field;
    }
    return Field::None;
}

void readId3v2(const QByteArray &bytes, TagSnapshot *snapshot)
{
    const RawId3v2Tag tag = RawId3v2Tag::parse(bytes);
    // A version of 0 is taken as no tag at all and adds nothing. A tag that parses but is not
    // complete is reported as unreadable, and none of its frames are added.
    if (tag.version() == 0)
        return;
    if (!tag.isComplete()) {
        snapshot->addUnreadable(QStringLiteral("ID3v2"));
        return;
    }
    for (const RawId3v2Tag::Frame &f : tag.frames()) {
        Item i;
        i.tag = QStringLiteral("ID3v2");
        i.key = RawId3v2Tag::kindOf(f.id);
        i.field = id3v2Field(f);
        // The frame is captured by value, so the item can decide replacement later without the
        // parsed tag. This function takes precedence over the field in replaced().
        i.replaced = [f](const TagEdits &edits) { return RawId3v2Tag::replacedBy(f, edits); };
        // Frames that RawId3v2Tag::texts cannot read as text keep their raw body and are compared
        // byte for byte.
        i.isText = RawId3v2Tag::texts(f, &i.texts);
        if (!i.isText)
            i.bytes = f.body;
        if (i.field != Field::None)
            i.shown = f.id == "COMM" ? i.texts.value(2) : f.id == "TXXX" ? i.texts.value(1) : i.texts.value(0);
        snapshot->add(i);
    }
}

// The ID3v2 tag at offset of the stream, read whole.
void readId3v2At(ReadStream &s, long long offset, TagSnapshot *snapshot)
{
    // The 10-byte header gives the tag's size. A tag claiming more than MostHeaderBytes is read
    // only up to that limit, and a size of zero or less means there is no tag here.
    const qsizetype size = RawId3v2Tag::sizeAt(bytesAt(s, offset, 10));
    if (size > 0)
        readId3v2(bytesAt(s, offset, qMin(size, MostHeaderBytes)), snapshot);
}

void readId3v1(ReadStream &s, TagSnapshot *snapshot)
{
    // ID3v1 sits in the file's last RawId3v1Tag::Size bytes. The genre comes from the raw bytes
    // rather than from the SongInfo fields.
    const QByteArray b = bytesAt(s, s.length() - RawId3v1Tag::Size, RawId3v1Tag::Size);
    if (!RawId3v1Tag::isTag(b))
        return;
    const SongInfo v = RawId3v1Tag::fields(b);
    const QString tag = QStringLiteral("ID3v1");
    // Empty fields are left out, so an ID3v1 tag holding only a title adds one item. Keys are
    // fixed lowercase names, not bytes of the tag.
    for (const auto &[key, field, value] : {std::tuple{"title", Field::Title, v.title}, {"artist", Field::Artist, v.artist},
                                            {"album", Field::Album, v.album}, {"year", Field::Year, v.year},
                                            {"comment", Field::Comment, v.comment}, {"track", Field::Track, v.track},
                                            {"genre", Field::Genre, RawId3v1Tag::genre(b)}})
        if (!value.isEmpty())
            snapshot->add(textItem(tag, key, field, value));
}

// ---- Xiph comments ----

using FieldNames = std::initializer_list<std::pair<const char *, Field>>;

// An exact, case-sensitive match, so callers normalise the case before calling.
Field fieldIn(const QByteArray &key, FieldNames names)
{
    for (const auto &[name, field] : names)
        if (key == name)
            return field;
    return Field::None;
}

Field xiphField(const QByteArray &key)
{
    // Keys arrive upper-cased. Both COMMENT and DESCRIPTION count as the comment.
    return fieldIn(key, {{"TITLE", Field::Title}, {"ARTIST", Field::Artist}, {"ALBUM", Field::Album}, {"DATE", Field::Year},
                         {"TRACKNUMBER", Field::Track}, {"COMMENT", Field::Comment}, {"DESCRIPTION", Field::Comment},
                         {"GENRE", Field::Genre}});
}

// A FLAC block of Vorbis comments; false when its counts do not fit its size.
bool readVorbisBlock(const QByteArray &b, TagSnapshot *snapshot)
{
    if (b.size() < 8)
        return false;
    // The block starts with the vendor string's 32-bit length, and skipping that string puts the
    // comment count right behind it. For example, a vendor length of 10 puts the count at 14 and
    // the first entry at 18.
    qsizetype at = 4 + qsizetype(le32(b, 0));
    if (at + 4 > b.size())
        return false;
    const quint32 count = le32(b, at);
    at += 4;
    for (quint32 n = 0; n < count; ++n) {
        // Each entry's length is checked against the bytes left before it is read. A count or
        // length that overruns the block makes the whole block fail instead of reading past it.
        if (at + 4 > b.size() || le32(b, at) > quint32(b.size() - at - 4))
            return false;
        const QByteArray entry = b.mid(at + 4, qsizetype(le32(b, at)));
        at += 4 + entry.size();
        const qsizetype eq = entry.indexOf('=');
        // The key before '=' is upper-cased, so TITLE and title land under one key. The value
        // after it is decoded as UTF-8.
        const QByteArray key = entry.left(eq).toUpper();
        snapshot->add(textItem(QStringLiteral("Vorbis"), key, xiphField(key), QString::fromUtf8(entry.mid(eq + 1))));
    }
    return true;
}

void readFlac(ReadStream &s, long long start, TagSnapshot *snapshot)
{
    constexpr int MostBlocks = 1000;
    // start is the offset of the fLaC marker, which sits after any leading ID3v2 tag, and metadata
    // blocks begin four bytes later. MostBlocks bounds the walk on damaged files.
    long long at = start + 4;
    bool understood = false;
    for (int n = 0; n < MostBlocks; ++n) {
        const QByteArray h = bytesAt(s, at, 4);
        // Each block header holds one byte of last-block flag (bit 7) and type, then a 24-bit
        // big-endian size. Type 127 ends the walk with the file not understood.
        if (h.size() < 4 || (h[0] & 0x7F) == 127)
            break;
        const int type = h[0] & 0x7F;
        // For example, size bytes 00 01 02 give 0x000102, which is 258 bytes of block data.
        const qsizetype size = qsizetype(uchar(h[1])) << 16 | qsizetype(uchar(h[2])) << 8 | uchar(h[3]);
        // A block running past the file's end stops the walk and leaves the file marked
        // unreadable.
        if (at + 4 + size > s.length())
            break;
        // Only Vorbis comment (4), picture (6), application (2) and cuesheet (5) blocks are kept;
        // other types are skipped.
        if (type == 4 || type == 6 || type == 2 || type == 5) {
            const QByteArray data = bytesAt(s, at + 4, size);
            if (type == 4 && !readVorbisBlock(data, snapshot))
                break;
            if (type != 4)
                snapshot->add(bytesItem(QStringLiteral("FLAC"), type == 6 ? "PICTURE" : type == 2 ? "APPLICATION" : "CUESHEET", data));
        }
        at += 4 + size;
        if (h[0] & 0x80) {
            // The audio starts right behind the last block, with a frame's sync code.
            const QByteArray sync = bytesAt(s, at, 2);
            // The low bit of the second sync byte is masked, so that byte may be F8 or F9.
            // Anything else leaves the file unreadable.
            understood = sync.size() == 2 && uchar(sync[0]) == 0xFF && (uchar(sync[1]) & 0xFE) == 0xF8;
            break;
        }
    }
    // Items read before the walk stopped stay in the snapshot. The marker tells the caller that
    // the FLAC metadata as a whole could not be checked.
    if (!understood)
        snapshot->addUnreadable(QStringLiteral("FLAC"));
}

// ---- ASF ----

const QByteArray AsfHeader = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
// Like AsfHeader, these are the GUIDs of the objects readAsfObjects recognises, in their on-disk
// byte order, matched against each object's first 16 bytes.
const QByteArray AsfContent = QByteArray::fromHex("3326b2758e66cf11a6d900aa0062ce6c");
const QByteArray AsfExtendedContent = QByteArray::fromHex("40a4d0d207e3d21197f000a0c95ea850");
const QByteArray AsfHeaderExtension = QByteArray::fromHex("b503bf5f2ea9cf118ee300c00c205365");
const QByteArray AsfMetadata = QByteArray::fromHex("eacbf8c5af5b77488467aa8c44fa4cca");
const QByteArray AsfMetadataLibrary = QByteArray::fromHex("941c23449894d149a1411d134e457054");

QString utf16le(const QByteArray &b)
{
    QString s;
    // Pairs of bytes become UTF-16 code units, and an odd last byte is dropped. Trailing zero
    // characters, such as a terminator, are removed.
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        s += QChar(le16(b, i));
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

Field asfField(const QByteArray &name)
{
    // Names are lower-cased first, so WM/AlbumTitle and wm/albumtitle both map to Album.
    return fieldIn(name.toLower(), {{"title", Field::Title}, {"author", Field::Artist}, {"artist", Field::Artist},
                                    {"wm/albumtitle", Field::Album}, {"album", Field::Album}, {"wm/year", Field::Year},
                                    {"date", Field::Year}, {"year", Field::Year}, {"wm/tracknumber", Field::Track},
                                    {"track", Field::Track}, {"wm/track", Field::Track}, {"description", Field::Comment},
                                    {"comment", Field::Comment}, {"wm/genre", Field::Genre}, {"genre", Field::Genre}});
}

// One attribute; numbers by value, since the objects give BOOL different widths.
Item asfItem(const QByteArray &name, int type, const QByteArray &data)
{
    // Type 0 is UTF-16 text and types 2 to 5 are numbers. Any other type is kept as bytes.
    if (type == 0)
        return textItem(QStringLiteral("ASF"), name, asfField(name), utf16le(data));
    if (type >= 2 && type <= 5) {
        quint64 value = 0;
        // The value is read little-endian from at most 8 bytes, whatever its width, so a 2-byte
        // and a 4-byte BOOL with the same value compare equal. For example, 05 00 00 00 gives 5.
        for (qsizetype i = qMin<qsizetype>(data.size(), 8); i-- > 0;)
            value = value << 8 | uchar(data[i]);
        Item i = textItem(QStringLiteral("ASF"), name, asfField(name), QString::number(value));
        // The '#' goes on the compared text only, after shown was set. The number 5 compares as
        // '#5' and so differs from a text attribute '5', while shown stays '5'.
        i.texts.front().prepend(QLatin1Char('#'));
        return i;
    }
    return bytesItem(QStringLiteral("ASF"), name, data);
}

bool readAsfAttributes(const QByteArray &o, bool metadataForm, TagSnapshot *snapshot)
{
    // Every attribute object starts with the 24-byte GUID and size header. Its 16-bit attribute
    // count follows at 24, and the first attribute starts at 26.
    if (o.size() < 26)
        return false;
    const int count = le16(o, 24);
    qsizetype at = 26;
    for (int n = 0; n < count; ++n) {
        // Metadata and metadata library records have a 12-byte head: name length at 4, type at 6
        // and a 32-bit data length at 8. The name and then the data follow the head.
        if (metadataForm) {
            if (at + 12 > o.size())
                return false;
            const int nameLength = le16(o, at + 4), type = le16(o, at + 6);
            const quint32 dataLength = le32(o, at + 8);
            // The qint64 keeps the sum from overflowing when a 32-bit data length is near its
            // maximum.
            if (at + 12 + nameLength + qint64(dataLength) > o.size())
                return false;
            const QString name = utf16le(o.mid(at + 12, nameLength));
            snapshot->add(asfItem(name.toUtf8(), type, o.mid(at + 12 + nameLength, dataLength)));
            at += 12 + nameLength + dataLength;
        } else {
            // Extended content records hold a 16-bit name length, then the name, then a 16-bit
            // type and a 16-bit data length, then the data. That makes 6 bytes of lengths and type
            // in all.
            if (at + 2 > o.size())
                return false;
            const int nameLength = le16(o, at);
            if (at + 2 + nameLength + 4 > o.size())
                return false;
            const QString name = utf16le(o.mid(at + 2, nameLength));
            const int type = le16(o, at + 2 + nameLength), dataLength = le16(o, at + 4 + nameLength);
            if (at + 6 + nameLength + dataLength > o.size())
                return false;
            snapshot->add(asfItem(name.toUtf8(), type, o.mid(at + 6 + nameLength, dataLength)));
            at += 6 + nameLength + dataLength;
        }
    }
    return true;
}

bool readAsfContent(const QByteArray &o, TagSnapshot *snapshot)
{
    if (o.size() < 34)
        return false;
    static const char *const names[] = {"Title", "Author", "Copyright", "Description", "Rating"};
    qsizetype at = 34;
    for (int n = 0; n < 5; ++n) {
        const int length = le16(o, 24 + 2 * n);
        if (at + length > o.size())
            return false;
        // Empty strings add no item, but their length still advances at.
        if (const QString text = utf16le(o.mid(at, length)); !text.isEmpty())
            snapshot->add(textItem(QStringLiteral("ASF"), names[n], asfField(names[n]), text));
        at += length;
    }
    return true;
}

// The attribute objects of a header (or of its extension) from at to end, each kind into its
// own part: readers (TagLib, mutagen) take the content description first, then the extended
// one, then the metadata and the metadata library, wherever they stand in the file.
struct AsfParts
{
    TagSnapshot content, extended, metadata, library;
};

bool readAsfObjects(const QByteArray &h, qsizetype at, qsizetype end, AsfParts *parts)
{
    while (at + 24 <= end) {
        // Each object holds its GUID in its first 16 bytes and its 64-bit total size at 16. A size
        // under the 24-byte header, or one running past end, makes the whole header fail.
        const quint64 size = qFromLittleEndian<quint64>(h.constData() + at + 16);
        if (size < 24 || size > quint64(end - at))
            return false;
        const QByteArray guid = h.mid(at, 16);
        const QByteArray o = h.mid(at, qsizetype(size));
        bool ok = true;
        // The header extension's own objects start at 46. The 32-bit data size at 42 bounds them,
        // clamped to the extension's size, and they are read into the same parts.
        if (guid == AsfContent)
            ok = readAsfContent(o, &parts->content);
        else if (guid == AsfExtendedContent)
            ok = readAsfAttributes(o, false, &parts->extended);
        else if (guid == AsfMetadata)
            ok = readAsfAttributes(o, true, &parts->metadata);
        else if (guid == AsfMetadataLibrary)
            ok = readAsfAttributes(o, true, &parts->library);
        else if (guid == AsfHeaderExtension)
            ok = o.size() >= 46 && readAsfObjects(o, 46, qMin<qsizetype>(o.size(), 46 + le32(o, 42)), parts);
        if (!ok)
            return false;
        at += qsizetype(size);
    }
    return true;
}

void readAsf(ReadStream &s, TagSnapshot *snapshot)
{
    const QByteArray head = bytesAt(s, 0, 30);
    const quint64 size = qFromLittleEndian<quint64>(head.constData() + 16);
    // A header whose recorded size exceeds the file or MostHeaderBytes is not read. That leaves h
    // empty, so the file is reported unreadable.
    const QByteArray h = size <= quint64(qMin<long long>(s.length(), MostHeaderBytes)) ? bytesAt(s, 0, qsizetype(size)) : QByteArray();
    AsfParts parts;
    if (h.size() < 30 || !readAsfObjects(h, 30, h.size(), &parts)) {
        snapshot->addUnreadable(QStringLiteral("ASF"));
        return;
    }
    // Parts are appended in this fixed order, whatever order the objects had in the file, so
    // content description texts take precedence in shown().
    for (const TagSnapshot *part : {&parts.content, &parts.extended, &parts.metadata, &parts.library})
        for (const Item &i : part->items())
            snapshot->add(i);
}

// ---- RIFF and AIFF chunks ----

Field infoField(const QByteArray &id)
{
    // Both IPRT and ITRK count as the track.
    return fieldIn(id, {{"INAM", Field::Title}, {"IART", Field::Artist}, {"IPRD", Field::Album}, {"ICRD", Field::Year},
                        {"ICMT", Field::Comment}, {"IPRT", Field::Track}, {"ITRK", Field::Track}, {"IGNR", Field::Genre}});
}

QString chunkText(const QByteArray &data) { return LegacyText::decode(data).trimmed(); }

// The INFO fields of a list; an id that an earlier list holds is shown from there.
void readInfoList(const QByteArray &list, TagSnapshot *snapshot, QList<QByteArray> *seen)
{
    // Sub-chunks start after the 4-byte INFO id. Each has a 4-byte id and a 32-bit size, and the
    // size is clamped to what the list has left.
    for (qsizetype at = 4; at + 8 <= list.size();) {
        const QByteArray id = list.mid(at, 4);
        const qsizetype size = qMin<qsizetype>(le32(list, at + 4), list.size() - at - 8);
        const QString text = chunkText(list.mid(at + 8, size));
        // seen is shared across all INFO lists of the file, so the first non-empty value of an id
        // wins and later ones are dropped. Empty values do not claim the id.
        if (!seen->contains(id) && !text.isEmpty()) {
            seen->append(id);
            snapshot->add(textItem(QStringLiteral("RIFF INFO"), id, infoField(id), text));
        }
        // Chunks are padded to an even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
}

template <typename Chunk>
void walkChunks(ReadStream &s, bool bigEndian, const Chunk &chunk)
{
    constexpr int MostChunks = 1000;
    // Chunks start at 12, after the RIFF or FORM id, the file size and the form type. The size is
    // little-endian for RIFF and big-endian for AIFF, and it is clamped to the bytes left.
    long long at = 12;
    for (int n = 0; n < MostChunks && at + 8 <= s.length(); ++n) {
        const QByteArray h = bytesAt(s, at, 8);
        const long long size = qMin<long long>(bigEndian ? qFromBigEndian<quint32>(h.constData() + 4) : le32(h, 4),
                                               s.length() - at - 8);
        // chunk gets the id, the data offset and the clamped size. MostChunks bounds the walk on
        // damaged files.
        chunk(h.left(4), at + 8, size);
        at += 8 + size + (size & 1);
    }
}

void readWav(ReadStream &s, TagSnapshot *snapshot)
{
    QList<QByteArray> seen;
    TagSnapshot info;
    walkChunks(s, false, [&](const QByteArray &id, long long at, long long size) {
        // ID3 chunk ids are matched in either case, and their items go straight into snapshot.
        // INFO items wait in info and are appended after the walk, so every ID3v2 item precedes
        // them and wins in shown().
        if (id.toUpper() == "ID3 ")
            readId3v2At(s, at, snapshot);
        else if (id == "LIST" && size <= MostHeaderBytes && bytesAt(s, at, 4) == "INFO")
            readInfoList(bytesAt(s, at, qsizetype(size)), &info, &seen);
    });
    for (const Item &i : info.items())
        snapshot->add(i);
}

void readAiff(ReadStream &s, TagSnapshot *snapshot)
{
    // Native chunks are held back, as WAV INFO is, so ID3v2 items come first.
    TagSnapshot native;
    walkChunks(s, true, [&](const QByteArray &id, long long at, long long size) {
        if (id.toUpper() == "ID3 ") {
            readId3v2At(s, at, snapshot);
        } else if ((id == "NAME" || id == "AUTH" || id == "ANNO" || id == "(c) ") && size <= MostHeaderBytes) {
            // The '(c) ' chunk maps to no field, so it is compared but never shown.
            const Field field = id == "NAME" ? Field::Title : id == "AUTH" ? Field::Artist : id == "ANNO" ? Field::Comment : Field::None;
            native.add(textItem(QStringLiteral("AIFF"), id, field, chunkText(bytesAt(s, at, qsizetype(size)))));
        }
    });
    for (const Item &i : native.items())
        snapshot->add(i);
}

// ---- Tags TagLib reads well: APE items, Ogg comments ----

Field apeField(const QByteArray &key)
{
    // YEAR and TRACK are APE's own names; other keys use the Vorbis names.
    return key == "YEAR" ? Field::Year : key == "TRACK" ? Field::Track : xiphField(key);
}

void readByTagLib(ReadStream &s, const QString &kind, TagSnapshot *snapshot)
{
    // The stream goes back to its start before TagLib opens it, after the raw readers have used
    // it.
    s.seek(0);
    const std::unique_ptr<TagLib::File> file = SongFile::open(&s, kind);
    // A file TagLib cannot open adds nothing and is not marked unreadable.
    if (!file)
        return;
    for (TagLib::Tag *tag : SongFile::tags(file.get())) {
        if (auto *ape = dynamic_cast<TagLib::APE::Tag *>(tag)) {
            for (const auto &[key, item] : ape->itemListMap()) {
                const QByteArray k = QByteArray(key.toCString(true)).toUpper();
                if (item.type() == TagLib::APE::Item::Binary) {
                    snapshot->add(bytesItem(QStringLiteral("APE"), k, QByteArray(item.binaryData().data(), item.binaryData().size())));
                    continue;
                }
                // textItem gives a one-value list, which is cleared so that every value of the APE
                // item is kept in order. shown is the first value, and only for a field.
                Item i = textItem(QStringLiteral("APE"), k, apeField(k), QString());
                i.texts.clear();
                for (const TagLib::String &v : item.values())
                    i.texts.append(TagText::fromTagLib(v));
                i.shown = i.field == Field::None ? QString() : i.texts.value(0);
                snapshot->add(i);
            }
        } else if (auto *xiph = dynamic_cast<TagLib::Ogg::XiphComment *>(tag); xiph && dynamic_cast<TagLib::Ogg::File *>(file.get())) {
            for (const auto &[key, values] : xiph->fieldListMap()) {
                const QByteArray k = QByteArray(key.toCString(true)).toUpper();
                for (const TagLib::String &v : values)
                    snapshot->add(textItem(QStringLiteral("Vorbis"), k, xiphField(k), TagText::fromTagLib(v)));
            }
            for (const TagLib::FLAC::Picture *picture : xiph->pictureList()) {
                // Pictures are rendered back to their block bytes and compared byte for byte under
                // one key.
                const TagLib::ByteVector b = picture->render();
                snapshot->add(bytesItem(QStringLiteral("Vorbis"), "METADATA_BLOCK_PICTURE", QByteArray(b.data(), b.size())));
            }
        }
    }
}

// ---- Comparing ----

bool fieldReplaced(Field field, const TagEdits &e)
{
    // Used for items without their own replaced function. A field counts as replaced when its edit
    // is set, even to an empty text.
    switch (field) {
    case Field::Title: return e.title.has_value();
    case Field::Artist: return e.artist.has_value();
    case Field::Album: return e.album.has_value();
    case Field::Year: return e.year.has_value();
    case Field::Track: return e.track.has_value();
    case Field::Comment: return e.comment.has_value();
    // An original year goes only when the year is edited to empty. Genre and unnamed items are
    // never replaced by a field, so they must survive every save.
    case Field::OriginalYear: return e.year && e.year->isEmpty();
    case Field::None:
    case Field::Genre: break;
    }
    return false;
}

bool replaced(const Item &i, const TagEdits &edits)
{
    return i.replaced ? i.replaced(edits) : fieldReplaced(i.field, edits);
}

bool sameValue(const Item &a, const Item &b)
{
    // Text items compare their full value lists, order included. A text item never equals a byte
    // item.
    return a.isText == b.isText && (a.isText ? a.texts == b.texts : a.bytes == b.bytes);
}

QString fieldName(Field field)
{
    // These are the user-facing names of the fields. OriginalYear and None have none, so nameOf
    // falls back to the tag and key.
    switch (field) {
    case Field::Title: return QStringLiteral("标题");
    case Field::Artist: return QStringLiteral("艺术家");
    case Field::Album: return QStringLiteral("专辑");
    case Field::Year: return QStringLiteral("年代");
    case Field::Track: return QStringLiteral("音轨号");
    case Field::Comment: return QStringLiteral("备注");
    case Field::Genre: return QStringLiteral("流派");
    case Field::OriginalYear:
    case Field::None: break;
    }
    return QString();
}

QString nameOf(const Item &i)
{
    const QByteArray key = i.key.toUpper();
    // Every picture key, in any tag, gets the same name, so addOnce reports lost covers once.
    if (key == "APIC" || key == "PICTURE" || key == "METADATA_BLOCK_PICTURE" || key == "WM/PICTURE" || key.startsWith("COVER ART"))
        return QStringLiteral("封面图片");
    const QString field = fieldName(i.field);
    const QString key16 = QString::fromUtf8(i.key);
    // For example, a Vorbis PERFORMER item is named 'Vorbis PERFORMER'. An ID3v1 title item gets
    // the title's name followed by '(ID3v1 title)'.
    return field.isEmpty() ? i.tag + QLatin1Char(' ') + key16 : field + QStringLiteral("(") + i.tag + QLatin1Char(' ') + key16 + QStringLiteral(")");
}

void addOnce(QStringList *list, const QString &name)
{
    if (!list->contains(name))
        list->append(name);
}

} // namespace

TagSnapshot TagSnapshot::of(const QString &path, const QString &kind)
{
    // Handlers go in before any TagLib file is opened, so TagLib's ID3v1, Latin-1 ID3v2 and RIFF
    // INFO text is decoded through TagText.
    TagText::installHandlers();
    TagSnapshot snapshot;
    ReadStream s(QFile::encodeName(path));
    // A file that cannot be opened gives an empty snapshot with nothing unreadable.
    if (!s.isOpen())
        return snapshot;
    // The headers as they were read (HeaderRepair): a copy of the file is saved from those.
    const QByteArray head = bytesAt(s, 0, 16);
    // The first 16 bytes choose the reader: RIFF/WAVE, FORM with AIFF or AIFC, the full ASF header
    // GUID, or an Ogg page. Everything else is tried as ID3v2, FLAC, TagLib's tags and ID3v1.
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") {
        readWav(s, &snapshot);
    } else if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC")) {
        readAiff(s, &snapshot);
    } else if (head == AsfHeader) {
        readAsf(s, &snapshot);
    } else if (head.startsWith("OggS")) {
        readByTagLib(s, kind, &snapshot);
    } else {
        // The FLAC marker may follow a leading ID3v2 tag, so it is looked for at that tag's size.
        const qsizetype id3v2 = RawId3v2Tag::sizeAt(bytesAt(s, 0, 10));
        if (bytesAt(s, id3v2, 4) == "fLaC") {
            // For FLAC, the metadata blocks come before the leading ID3v2 tag, so Vorbis texts win
            // in shown(). For other files, ID3v2 comes before TagLib's APE or Ogg items.
            readFlac(s, id3v2, &snapshot);
            readId3v2At(s, 0, &snapshot);
        } else {
            readId3v2At(s, 0, &snapshot);
            readByTagLib(s, kind, &snapshot);
        }
        // ID3v1 comes last in both branches, so it supplies a field only when no other tag does.
        readId3v1(s, &snapshot);
    }
    return snapshot;
}

namespace {

// EditOf and SixFields are parallel: index n names the same field in both, in the order title,
// artist, album, year, track, comment.
std::optional<QString> TagEdits::*const EditOf[] = {&TagEdits::title, &TagEdits::artist, &TagEdits::album,
                                                         &TagEdits::year, &TagEdits::track, &TagEdits::comment};
constexpr Field SixFields[] = {Field::Title, Field::Artist, Field::Album, Field::Year, Field::Track, Field::Comment};

QString firstShown(const QList<Item> &items, Field field)
{
    // Items are searched in snapshot order, so the first item holding a non-empty shown text
    // decides. An empty string means no item does.
    for (const Item &i : items)
        if (i.field == field && !i.shown.isEmpty())
            return i.shown;
    return QString();
}

} // namespace

TagEdits TagSnapshot::shown(const TagEdits &edits) const
{
    TagEdits all = edits;
    // Every unset edit is filled, with an empty string when no tag shows the field, so each of the
    // six members holds a value afterwards.
    for (int n = 0; n < 6; ++n)
        if (!(all.*EditOf[n]))
            all.*EditOf[n] = firstShown(m_items, SixFields[n]);
    return all;
}

QString TagSnapshot::shownGenre() const { return firstShown(m_items, Field::Genre); }

QStringList TagSnapshot::lostIn(const TagSnapshot &after, const TagEdits &edits) const
{
    // Tags that the after snapshot could not read are listed first, since nothing in them can be
    // checked.
    QStringList lost = after.m_unreadable;
    QStringList tags, afterTags;
    // tags and afterTags list the tag names present before and after, in order of first
    // appearance.
    for (const Item &i : m_items)
        if (!tags.contains(i.tag))
            tags.append(i.tag);
    for (const Item &i : after.m_items)
        if (!afterTags.contains(i.tag))
            afterTags.append(i.tag);

    // Every value kept, each key's values in their order.
    const auto values = [&](const QList<Item> &items, const QString &tag, const QByteArray &key) {
        QList<const Item *> out;
        for (const Item &i : items)
            if (i.tag == tag && i.key == key && !replaced(i, edits))
                out.append(&i);
        return out;
    };
    for (const Item &i : m_items) {
        if (replaced(i, edits))
            continue;
        const QList<const Item *> was = values(m_items, i.tag, i.key), is = values(after.m_items, i.tag, i.key);
        if (was.front() != &i)
            continue; // each key once
        // The key counts as lost when the number of kept values changes or any value differs at
        // the same position. For example, two PERFORMER values before and one after report 'Vorbis
        // PERFORMER'.
        bool same = was.size() == is.size();
        for (qsizetype n = 0; same && n < was.size(); ++n)
            same = sameValue(*was[n], *is[n]);
        if (!same)
            addOnce(&lost, nameOf(i));
    }

    // A tag made anew carries what the old tags showed, for other programs that read only it.
    for (const QString &tag : afterTags) {
        // Only tags absent before the save are checked here; a tag that already existed was
        // compared above.
        if (tags.contains(tag))
            continue;
        const TagEdits expectedFields = shown(edits);
        // There are seven checks: the six edit fields through EditOf, then the genre at n = 6.
        for (int n = 0; n <= 6; ++n) {
            const Field field = n < 6 ? SixFields[n] : Field::Genre;
            // shown() sets every one of the six members, so the optional holds a value here.
            const QString expected = n < 6 ? *(expectedFields.*EditOf[n]) : shownGenre();
            // A field that no tag showed and no edit set is not expected in the new tag.
            if (expected.isEmpty())
                continue;
            bool carried = false;
            for (const Item &i : after.m_items)
                carried = carried || (i.tag == tag && i.field == field && i.shown == expected);
            if (!carried)
                addOnce(&lost, fieldName(field) + QStringLiteral("(") + tag + QStringLiteral(")"));
        }
    }
    return lost;
}
