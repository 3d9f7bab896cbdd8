#pragma once
#include <QString>
#include <taglib/tstring.h>

// Text between TagLib and the program, and the legacy 8-bit tag text of Chinese Windows tools.
class TagText
{
public:
    static QString fromTagLib(const TagLib::String &text);
    static TagLib::String toTagLib(const QString &text);

    // 8-bit tag bytes (cut at the first zero byte): UTF-8 when they are valid UTF-8, else
    // GB18030, else Latin-1.
    static QString decodeLegacy(const char *data, qsizetype size);
    static QByteArray encodeGb18030(const QString &text);
    // The longest head of text whose GB18030 form fits into maxBytes, cut between characters.
    static QString fitGb18030(const QString &text, int maxBytes);

    // Makes TagLib decode ID3v1, ISO-8859-1 ID3v2 frames and RIFF INFO through decodeLegacy and
    // write new ID3v2 frames as UTF-16. Safe to call from any thread; acts once.
    static void installHandlers();
};
