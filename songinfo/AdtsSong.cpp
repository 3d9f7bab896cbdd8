/*
 * Reads and rewrites raw ADTS AAC files, using TagLib's tag classes but walking the frames itself.
 * audioStart finds the first frame after an ID3v2 tag and any zero padding. firstWholeFrame falls
 * back to the first pair of headers that follow each other. read takes both tags and then walks
 * the frame headers up to any ID3v1 tag. write copies the frames between a rebuilt ID3v2 tag and
 * an edited ID3v1 tag.
 */
#include "AdtsSong.h"
#include "RawId3v1Tag.h"
#include "RawId3v2Tag.h"
#include "ReadStream.h"
#include "TagFields.h"
#include "TagText.h"
#include "platform/SafeFile.h"
#include <QFile>
#include <cstring>
#include <memory>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>

namespace {

// TagLib's tag readers need a File; this one only lends them the stream.
class PlainFile : public TagLib::File
{
public:
    explicit PlainFile(TagLib::IOStream *stream) : TagLib::File(stream) {}
    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

constexpr long Id3v1Size = 128;

// Gives the whole tag size, header included, as the ID3v2 header states it, or 0 when the first
// ten bytes are short or lack "ID3".
long id3v2Size(TagLib::IOStream *stream)
{
    stream->seek(0);
    const TagLib::ByteVector head = stream->readBlock(TagLib::ID3v2::Header::size());
    if (!head.startsWith("ID3") || head.size() < TagLib::ID3v2::Header::size())
        return 0;
    TagLib::ID3v2::Header header(head);
    return long(header.completeTagSize());
}

// Read past the cache: the end of the file is read by the frame walk anyway.
bool hasId3v1(ReadStream *stream)
{
    char mark[3];
    return stream->length() >= Id3v1Size && stream->readAt(stream->length() - Id3v1Size, mark, 3) == 3
           && std::memcmp(mark, "TAG", 3) == 0;
}

// Checks the sync bits and the layer, a rate index inside the 13-entry table, and a frame length
// of at least the 7-byte header.
bool isAdtsHeader(const uchar *h)
{
    const auto b = [&](int i) { return h[i]; };
    const int rateIndex = (b(2) >> 2) & 0x0F;
    // The length uses the low 2 bits of byte 3, all of byte 4 and the top 3 bits of byte 5. For
    // example, bytes 3 to 5 of 00 20 00 give 32 << 3 = 256.
    const int frameLength = ((b(3) & 0x03) << 11) | (b(4) << 3) | (b(5) >> 5);
    return b(0) == 0xFF && (b(1) & 0xF6) == 0xF0 && rateIndex < 13 && frameLength >= 7;
}

bool isAdtsHeader(const TagLib::ByteVector &h)
{
    return h.size() >= 7 && isAdtsHeader(reinterpret_cast<const uchar *>(h.data()));
}

int adtsFrameLength(const uchar *h)
{
    return ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
}

// The same profile, sample rate and channels: frames of one stream.
bool sameStream(const uchar *a, const uchar *b)
{
    // The other bits of bytes 2 and 3, the frame length among them, may differ between frames of
    // one stream.
    return a[1] == b[1] && (a[2] & 0xFD) == (b[2] & 0xFD) && (a[3] & 0xC0) == (b[3] & 0xC0);
}

// The frames between begin and end, header by header: ADTS keeps no length, and the bit rate
// of the first frames says little about the rest (a quiet start is a fraction of the rate).
// A damaged stretch is skipped up to the next two frames that follow each other.
void walkFrames(ReadStream *stream, long long begin, long long end, SongInfo *info)
{
    static const int rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    constexpr long Block = 1 << 16, Resync = 1 << 16;
    QByteArray buffer(Block, Qt::Uninitialized);
    long long bufferStart = begin, bufferEnd = begin;
    // The bytes at 'at' with at least 'need' of them in the buffer, or null past the end.
    const auto bytesAt = [&](long long at, long need) -> const uchar * {
        if (at + need > end)
            return nullptr;
        // The buffer is refilled from 'at' whenever the wanted bytes are not all in it. The read
        // is capped at end, so too few bytes near end give null.
        if (at < bufferStart || at + need > bufferEnd) {
            bufferStart = at;
            bufferEnd = at + stream->readAt(at, buffer.data(), long(qMin<long long>(Block, end - at)));
            if (bufferEnd - at < need)
                return nullptr;
        }
        return reinterpret_cast<const uchar *>(buffer.constData()) + (at - bufferStart);
    };
    const auto frameAt = [&](long long at) {
        const uchar *h = bytesAt(at, 7);
        return h && isAdtsHeader(h) ? adtsFrameLength(h) : 0;
    };
    long long samples = 0, bytes = 0;
    int rate = 0, channels = 0;
    for (long long at = begin; at < end;) {
        int length = frameAt(at);
        if (length == 0 || at + length > end) {
            const long long limit = qMin(end, at + Resync);
            // Looks byte by byte, up to 64 KiB ahead, for a header whose successor at its stated
            // length is also a header. If there is none, the walk stops and later frames go
            // uncounted.
            for (++at; at < limit; ++at) {
                length = frameAt(at);
                if (length && frameAt(at + length))
                    break;
            }
            if (at >= limit)
                break;
        }
        // The header is fetched again because checking the following frame may have refilled the
        // buffer under the earlier pointer.
        const uchar *h = bytesAt(at, 7);
        if (rate == 0) {
            rate = rates[(h[2] >> 2) & 0x0F];
            channels = ((h[2] & 0x01) << 2) | (h[3] >> 6);
        }
        // A frame holds one to four blocks of 1024 samples, set by the low two bits of byte 6.
        samples += 1024LL * ((h[6] & 0x03) + 1);
        bytes += length;
        at += length;
    }
    if (rate > 0 && samples > 0) {
        info->sampleRate = rate;
        info->channels = channels;
        // For example, 1,024,000 samples and 400,000 bytes at 44100 Hz give
        // 400,000·8·44100/1,024,000/1000 = 137 kbit/s and 1,024,000·1000/44100 = 23219 ms.
        info->bitRate = int(bytes * 8 * rate / samples / 1000);
        info->durationMs = int(samples * 1000 / rate);
    }
}

} // namespace

long long AdtsSong::audioStart(TagLib::IOStream *stream)
{
    const long offset = id3v2Size(stream);
    stream->seek(offset);
    const TagLib::ByteVector head = stream->readBlock(7);
    // A short read gives -1 here, because isAdtsHeader rejects fewer than 7 bytes.
    if (head.size() < 7 || head[0] != 0)
        return isAdtsHeader(head) ? offset : -1;
    // Some taggers leave zero padding behind the tag.
    stream->seek(offset);
    const TagLib::ByteVector block = stream->readBlock(65536);
    uint skip = 0;
    // An all-zero block leaves skip at the block's size, so mid() yields too few bytes and the
    // result is -1.
    while (skip < block.size() && block[skip] == 0)
        ++skip;
    return isAdtsHeader(block.mid(skip, 7)) ? offset + long(skip) : -1;
}

long long AdtsSong::firstWholeFrame(TagLib::IOStream *stream)
{
    const long long start = audioStart(stream);
    if (start >= 0)
        return start;
    const long offset = id3v2Size(stream);
    constexpr long CutFrame = 8192, Header = 7; // the longest frame has 8191 bytes
    stream->seek(offset);
    // A header is looked for in the first 8192 bytes and a frame is at most 8191 long, so 2·8192+7
    // bytes always hold the header that follows it.
    const TagLib::ByteVector block = stream->readBlock(2 * CutFrame + Header);
    const auto *b = reinterpret_cast<const uchar *>(block.data());
    const long size = long(block.size());
    for (long i = 0; i < CutFrame && i + Header <= size; ++i) {
        if (b[i] != 0xFF || !isAdtsHeader(b + i))
            continue;
        const long next = i + adtsFrameLength(b + i);
        // One matching header can be chance data; the next header at the stated length, from the
        // same stream, confirms it.
        if (next + Header <= size && isAdtsHeader(b + next) && sameStream(b + i, b + next))
            return offset + i;
    }
    return -1;
}

void AdtsSong::read(ReadStream *stream, long long start, SongInfo *info)
{
    PlainFile file(stream);
    if (start > 0 && id3v2Size(stream) > 0) {
        TagLib::ID3v2::Tag tag(&file, 0, TagLib::ID3v2::FrameFactory::instance());
        TagFields::readMissing(&tag, info);
    }
    const bool id3v1 = hasId3v1(stream);
    if (id3v1) {
        TagLib::ID3v1::Tag tag(&file, long(stream->length() - Id3v1Size));
        TagLib::ByteVector bytes(uint(Id3v1Size), '\0');
        // The raw 128 bytes, cut to what was actually read, are passed to mendId3v1Comment beside
        // the parsed tag.
        bytes.resize(uint(stream->readAt(stream->length() - Id3v1Size, bytes.data(), Id3v1Size)));
        TagText::mendId3v1Comment(&tag, bytes);
        TagFields::readMissing(&tag, info);
    }
    // Stopping before an ID3v1 tag keeps its 128 bytes from being taken as frames.
    walkFrames(stream, start, stream->length() - (id3v1 ? Id3v1Size : 0), info);
}

bool AdtsSong::write(const QString &source, SafeFile &out, const TagEdits &edits, const TagEdits &carried,
                     const QString &genre)
{
    ReadStream in(QFile::encodeName(source));
    if (!in.isOpen())
        return false;
    // Copying starts at audioStart, so zero padding behind the old tag is left out, and a file
    // with no ADTS found there is refused.
    const long long start = audioStart(&in);
    if (start < 0)
        return false;
    const auto bytes = [&](long long offset, long long size) {
        QByteArray b(qsizetype(qMax(0LL, size)), Qt::Uninitialized);
        b.resize(in.readAt(offset, b.data(), long(b.size())));
        return b;
    };
    // The old tag's bytes, empty when there is none, go to RawId3v2Tag::saved; when no tag comes
    // back, nothing is written.
    const std::optional<QByteArray> head = RawId3v2Tag::saved(bytes(0, id3v2Size(&in)), edits, carried, genre);
    if (!head)
        return false;
    long long end = in.length();
    QByteArray tail;
    if (hasId3v1(&in)) {
        end -= Id3v1Size;
        tail = RawId3v1Tag::edited(bytes(end, Id3v1Size), edits);
    }
    bool ok = out.write(*head);
    for (long long at = start; ok && at < end;) {
        const QByteArray chunk = bytes(at, qMin<long long>(end - at, 1 << 20));
        // An empty read fails the copy rather than looping at the same offset.
        ok = !chunk.isEmpty() && out.write(chunk);
        at += chunk.size();
    }
    return ok && out.write(tail);
}
