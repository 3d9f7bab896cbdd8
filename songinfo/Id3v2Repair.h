#pragma once
#include <QByteArray>

// ID3v2 tags in forms TagLib 1.13 misreads and other readers read, and their form TagLib reads
// right, in the same number of bytes: frame sizes of a 2.4 tag written as plain integers
// (iTunes 8.1), frames of no bytes (TagLib reads nothing after one), the grouping byte in front
// of a frame's data, and UTF-16 text without a byte-order mark (little-endian, as Windows
// writes it), which becomes big-endian UTF-16.
class Id3v2Repair
{
public:
    // tag: a whole ID3v2.3 or 2.4 tag, its header included. The repaired tag, as long as tag;
    // empty when it needs no repair.
    static QByteArray repair(const QByteArray &tag);
};
