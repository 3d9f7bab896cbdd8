#pragma once

namespace TagLib { namespace ID3v2 { class Tag; } }

// What a save through TagLib keeps of an ID3v2 tag: every frame that was in the file.
class Id3v2Frames
{
public:
    // TagLib reads the frames that 2.4 dropped (RVAD, EQUA, TSIZ, ...) but marks them to be left
    // out of a save; they stay.
    static void keepAll(TagLib::ID3v2::Tag *tag);
};
