#pragma once
#include <QString>
#include <cstdint>
#include <memory>

struct AVFormatContext;

// A song file opened for FFmpeg through the program's own reader. Unfinished and preallocated
// downloads are zeros from some point on; no demuxer or parser gives up on zeros by itself
// (the MP3 and FLAC parsers gather all of them into one packet), so the reader ends the file
// where a long run of zeros starts, and a file that ends in such a run is sized where its data
// ends, which is what lengths estimated from the size are taken from. Containers of plain
// samples, where zeros are silence, are read to their true end.
class SongInput
{
public:
    // A run of zero bytes this long holds no frame of any compressed kind.
    static constexpr int64_t ZeroRun = 1 << 20;

    SongInput();
    ~SongInput();
    SongInput(const SongInput &) = delete;
    SongInput &operator=(const SongInput &) = delete;

    // Opens and analyses the file (bounded reads); false when it is no regular file or no
    // demuxer accepts it.
    bool open(const QString &path);
    void close();
    AVFormatContext *format() const { return m_format; }
    // The file's data ends before the file does: a length its headers give may claim more
    // than is there.
    bool endsEarly() const { return m_endsEarly; }

private:
    // Where a plain-sample container's samples end, by its header.
    int64_t samplesEnd() const;

    struct Reader;
    std::unique_ptr<Reader> m_reader;
    AVFormatContext *m_format = nullptr;
    bool m_endsEarly = false;
};
