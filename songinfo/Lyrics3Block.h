#pragma once
#include "TagEdits.h"

// The Lyrics3 v2.00 block that some taggers keep between the audio and the ID3v1 tag: the
// lyrics, with copies of the title, artist and album that some players show.
class Lyrics3Block
{
public:
    // Brings the block's copies of the edited fields in step with the edits in the open file fd
    // (an emptied field leaves the block); true also when there is no block. False with errno
    // set when the file could not be rewritten.
    static bool update(int fd, const TagEdits &edits);
};
