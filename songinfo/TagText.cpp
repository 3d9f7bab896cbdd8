/*
 * Converts text between TagLib and Qt and routes TagLib's 8-bit tag text through the program's
 * legacy decoding. installHandlers registers three handler objects with TagLib once per process.
 * ID3v1 text is read through decodeLegacy and written as GB18030. ISO-8859-1 ID3v2 frames are read
 * through decodeLegacyWhole. RIFF INFO is read the same way and written as UTF-8.
 */
#include "TagText.h"
#include "platform/LegacyText.h"

#include <QStringEncoder>
#include <mutex>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>

namespace {

class Id3v1Handler : public TagLib::ID3v1::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        // Fixed-width ID3v1 fields go through decodeLegacy, which allows for a character cut at
        // the field's end, and their padding spaces are trimmed.
        return TagText::toTagLib(TagText::decodeLegacy(data.data(), data.size()).trimmed());
    }
    TagLib::ByteVector render(const TagLib::String &s) const override
    {
        // Text is written back as GB18030, one of the encodings decodeLegacy reads.
        const QByteArray bytes = TagText::encodeGb18030(TagText::fromTagLib(s));
        return TagLib::ByteVector(bytes.constData(), uint(bytes.size()));
    }
};

class Id3v2Latin1Handler : public TagLib::ID3v2::Latin1StringHandler
{
public:
    // Only reading is overridden here; new ID3v2 frames are written as UTF-16, as installHandlers
    // sets.
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return TagText::toTagLib(TagText::decodeLegacyWhole(data.data(), data.size()));
    }
};

// RIFF INFO has no Unicode form; UTF-8 is what TagLib and ffmpeg write there and reads back
// unchanged through decodeLegacyWhole.
class InfoHandler : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return TagText::toTagLib(TagText::decodeLegacyWhole(data.data(), data.size()).trimmed());
    }
    TagLib::ByteVector render(const TagLib::String &s) const override { return s.data(TagLib::String::UTF8); }
};

} // namespace

QString TagText::fromTagLib(const TagLib::String &text)
{
    // Empty text gives a null QString. Latin-1 text is taken from its Latin-1 bytes, and anything
    // else through its UTF-8 form.
    if (text.isEmpty())
        return {};
    if (text.isLatin1())
        return QString::fromLatin1(text.toCString(false));
    return QString::fromStdString(text.to8Bit(true));
}

TagLib::String TagText::toTagLib(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QString TagText::decodeLegacy(const char *data, qsizetype size)
{
    return LegacyText::decode(QByteArrayView(data, size));
}

QString TagText::decodeLegacyWhole(const char *data, qsizetype size)
{
    return LegacyText::decodeWhole(QByteArrayView(data, size));
}

void TagText::mendId3v1Comment(TagLib::ID3v1::Tag *tag, const TagLib::ByteVector &tagBytes)
{
    // TagLib's own test for a track byte: a zero before a byte that is not zero.
    constexpr int Comment = 97;
    // The comment is reread only when the 128 bytes start with TAG and hold no track byte. 97 is
    // where the 30-byte comment starts: after the 3-byte TAG, the 30-byte title, artist and album,
    // and the 4-byte year.
    if (!tag || tagBytes.size() != 128 || !tagBytes.startsWith("TAG") || (tagBytes[125] == 0 && tagBytes[126] != 0))
        return;
    tag->setComment(toTagLib(decodeLegacy(tagBytes.data() + Comment, 30).trimmed()));
}

QByteArray TagText::encodeGb18030(const QString &text)
{
    // There is one encoder per thread, and it is reset before each use, so no state carries over
    // between calls.
    thread_local QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    encoder.resetState();
    return encoder.encode(text);
}

QString TagText::fitGb18030(const QString &text, int maxBytes)
{
    QString head = text;
    // Characters are dropped from the end until the encoding fits, and a high surrogate left at
    // the end goes too, so no half pair remains. For example, two Chinese characters take four
    // bytes, so with maxBytes 3 one character is left.
    while (!head.isEmpty() && encodeGb18030(head).size() > maxBytes) {
        head.chop(1);
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
    }
    return head;
}

void TagText::installHandlers()
{
    // The handlers are function-local statics because TagLib is given only their addresses.
    // call_once makes concurrent first calls register them a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        static const Id3v1Handler id3v1;
        static const Id3v2Latin1Handler latin1;
        static const InfoHandler info;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&latin1);
        TagLib::RIFF::Info::Tag::setStringHandler(&info);
        TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF16);
    });
}
