#include "HeaderRepair.h"
#include "Id3v2Repair.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/tiostream.h>

using TagLib::ByteVector;

namespace {

ByteVector readAt(TagLib::IOStream *stream, long long offset, unsigned long size)
{
    stream->seek(long(offset));
    return stream->readBlock(size);
}

QByteArray bytesOf(const ByteVector &v) { return QByteArray(v.data(), qsizetype(v.size())); }

// The tag with its frames straight after the header, no extended header, and the rest zero
// padding: the same size, which TagLib reads as any other v2.3 tag.
void repairId3v23(TagLib::IOStream *stream, QList<HeaderRepair::Patch> *patches)
{
    const ByteVector header = readAt(stream, 0, 10);
    if (header.size() < 10 || !header.startsWith("ID3") || header[3] != 3 || !(header[5] & 0x40))
        return;
    const unsigned tagSize = TagLib::ID3v2::SynchData::toUInt(header.mid(6, 4));
    ByteVector body = readAt(stream, 10, tagSize);
    if (body.size() != tagSize)
        return;
    if (header[5] & 0x80) // v2.3 unsynchronises the extended header with the frames
        body = TagLib::ID3v2::SynchData::decode(body);
    if (body.size() < 4)
        return;
    const unsigned extendedSize = body.toUInt(0U, true);
    if (extendedSize > body.size() - 4)
        return;
    ByteVector repaired = header.mid(0, 5);
    repaired.append(char(header[5] & ~0xC0));
    repaired.append(header.mid(6, 4));
    repaired.append(body.mid(4 + extendedSize));
    repaired.resize(10 + tagSize, '\0');
    patches->append({0, bytesOf(repaired)});
}

// A RIFF size that claims more than the file holds is read as "to the end of the file", and so
// is the size of the chunk that runs past the end (the data of a WAV written to a pipe).
void repairRiffSizes(TagLib::IOStream *stream, QList<HeaderRepair::Patch> *patches)
{
    const ByteVector head = readAt(stream, 0, 12);
    const long long length = stream->length();
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE"
        || head.toUInt(4U, false) <= length - 8)
        return;
    const auto size = [](long long value) { return bytesOf(ByteVector::fromUInt(unsigned(value), false)); };
    patches->append({4, size(length - 8)});
    constexpr int MostChunks = 1000; // a song has a handful; a damaged file need not be walked
    for (long long at = 12, n = 0; at + 8 <= length && n < MostChunks; ++n) {
        const ByteVector chunk = readAt(stream, at, 8);
        const long long chunkSize = chunk.toUInt(4U, false);
        if (at + 8 + chunkSize > length) {
            patches->append({at + 4, size(length - at - 8)});
            return;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
}

// The ID3v2 tag at the start as find()'s repairs left it, repaired again where TagLib misreads it.
void repairId3v2Frames(TagLib::IOStream *stream, QList<HeaderRepair::Patch> *patches)
{
    const ByteVector header = readAt(stream, 0, 10);
    if (header.size() < 10 || !header.startsWith("ID3") || (header[3] != 3 && header[3] != 4))
        return;
    const unsigned tagSize = TagLib::ID3v2::SynchData::toUInt(header.mid(6, 4));
    QByteArray tag = bytesOf(readAt(stream, 0, 10 + tagSize));
    if (tag.size() != qsizetype(10 + tagSize))
        return;
    HeaderRepair::overlay(*patches, 0, tag.data(), tag.size());
    const QByteArray repaired = Id3v2Repair::repair(tag);
    if (!repaired.isEmpty())
        patches->append({0, repaired});
}

// A FLAC metadata block of no bytes but padding, a seek table or the stream information holds
// nothing; TagLib 1.13 refuses the whole file for it.
void repairFlacBlocks(TagLib::IOStream *stream, QList<HeaderRepair::Patch> *patches)
{
    long long at = 0;
    const ByteVector head = readAt(stream, 0, 10);
    if (head.startsWith("ID3") && head.size() == 10)
        at = 10 + TagLib::ID3v2::SynchData::toUInt(head.mid(6, 4)) + ((head[5] & 0x10) ? 10 : 0);
    if (readAt(stream, at, 4) != "fLaC")
        return;
    constexpr int MostBlocks = 1000;
    at += 4;
    for (int n = 0; n < MostBlocks; ++n) {
        const ByteVector block = readAt(stream, at, 4);
        if (block.size() < 4)
            return;
        const char type = block[0] & 0x7F;
        const unsigned length = block.toUInt(1U, 3U, true);
        if (length == 0 && type != 0 && type != 1 && type != 3)
            patches->append({at, QByteArray(1, char((block[0] & 0x80) | 1))});
        if (block[0] & 0x80)
            return;
        at += 4 + length;
    }
}

} // namespace

QList<HeaderRepair::Patch> HeaderRepair::findForReading(TagLib::IOStream *stream)
{
    QList<Patch> patches = find(stream);
    repairId3v2Frames(stream, &patches);
    repairFlacBlocks(stream, &patches);
    stream->seek(0);
    return patches;
}

QList<HeaderRepair::Patch> HeaderRepair::find(TagLib::IOStream *stream)
{
    QList<Patch> patches;
    repairId3v23(stream, &patches);
    repairRiffSizes(stream, &patches);
    stream->seek(0);
    return patches;
}

bool HeaderRepair::apply(int fd, const QList<Patch> &patches)
{
    for (const Patch &patch : patches)
        for (qsizetype done = 0; done < patch.bytes.size();) {
            const ssize_t n = ::pwrite(fd, patch.bytes.constData() + done, size_t(patch.bytes.size() - done),
                                       off_t(patch.offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            done += n;
        }
    return true;
}

void HeaderRepair::overlay(const QList<Patch> &patches, long long offset, char *bytes, long long size)
{
    for (const Patch &patch : patches) {
        const long long from = qMax(offset, patch.offset);
        const long long to = qMin(offset + size, patch.offset + patch.bytes.size());
        if (from < to)
            std::memcpy(bytes + (from - offset), patch.bytes.constData() + (from - patch.offset), size_t(to - from));
    }
}
