#pragma once
#include <QByteArray>
#include <QList>

namespace TagLib { class IOStream; }

// Header bytes that other programs write in forms TagLib misreads, and their right form: an
// ID3v2.3 tag with an extended header (whose size, unlike v2.4's, leaves out its own four
// bytes), and the RIFF sizes of a WAV written to a pipe (0xFFFFFFFF, or more than the file
// holds). Each repair is as long as the bytes it replaces, so everything after it stays where
// it is.
class HeaderRepair
{
public:
    struct Patch
    {
        long long offset = 0;
        QByteArray bytes;
    };

    // The repairs the file read through stream needs; none for a well-formed file.
    static QList<Patch> find(TagLib::IOStream *stream);
    // find()'s repairs and those that make TagLib read what other readers read: the ID3v2 forms
    // of Id3v2Repair, and FLAC metadata blocks of no bytes (which TagLib refuses, other readers
    // skip) marked as padding. For reading only: a save keeps the bytes as the file has them.
    static QList<Patch> findForReading(TagLib::IOStream *stream);
    // Writes the patches into the open file fd; false with errno set when a write failed.
    static bool apply(int fd, const QList<Patch> &patches);
    // Lays the repairs over bytes read from the file at offset.
    static void overlay(const QList<Patch> &patches, long long offset, char *bytes, long long size);
};
