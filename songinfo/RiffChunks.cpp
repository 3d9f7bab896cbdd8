/*
 * Reads and replaces the data of a RIFF file's first "ID3 " or "id3 " chunk through TagLib's
 * protected chunk calls. Access derives from RIFF::File only to name those members; id3v2Index
 * finds the chunk, and the public calls copy its data out or set it.
 */
#include "RiffChunks.h"
#include <taglib/rifffile.h>

using TagLib::ByteVector;

namespace {

// The chunk calls are protected; pointers to the inherited members reach them.
struct Access : TagLib::RIFF::File
{
    // Naming a protected member through the derived class gives a pointer-to-member that can then
    // be called on any RIFF::File.
    static unsigned count(TagLib::RIFF::File *f) { return (f->*(&Access::chunkCount))(); }
    static ByteVector name(TagLib::RIFF::File *f, unsigned i) { return (f->*(&Access::chunkName))(i); }
    static ByteVector data(TagLib::RIFF::File *f, unsigned i) { return (f->*(&Access::chunkData))(i); }
    static void set(TagLib::RIFF::File *f, unsigned i, const ByteVector &d)
    {
        (f->*static_cast<void (TagLib::RIFF::File::*)(unsigned, const ByteVector &)>(&Access::setChunkData))(i, d);
    }
    static void add(TagLib::RIFF::File *f, const ByteVector &n, const ByteVector &d)
    {
        (f->*static_cast<void (TagLib::RIFF::File::*)(const ByteVector &, const ByteVector &)>(&Access::setChunkData))(n, d);
    }
};

int id3v2Index(TagLib::RIFF::File *file)
{
    // Both spellings of the name are accepted; -1 when neither is there.
    for (unsigned i = 0; i < Access::count(file); ++i)
        if (const ByteVector n = Access::name(file, i); n == "ID3 " || n == "id3 ")
            return int(i);
    return -1;
}

} // namespace

QByteArray RiffChunks::id3v2(TagLib::RIFF::File *file)
{
    const int i = id3v2Index(file);
    if (i < 0)
        return {};
    const ByteVector d = Access::data(file, unsigned(i));
    return QByteArray(d.data(), qsizetype(d.size()));
}

void RiffChunks::setId3v2(TagLib::RIFF::File *file, const QByteArray &tag)
{
    const ByteVector d(tag.constData(), uint(tag.size()));
    if (const int i = id3v2Index(file); i >= 0)
        Access::set(file, unsigned(i), d);
    else
        Access::add(file, "ID3 ", d);
}
