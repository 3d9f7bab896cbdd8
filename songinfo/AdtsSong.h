#pragma once
#include "SongInfo.h"
#include "TagEdits.h"
#include <QString>

class SafeFile;
class ReadStream;
namespace TagLib { class IOStream; }

// A raw ADTS AAC file, which TagLib cannot open: its tag is an ID3v2 tag at the file start (or
// an ID3v1 tag at its end), its stream figures from walking its frame headers.
class AdtsSong
{
public:
    // Where the first ADTS frame starts, after any ID3v2 tag; -1 when the stream holds no ADTS.
    static long long audioStart(TagLib::IOStream *stream);
    // Where reading starts: audioStart(), or, when a cut frame stands first (a stream cut out
    // of a longer one), the first whole frame that another follows; -1 when there is none.
    static long long firstWholeFrame(TagLib::IOStream *stream);
    // start: what audioStart or firstWholeFrame gave.
    static void read(ReadStream *stream, long long start, SongInfo *info);
    // Writes source with the edits applied into out: its ID3v2 tag in front of the frames with
    // every frame not edited kept (a new 2.3 tag carries the texts and genre the file showed,
    // carried), and its ID3v1 tag with only the edited fields changed.
    static bool write(const QString &source, SafeFile &out, const TagEdits &edits, const TagEdits &carried,
                      const QString &genre);
};
