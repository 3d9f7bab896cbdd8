#pragma once
#include "SongInfo.h"
#include "TagEdits.h"

namespace TagLib { class Tag; }

// The six texts of one tag of any kind TagLib reads (ID3v2, ID3v1, APE, Xiph, ASF, RIFF INFO),
// with year and track kept as the text the tag holds.
class TagFields
{
public:
    // Fills the six texts of info; true when any of them is not empty.
    static bool read(const TagLib::Tag *tag, SongInfo *info);
    // Fills only the texts of info that are still empty: for reading several tags, the first
    // that holds a field giving it.
    static void readMissing(const TagLib::Tag *tag, SongInfo *info);
    // Writes in each kind's Unicode form: ID3v2 frames as UTF-16 (for ID3v2.3 when id3v23),
    // ID3v1 in GB18030 cut to its field widths.
    static void write(TagLib::Tag *tag, const TagEdits &edits, bool id3v23);
    // Edits that set all six texts to what info holds: to fill a tag made anew from an old one.
    static TagEdits allOf(const SongInfo &info);
    // Whether an ID3v2 comment of this description holds a program's data (iTunNORM, ...), not
    // the user's comment.
    static bool isProgramComment(const QString &description);
};
