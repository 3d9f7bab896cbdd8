#pragma once
#include "TagEdits.h"
#include <taglib/id3v2.h>

namespace TagLib { class IOStream; namespace ID3v2 { class Tag; } }

// What a save keeps of an ID3v2 tag: every frame that was in the file and that the edits do not
// replace.
class Id3v2Frames
{
public:
    // The version to write: 2.3, unless the tag holds frames that 2.3 has no place for (TagLib
    // leaves those out of a 2.3 tag); then 2.4, the version that brought them.
    static TagLib::ID3v2::Version saveVersion(const TagLib::ID3v2::Tag *tag);
    // TagLib reads the frames that 2.4 dropped (RVAD, EQUA, TSIZ, ...) but marks them to be left
    // out of a save; they stay.
    static void keepAll(TagLib::ID3v2::Tag *tag);
    // Whether the ID3v2 tag at the start of saved holds a frame of every kind that the tag at the
    // start of original holds and the edits do not replace. The frames are walked by their
    // sizes, so a frame TagLib could not read counts too.
    static bool keptIn(TagLib::IOStream *original, TagLib::IOStream *saved, const TagEdits &edits);
};
