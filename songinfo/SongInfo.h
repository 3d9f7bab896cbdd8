#pragma once
#include <QString>

// What one read of a song file gives: its tag texts and stream figures. A file that cannot be
// read gives empty texts and zero figures.
struct SongInfo
{
    QString title, artist, album, year, track, comment;
    int bitRate = 0;    // kbit/s
    int sampleRate = 0; // Hz
    int durationMs = 0;
    int channels = 0;
};
