#pragma once
#include "SongInfo.h"
#include "TagEdits.h"
#include <taglib/aifffile.h>

// An AIFF file with the native text chunks beside its ID3 chunk: NAME (title), AUTH (artist)
// and ANNO (comment), which ffmpeg writes and plays from. TagLib keeps only the ID3 chunk.
class AiffSong : public TagLib::RIFF::AIFF::File
{
public:
    using TagLib::RIFF::AIFF::File::File;

    // Fills the texts still empty in info from the native chunks.
    void readNative(SongInfo *info);
    // Removes the native chunks of the edited fields: the ID3 chunk holds their new values.
    void dropEditedNative(const TagEdits &edits);
};
