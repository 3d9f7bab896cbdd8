/*
 * Reads and removes the AIFF text chunks through one table that maps each chunk id to its SongInfo
 * field and its TagEdits entry.
 */
#include "AiffSong.h"
#include "TagText.h"

using namespace TagLib;

namespace {

struct NativeText
{
    const char *id;
    QString SongInfo::*field;
    std::optional<QString> TagEdits::*edit;
};

constexpr NativeText Texts[] = {
    {"NAME", &SongInfo::title, &TagEdits::title},
    {"AUTH", &SongInfo::artist, &TagEdits::artist},
    {"ANNO", &SongInfo::comment, &TagEdits::comment},
};

} // namespace

void AiffSong::readNative(SongInfo *info)
{
    for (unsigned i = 0; i < chunkCount(); ++i)
        for (const NativeText &t : Texts)
            if (chunkName(i) == t.id && (info->*t.field).isEmpty() && chunkDataSize(i) > 0) {
                const ByteVector data = chunkData(i);
                info->*t.field = TagText::decodeLegacyWhole(data.data(), data.size()).trimmed();
            }
}

void AiffSong::dropEditedNative(const TagEdits &edits)
{
    for (const NativeText &t : Texts)
        if (edits.*t.edit)
            for (unsigned i = chunkCount(); i-- > 0;)
                if (chunkName(i) == t.id)
                    removeChunk(i);
}
