#pragma once
#include <QString>
#include <taglib/tstring.h>

namespace TagLib { namespace ID3v1 { class Tag; } }

// Text between TagLib and the program, and the legacy 8-bit tag text of Chinese Windows tools.
class TagText
{
public:
    static QString fromTagLib(const TagLib::String &text);
    static TagLib::String toTagLib(const QString &text);

    // 8-bit tag bytes (cut at the first zero byte): UTF-8 when they are valid UTF-8, else
    // GB18030, else Latin-1. decodeLegacy for the fixed-width fields of ID3v1, whose last
    // character may be cut; decodeLegacyWhole for text of a recorded length.
    static QString decodeLegacy(const char *data, qsizetype size);
    static QString decodeLegacyWhole(const char *data, qsizetype size);
    static QByteArray encodeGb18030(const QString &text);
    // The longest head of text whose GB18030 form fits into maxBytes, cut between characters.
    static QString fitGb18030(const QString &text, int maxBytes);

    // TagLib 1.13 reads the comment of an ID3v1.0 tag (no track byte) as Latin-1, past the
    // handler below; this reads it again from the tag's 128 bytes through the handler.
    static void mendId3v1Comment(TagLib::ID3v1::Tag *tag, const TagLib::ByteVector &tagBytes);

    // Makes TagLib decode ID3v1, ISO-8859-1 ID3v2 frames and RIFF INFO through decodeLegacy and
    // write new ID3v2 frames as UTF-16. Safe to call from any thread; acts once.
    static void installHandlers();
};
