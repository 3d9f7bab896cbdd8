// The lyrics server's search answer: any bytes a server (or something posing as one) sends.
#include "FuzzSupport.h"
#include "songinfo/LyricsProtocol.h"

namespace {

// Passed to the parser as its entry limit and checked again on the result.
constexpr int MaxEntries = 500;

// Checks UTF-16 pairing: each high surrogate must be followed by a low one, and a low one may not
// stand alone. A well-formed pair passes, but a trailing high surrogate fails.
bool wellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            // Skips the low half that was just matched.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes are not copied, which is fine because body does not outlive this call.
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVector<LyricEntry>> entries = LyricsProtocol::parseSearchAnswer(body, MaxEntries);
    // A rejected answer is an allowed outcome, not a failed check.
    if (!entries)
        return 0;
    FuzzSupport::check(entries->size() <= MaxEntries, "more entries than asked for");
    for (const LyricEntry &e : *entries) {
        FuzzSupport::check(!LyricsProtocol::lyricText(e).trimmed().isEmpty(), "an entry without a lyric");
        const QString name = LyricsProtocol::displayFileName(e);
        // A leading dot would make the saved lyric file hidden.
        FuzzSupport::check(!name.isEmpty() && !name.startsWith(QLatin1Char('.')), "a hidden or empty file name");
        FuzzSupport::check(wellFormed(name), "a file name with a split character");
        for (const QChar c : name)
            FuzzSupport::check(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.category() != QChar::Other_Control,
                               "a file name with a folder separator or a control character");
        // The saved file's bytes must not be empty for an entry whose lyric is not blank.
        const QByteArray file = LyricsProtocol::encodeLyricFile(LyricsProtocol::lyricText(e));
        FuzzSupport::check(!file.isEmpty(), "a lyric saved as nothing");
    }
    return 0;
}

std::vector<FuzzSupport::GeneratedCase> fuzzGeneratedCases()
{
    return {
        // An answer of 40,000 entries: read in well under the time a user waits.
        {"answer-40000-entries", 10, 600,
         [] {
             QByteArray body = "[";
             for (int i = 0; i < 40000; ++i) {
                 if (i)
                     body += ',';
                 body += "{\"id\":" + QByteArray::number(i) + ",\"trackName\":\"Song " + QByteArray::number(i)
                         + "\",\"artistName\":\"Singer\",\"albumName\":null,\"duration\":201.5,"
                           "\"syncedLyrics\":\"[00:01.00]la\",\"plainLyrics\":\"la\"}";
             }
             body += "]";
             // With the 500-entry limit, this runs every per-entry check. The parse with a 50000
             // limit then proves that none of the 40,000 entries are dropped.
             LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(body.constData()), size_t(body.size()));
             FuzzSupport::check(LyricsProtocol::parseSearchAnswer(body, 50000)->size() == 40000,
                                "entries of a large answer were lost");
         }},
    };
}
