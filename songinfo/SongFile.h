#pragma once
#include "SongInfo.h"
#include "TagEdits.h"
#include <QList>
#include <QString>
#include <memory>

class TagSnapshot;
namespace TagLib { class File; class IOStream; class Tag; }

// A song file of a kind TagLib reads: the file class chosen by the extension, by the content
// when the extension does not fit; its tags in the order they are read.
class SongFile
{
public:
    // Null when the stream holds no song TagLib can read.
    static std::unique_ptr<TagLib::File> open(TagLib::IOStream *stream, const QString &suffix);
    // open(), and for reading also the Ogg kinds its content check misses (Ogg FLAC, whose first
    // page FLAC's check takes for its own, and Speex), with the ID3v1.0 comment read through the
    // legacy-text rule (TagText::mendId3v1Comment).
    static std::unique_ptr<TagLib::File> openForReading(TagLib::IOStream *stream, const QString &suffix);
    // The tags the file holds, the one read first at the front.
    static QList<TagLib::Tag *> tags(TagLib::File *file);
    // Reads each text from the first tag that holds it, and the stream figures.
    static void read(TagLib::File *file, SongInfo *info);
    // Writes the edits into every tag the file holds (creating its main Unicode tag, which
    // carries what before shows) and saves. Frames and fields not edited keep their bytes
    // where the program writes the tag itself (ID3v2 of MPEG, WAV and AIFF; ID3v1).
    static bool save(TagLib::File *file, const TagEdits &edits, const TagSnapshot &before);
};
