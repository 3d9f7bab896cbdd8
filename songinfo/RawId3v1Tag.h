#pragma once
#include "SongInfo.h"
#include "TagEdits.h"
#include <QByteArray>

// The 128 bytes of an ID3v1 tag as the file holds them: its fields read by the legacy-text rule,
// and a save that rewrites only the edited fields, so every other field keeps its bytes.
class RawId3v1Tag
{
public:
    static constexpr int Size = 128;
    // Whether bytes (the file's last 128) are an ID3v1 tag.
    static bool isTag(const QByteArray &bytes);
    // The texts, each field decoded whole and trimmed; the track only in a 1.1 tag.
    static SongInfo fields(const QByteArray &bytes);
    // The genre's name, empty for none.
    static QString genre(const QByteArray &bytes);
    // The tag with the edited fields written in GB18030, cut to their widths; the rest unchanged.
    static QByteArray edited(const QByteArray &bytes, const TagEdits &edits);
};
