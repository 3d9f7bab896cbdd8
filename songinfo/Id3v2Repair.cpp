#include "Id3v2Repair.h"
#include "Id3v2Bytes.h"
#include <QtEndian>

namespace {

constexpr int HeaderSize = 10;
constexpr quint32 SyncsafeLimit = 1u << 28;

using Id3v2Bytes::plain;
using Id3v2Bytes::plainAt;
using Id3v2Bytes::syncsafe;
using Id3v2Bytes::syncsafeAt;

bool validId(const QByteArray &body, qsizetype at)
{
    for (int i = 0; i < 4; ++i) {
        const char c = body[at + i];
        if ((c < 'A' || c > 'Z') && (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// Whether the frames from at on, read with the given sizes, end where the padding or the tag
// ends; and how many there are.
struct Walk
{
    int frames = 0;
    bool fits = false;
};

Walk walk(const QByteArray &body, qsizetype at, bool syncsafeSizes)
{
    Walk w;
    while (at + HeaderSize <= body.size() && body[at] != 0) {
        if (!validId(body, at))
            return w;
        const quint32 size = syncsafeSizes ? syncsafeAt(body, at + 4) : plainAt(body, at + 4);
        if (size > quint32(body.size() - at - HeaderSize))
            return w;
        ++w.frames;
        at += HeaderSize + size;
    }
    w.fits = true;
    return w;
}

// Where the text of a frame that holds text starts (after its encoding and language), or 0.
int textStart(const QByteArray &id)
{
    if (id.startsWith('T'))
        return 1;
    if (id == "COMM" || id == "USLT")
        return 4;
    return 0;
}

// UTF-16 strings (after the encoding byte) of which none starts with a byte-order mark and one
// at least holds a character: little-endian, as Windows converters write it.
bool utf16WithoutBom(const QByteArray &data, int start)
{
    bool text = false;
    for (qsizetype at = start; at + 1 < data.size();) {
        qsizetype end = at;
        while (end + 1 < data.size() && !(data[end] == 0 && data[end + 1] == 0))
            end += 2;
        if (end > at) {
            const uchar a = uchar(data[at]), b = uchar(data[at + 1]);
            if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF))
                return false;
            text = true;
        }
        at = end + 2;
    }
    return text;
}

} // namespace

QByteArray Id3v2Repair::repair(const QByteArray &tag)
{
    if (tag.size() < HeaderSize || !tag.startsWith("ID3"))
        return {};
    const int version = tag[3];
    char flags = tag[5];
    const qsizetype size = tag.size() - HeaderSize;
    if ((version != 3 && version != 4) || syncsafeAt(tag, 6) != quint32(size))
        return {};
    QByteArray body = tag.mid(HeaderSize);
    // 2.3 unsynchronises the whole tag; 2.4 each frame, which is left so.
    const bool wholeUnsync = version == 3 && (flags & 0x80);
    if (wholeUnsync)
        body = Id3v2Bytes::resynchronised(body);
    qsizetype at = 0;
    if (flags & 0x40) {
        if (version == 3 || body.size() < 4)
            return {}; // a 2.3 extended header is another repair's
        at = syncsafeAt(body, 0);
        if (at > body.size())
            return {};
    }
    const bool plainSizes = version == 4 && !walk(body, at, true).fits && walk(body, at, false).fits;
    const bool frameUnsync = version == 4 && (flags & 0x80);
    bool changed = plainSizes;

    QByteArray out = body.left(at);
    while (at + HeaderSize <= body.size() && body[at] != 0 && validId(body, at)) {
        const QByteArray id = body.mid(at, 4);
        const quint32 frameSize = version == 4 && !plainSizes ? syncsafeAt(body, at + 4) : plainAt(body, at + 4);
        if (frameSize > quint32(body.size() - at - HeaderSize))
            break;
        char status = body[at + 8], format = body[at + 9];
        QByteArray data = body.mid(at + HeaderSize, frameSize);
        at += HeaderSize + frameSize;
        if (data.isEmpty()) {
            changed = true;
            continue;
        }
        // 2.3 puts the group byte after the compression and encryption bytes, 2.4 before them.
        const char grouping = version == 3 ? 0x20 : 0x40;
        const bool groupFirst = version == 4 ? !frameUnsync : !(format & 0xC0);
        if ((format & grouping) && groupFirst) {
            data.remove(0, 1);
            format = char(format & ~grouping);
            changed = true;
        }
        const char coded = version == 3 ? char(0xE0) : char(0x4F);
        const int start = textStart(id);
        if (start > 0 && !(format & coded) && !frameUnsync && data.size() > start && data[0] == 1
            && utf16WithoutBom(data, start)) {
            data[0] = 2;
            for (qsizetype i = start; i + 1 < data.size(); i += 2)
                std::swap(data[i], data[i + 1]);
            changed = true;
        }
        if (version == 4 && quint32(data.size()) >= SyncsafeLimit)
            return {};
        out += id + (version == 4 ? syncsafe(quint32(data.size())) : plain(quint32(data.size()))) + status + format + data;
    }
    if (!changed)
        return {};
    out += body.mid(at);
    if (out.size() > size)
        return {};
    out.resize(size, '\0');
    if (wholeUnsync)
        flags = char(flags & ~0x80);
    return tag.left(5) + flags + tag.mid(6, 4) + out;
}
