/*
 * Walks the frames of an ID3v2.3 or 2.4 tag from its bytes and writes a tag back with only the
 * edited frames changed. parse checks the header, undoes whole-tag unsynchronisation for 2.3,
 * skips an extended header and calls walk. walk cuts each frame by its 10-byte header and marks
 * the tag complete only when everything after the frames is zero padding. apply removes the frames
 * an edit replaces and inserts new UTF-16 text frames. render writes the frames as 2.3 when as23
 * converts every one, else as 2.4, padded to the old tag's room.
 */
#include "RawId3v2Tag.h"
#include "Id3v2Bytes.h"
#include "TagFields.h"
#include "platform/LegacyText.h"
#include <QtEndian>

namespace {

using namespace Id3v2Bytes;

// A syncsafe number keeps the high bit of each of its four bytes clear; a set bit means the field
// cannot be one.
bool isSyncsafe(const QByteArray &b, qsizetype at)
{
    return !((b[at] | b[at + 1] | b[at + 2] | b[at + 3]) & 0x80);
}

// Frame ids are four characters, each A-Z or 0-9.
bool validId(const char *p)
{
    for (int i = 0; i < 4; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

struct Walk
{
    QList<RawId3v2Tag::Frame> frames;
    // True only when the walk reached the padding or the end and every byte after it was zero.
    bool clean = false;
};

// The frames from at to the end of body, with sizes syncsafe (2.4) or plain (2.3, and the 2.4
// tags of iTunes 8.1).
Walk walk(const QByteArray &body, qsizetype at, int version, bool plainSizes, bool tagUnsync)
{
    Walk w;
    // Each frame has a 10-byte header: 4 bytes of id, 4 of size and 2 flag bytes.
    while (at + 10 <= body.size()) {
        if (body[at] == 0)
            break; // padding
        // Any early return leaves clean false, and parse then marks the tag incomplete.
        if (!validId(body.constData() + at))
            return w;
        const bool plain = version == 3 || plainSizes;
        if (!plain && !isSyncsafe(body, at + 4))
            return w;
        const quint32 size = plain ? plainAt(body, at + 4) : syncsafeAt(body, at + 4);
        // The size must fit within the bytes left after the header; comparing as quint64 keeps a
        // huge size from wrapping.
        if (size > quint64(body.size() - at - 10))
            return w;
        RawId3v2Tag::Frame f{body.mid(at, 4), uchar(body[at + 8]), uchar(body[at + 9]), body.mid(at + 10, size)};
        // In 2.4, unsynchronisation is undone frame by frame, either by the frame's own flag 0x02
        // or by the tag's flag. The flag is cleared so that render writes the body as it is now
        // held.
        if (version == 4 && ((f.format & 0x02) || tagUnsync)) {
            f.body = resynchronised(f.body);
            f.format &= ~0x02;
        }
        w.frames.append(f);
        at += 10 + qsizetype(size);
    }
    // For example, a stray non-zero byte after the zero padding makes the walk unclean, so the tag
    // is not rewritten.
    for (; at < body.size(); ++at)
        if (body[at] != 0)
            return w; // bytes after the padding that no reader reads: not understood
    w.clean = true;
    return w;
}

// Frames 2.3 has no place for.
// (TDOR would become TORY, which other readers show under another name.)
const char *const OnlyIn24[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDOR", "TDRL", "TDTG", "TIPL",
                                "TMCL", "TMOO", "TPRO", "TSST"};
// Frames whose first byte is a text encoding.
bool hasEncoding(const QByteArray &id)
{
    // This list decides which frames as23 may need to re-encode.
    return id.startsWith('T') || id == "COMM" || id == "USLT" || id == "APIC" || id == "GEOB" || id == "SYLT"
           || id == "USER" || id == "OWNE" || id == "COMR" || id == "IPLS";
}

QString fromUtf16(const QByteArray &raw, qsizetype from, bool bigEndian)
{
    QString s;
    // An odd trailing byte is dropped.
    s.reserve((raw.size() - from) / 2);
    for (qsizetype i = from; i + 1 < raw.size(); i += 2)
        s += bigEndian ? QChar(ushort(uchar(raw[i]) << 8 | uchar(raw[i + 1])))
                       : QChar(ushort(uchar(raw[i + 1]) << 8 | uchar(raw[i])));
    return s;
}

QString decodeOne(const QByteArray &raw, int encoding)
{
    switch (encoding) {
    case 0:
        return LegacyText::decode(raw);
    // A mark FE FF means big-endian; FF FE or no mark is read as little-endian.
    case 1:
        // Little-endian without its mark, as a common Windows converter writes it.
        if (raw.startsWith("\xFE\xFF"))
            return fromUtf16(raw, 2, true);
        return fromUtf16(raw, raw.startsWith("\xFF\xFE") ? 2 : 0, false);
    case 2:
        // Encoding 2 is big-endian UTF-16 without a mark, and 3 (the default) is UTF-8; encoding 0
        // goes through the legacy-text rule rather than plain Latin-1.
        return fromUtf16(raw, 0, true);
    default:
        return QString::fromUtf8(raw);
    }
}

// Splits text at its terminators (two zero bytes on an even offset for UTF-16).
QList<QByteArray> pieces(const QByteArray &raw, int encoding, int most = -1)
{
    QList<QByteArray> out;
    const bool wide = encoding == 1 || encoding == 2;
    qsizetype start = 0;
    // UTF-16 steps two bytes at a time, so a terminator is only found on an even offset. With most
    // set, the search stops once most - 1 pieces are found, and the rest becomes the last piece
    // whole.
    for (qsizetype i = 0; i < raw.size() && (most < 0 || out.size() + 1 < most);) {
        if (wide ? i + 1 < raw.size() && raw[i] == 0 && raw[i + 1] == 0 : raw[i] == 0) {
            out.append(raw.mid(start, i - start));
            i += wide ? 2 : 1;
            start = i;
        } else {
            i += wide ? 2 : 1;
        }
    }
    // The empty input yields one empty text. With most set, a terminator at the end of the last
    // piece is cut off: "d\0hi\0" with most 2 gives "d" and "hi".
    if (start < raw.size() || out.isEmpty() || most > 0) {
        QByteArray last = raw.mid(start);
        const qsizetype end = last.size() - (wide ? 2 : 1);
        if (most > 0 && end >= 0 && (wide ? end % 2 == 0 && last[end] == 0 && last[end + 1] == 0 : last[end] == 0))
            last.truncate(end);
        out.append(last);
    }
    return out;
}

QByteArray utf16(const QString &text)
{
    // UTF-16 behind the FF FE mark, written as the string's code units.
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

RawId3v2Tag::Frame textFrame(const char *id, const QString &text)
{
    // Encoding byte 1 (UTF-16 with a mark) and both flag bytes clear.
    return {id, 0, 0, '\x01' + utf16(text)};
}

RawId3v2Tag::Frame commentFrame(const QString &text)
{
    // Encoding, the language "eng", an empty description ending in its two zero bytes, then the
    // text.
    return {"COMM", 0, 0, QByteArray("\x01" "eng", 4) + utf16(QString()) + QByteArray(2, '\0') + utf16(text)};
}

bool isYear(const QByteArray &body)
{
    if (body.isEmpty())
        return false;
    QStringList t;
    RawId3v2Tag::texts({"TDRC", 0, 0, body}, &t);
    // Only a bare year such as "2004" qualifies; "2004-05-01" or "0000" do not, so such a TDRC
    // keeps the tag at 2.4.
    return t.size() == 1 && t.front().size() == 4 && t.front().toUInt() > 0;
}

// The frame as 2.3 writes it; false when 2.3 has no form that holds the same.
bool as23(const RawId3v2Tag::Frame &f, RawId3v2Tag::Frame *out)
{
    for (const char *id : OnlyIn24)
        if (f.id == id)
            return false;
    // Only the data-length flag 0x01 is allowed, and its four bytes are removed from the body
    // below.
    if (f.format & ~0x01)
        return false; // grouped, compressed or encrypted: 2.3 lays these out otherwise
    *out = f;
    out->format = 0;
    // The 2.4 status bits 0x40, 0x20 and 0x10 move up one place to the 2.3 bits 0x80, 0x40 and
    // 0x20.
    out->status = uchar(((f.status & 0x40) << 1) | ((f.status & 0x20) << 1) | ((f.status & 0x10) << 1));
    if (f.format & 0x01)
        out->body = f.body.mid(4);
    if (f.id == "TDRC") {
        if (!isYear(out->body))
            return false;
        out->id = "TYER";
    }
    // Encodings 0 and 1 exist in 2.3 as they are; only UTF-16BE (2) and UTF-8 (3) bodies need
    // rewriting.
    if (!hasEncoding(f.id) || out->body.isEmpty() || out->body[0] == 0 || out->body[0] == 1)
        return true;
    QStringList texts;
    // texts fails for frames other than text, COMM and USLT, so such a frame in encoding 2 or 3
    // keeps the whole tag at 2.4.
    if (!RawId3v2Tag::texts(*out, &texts))
        return false; // a picture's or an object's description in UTF-8
    QByteArray body("\x01", 1);
    qsizetype from = 0;
    if (f.id == "COMM" || f.id == "USLT") {
        // The language is cut or zero-padded to exactly three bytes; the remaining texts are
        // joined with UTF-16 terminators.
        body += texts[0].toLatin1().leftJustified(3, '\0', true);
        from = 1;
    }
    for (qsizetype i = from; i < texts.size(); ++i)
        body += (i > from ? QByteArray(2, '\0') : QByteArray()) + utf16(texts[i]);
    out->body = body;
    return true;
}

} // namespace

qsizetype RawId3v2Tag::sizeAt(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3") || !isSyncsafe(head, 6))
        return 0;
    // 10 header bytes plus the syncsafe body size, plus a 10-byte footer when a 2.4 header sets
    // flag 0x10.
    return 10 + qsizetype(syncsafeAt(head, 6)) + (head[3] == 4 && (head[5] & 0x10) ? 10 : 0);
}

RawId3v2Tag RawId3v2Tag::parse(const QByteArray &bytes)
{
    RawId3v2Tag tag;
    tag.m_size = sizeAt(bytes);
    if (tag.m_size == 0)
        return tag;
    // The version is kept even when it is not 3 or 4, so version() reports a 2.2 tag, which stays
    // incomplete.
    tag.m_version = bytes[3];
    if (tag.m_version != 3 && tag.m_version != 4)
        return tag;
    const uchar flags = uchar(bytes[5]);
    QByteArray body = bytes.mid(10, qsizetype(syncsafeAt(bytes, 6)));
    // A body shorter than the header's size means the bytes were cut off, and the tag is left
    // incomplete.
    if (body.size() != qsizetype(syncsafeAt(bytes, 6)))
        return tag;
    if (tag.m_version == 3 && (flags & 0x80))
        body = resynchronised(body);
    qsizetype at = 0;
    if (flags & 0x40) {
        if (body.size() < 4)
            return tag;
        // The 2.3 extended-header size leaves out its own four bytes; the 2.4 size counts them.
        at = tag.m_version == 3 ? 4 + qsizetype(plainAt(body, 0)) : qsizetype(syncsafeAt(body, 0));
        if (at > body.size())
            return tag;
    }
    const bool tagUnsync = tag.m_version == 4 && (flags & 0x80);
    Walk w = walk(body, at, tag.m_version, false, tagUnsync);
    // A 2.4 tag that does not walk cleanly with syncsafe sizes is tried again with plain sizes,
    // which is kept only if that walk is clean.
    if (!w.clean && tag.m_version == 4)
        if (Walk plain = walk(body, at, 4, true, tagUnsync); plain.clean)
            w = plain; // iTunes 8.1 wrote 2.4 frame sizes as plain numbers
    tag.m_frames = w.frames;
    tag.m_complete = w.clean;
    return tag;
}

RawId3v2Tag RawId3v2Tag::made(const TagEdits &values, const QString &genre)
{
    RawId3v2Tag tag;
    // A new tag is 2.3, so apply writes the year as TYER.
    tag.m_version = 3;
    tag.m_complete = true;
    tag.apply(values);
    if (!genre.isEmpty())
        tag.m_frames.append(textFrame("TCON", genre));
    return tag;
}

std::optional<QByteArray> RawId3v2Tag::saved(const QByteArray &old, const TagEdits &edits, const TagEdits &carried,
                                             const QString &genre)
{
    if (old.isEmpty()) {
        const RawId3v2Tag tag = made(carried, genre);
        // With no frames nothing is written; otherwise room 0 always gets 1024 bytes of padding.
        return tag.frames().isEmpty() ? QByteArray() : tag.render(0);
    }
    RawId3v2Tag tag = parse(old);
    // A tag with bytes that were not walked is never rewritten, since the frames would lose what
    // was not understood.
    if (!tag.isComplete())
        return std::nullopt;
    tag.apply(edits);
    // The old size as room lets the new tag take the same space when it fits.
    return tag.render(old.size());
}

QByteArray RawId3v2Tag::kindOf(const QByteArray &id)
{
    if (id == "TYER")
        return "TDRC";
    if (id == "TORY")
        return "TDOR";
    return id;
}

bool RawId3v2Tag::texts(const Frame &frame, QStringList *out)
{
    out->clear();
    const QByteArray &b = frame.body;
    const bool comment = frame.id == "COMM" || frame.id == "USLT";
    if (!(frame.id.startsWith('T') || comment))
        return false;
    if (b.isEmpty())
        return true;
    const int encoding = b[0];
    // The encoding byte may be read as a negative char, which this range check also rejects.
    if (encoding < 0 || encoding > 3)
        return false;
    if (comment) {
        out->append(QString::fromLatin1(b.mid(1, 3)));
        // Two pieces at most after the language: the description and the text, so a zero inside
        // the text stays in it.
        const QList<QByteArray> parts = pieces(b.mid(4), encoding, 2);
        for (const QByteArray &p : parts)
            out->append(decodeOne(p, encoding));
        return true;
    }
    for (const QByteArray &p : pieces(b.mid(1), encoding))
        out->append(decodeOne(p, encoding));
    return true;
}

namespace {

enum class Field { None, Title, Artist, Album, Track, Year, OriginalYear, Comment };

Field fieldOf(const RawId3v2Tag::Frame &f)
{
    const QByteArray &id = f.id;
    if (id == "TIT2") return Field::Title;
    if (id == "TPE1") return Field::Artist;
    if (id == "TALB") return Field::Album;
    if (id == "TRCK") return Field::Track;
    if (id == "TDRC" || id == "TYER" || id == "TDAT" || id == "TIME" || id == "TRDA" || id == "TDRL")
        return Field::Year;
    if (id == "TDOR" || id == "TORY")
        return Field::OriginalYear;
    if (id == "COMM" || id == "TXXX") {
        QStringList t;
        RawId3v2Tag::texts(f, &t);
        // COMM holds its description after the language; TXXX holds it first.
        const QString description = id == "COMM" ? t.value(1) : t.value(0);
        if (id == "TXXX")
            return description.toUpper() == QLatin1String("COMMENT") ? Field::Comment : Field::None;
        // A COMM whose description marks another program's data is left alone by comment edits.
        return TagFields::isProgramComment(description) ? Field::None : Field::Comment;
    }
    return Field::None;
}

} // namespace

bool RawId3v2Tag::replacedBy(const Frame &frame, const TagEdits &edits)
{
    switch (fieldOf(frame)) {
    case Field::Title: return edits.title.has_value();
    case Field::Artist: return edits.artist.has_value();
    case Field::Album: return edits.album.has_value();
    case Field::Track: return edits.track.has_value();
    case Field::Year: return edits.year.has_value();
    // The original release date goes only when the year is cleared, since a reader would otherwise
    // show it as the year.
    case Field::OriginalYear: return edits.year && edits.year->isEmpty();
    case Field::Comment: return edits.comment.has_value();
    case Field::None: break;
    }
    return false;
}

void RawId3v2Tag::apply(const TagEdits &edits)
{
    const struct {
        const std::optional<QString> *text;
        // A TagEdits with only this field set, so replacedBy matches frames of this field alone.
        TagEdits only;
        const char *id;
    } fields[] = {
        {&edits.title, {edits.title, {}, {}, {}, {}, {}}, "TIT2"},
        {&edits.artist, {{}, edits.artist, {}, {}, {}, {}}, "TPE1"},
        {&edits.album, {{}, {}, edits.album, {}, {}, {}}, "TALB"},
        {&edits.year, {{}, {}, {}, edits.year, {}, {}}, m_version == 4 ? "TDRC" : "TYER"},
        {&edits.track, {{}, {}, {}, {}, edits.track, {}}, "TRCK"},
        {&edits.comment, {{}, {}, {}, {}, {}, edits.comment}, "COMM"},
    };
    // A new text without an old frame goes to the front, where TagLib reads it even when a
    // frame it cannot read stands further on.
    qsizetype front = 0;
    for (const auto &f : fields) {
        if (!*f.text)
            continue;
        qsizetype first = -1;
        // Walking backwards keeps the earlier indexes valid, so first ends at the earliest removed
        // frame.
        for (qsizetype i = m_frames.size(); i-- > 0;)
            if (replacedBy(m_frames[i], f.only)) {
                m_frames.removeAt(i);
                first = i;
            }
        // An empty text only removes the frames, which clears the field.
        if ((*f.text)->isEmpty())
            continue;
        const Frame added = f.text == &edits.comment ? commentFrame(**f.text) : textFrame(f.id, **f.text);
        // New frames with no old frame go to the front in table order: title, artist, album, year,
        // track, comment.
        m_frames.insert(first >= 0 ? first : front++, added);
    }
}

QByteArray RawId3v2Tag::render(qsizetype room) const
{
    QList<Frame> frames = m_frames;
    // A 2.4 tag is first tried as 2.3, frame by frame; a single frame that cannot convert keeps
    // the whole tag at 2.4, written from the unconverted frames.
    int version = m_version == 4 ? 3 : m_version;
    if (m_version == 4) {
        for (Frame &f : frames) {
            Frame older;
            if (!as23(f, &older)) {
                version = 4;
                break;
            }
            f = older;
        }
    }
    if (version == 4)
        frames = m_frames;
    QByteArray body;
    for (const Frame &f : frames)
        body += f.id + (version == 4 ? syncsafe(quint32(f.body.size())) : plain(quint32(f.body.size())))
                + char(f.status) + char(f.format) + f.body;
    // The new tag is padded out to room when it fits, else given 1024 bytes of padding. With room
    // 4096 and a 3000-byte body, padding is 1086; with a 4090-byte body it does not fit, and the
    // tag becomes 5124 bytes.
    const qsizetype padding = 10 + body.size() <= room ? room - 10 - body.size() : 1024;
    body += QByteArray(padding, '\0');
    // The revision byte and the flags are zero: no unsynchronisation, extended header or footer.
    return QByteArray("ID3") + char(version) + '\0' + '\0' + syncsafe(quint32(body.size())) + body;
}
