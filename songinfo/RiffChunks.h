#pragma once
#include <QByteArray>

namespace TagLib { namespace RIFF { class File; } }

// The ID3v2 chunk of a WAV or AIFF file, which a save writes itself (TagLib would write the tag
// from its own reading of the frames).
class RiffChunks
{
public:
    // The data of the file's "ID3 " (or "id3 ") chunk; empty when it has none.
    static QByteArray id3v2(TagLib::RIFF::File *file);
    // Writes tag as that chunk, in place of the old one or as a new chunk at the end.
    static void setId3v2(TagLib::RIFF::File *file, const QByteArray &tag);
};
