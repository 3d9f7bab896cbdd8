#pragma once
#include "SongInfo.h"
#include <taglib/wavfile.h>

// A WAV file that may hold several RIFF INFO lists (ffmpeg adds one holding only the encoder);
// TagLib reads and rewrites only the first.
class WavSong : public TagLib::RIFF::WAV::File
{
public:
    using TagLib::RIFF::WAV::File::File;

    // Fills the texts still empty in info from the INFO lists after the first.
    void readOtherInfo(SongInfo *info);
    // Moves the fields of the other INFO lists that the first lacks into it and removes those
    // lists, so that a save leaves one list and no stale copy.
    void foldInfoLists();

private:
    QList<unsigned> infoChunks();
};
