#include "Id3v2Frames.h"
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>

using TagLib::ByteVector;

namespace {

// TagLib keeps a frame's header, with the flag that leaves it out of a save, to the frame
// classes; a pointer to the inherited member reaches it.
struct FrameAccess : TagLib::ID3v2::Frame
{
    static Header *headerOf(TagLib::ID3v2::Frame *frame) { return (frame->*(&FrameAccess::header))(); }
};

} // namespace

void Id3v2Frames::keepAll(TagLib::ID3v2::Tag *tag)
{
    // TagLib has folded a 2.3 date's day and time into its TDRC frame, which it writes back.
    const bool dateFolded = !tag->frameListMap()["TDRC"].isEmpty();
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const ByteVector id = frame->frameID();
        if (dateFolded && (id == "TDAT" || id == "TIME"))
            continue;
        FrameAccess::headerOf(frame)->setTagAlterPreservation(false);
    }
}
