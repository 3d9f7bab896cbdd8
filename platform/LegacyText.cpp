#include "platform/LegacyText.h"

#include <QStringDecoder>
#include <optional>

namespace {

enum class Encoding { Utf8, Gb18030 };

// Converters keep state between calls, so each thread has its own. resetState() does not
// clear the error mark of an ICU converter, so one that met an error is made anew.
bool decodeStrict(Encoding encoding, QByteArrayView bytes, QString *out)
{
    thread_local std::optional<QStringDecoder> converters[2];
    std::optional<QStringDecoder> &decoder = converters[int(encoding)];
    if (!decoder) {
        if (encoding == Encoding::Utf8)
            decoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        else
            decoder.emplace("GB18030", QStringConverter::Flag::Stateless);
    }
    QString text = decoder->decode(bytes);
    if (decoder->hasError()) {
        decoder.reset();
        return false;
    }
    *out = text;
    return true;
}

} // namespace

namespace {

QString decodeText(QByteArrayView bytes, bool mayBeCut)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes);
    QString text;
    if (decodeStrict(Encoding::Utf8, bytes, &text) || decodeStrict(Encoding::Gb18030, bytes, &text))
        return text;
    // Fixed-width fields are often cut inside the last character; a lone high byte after plain
    // ASCII is a Latin-1 letter instead. Text that ends before its field's end was not cut.
    if (mayBeCut && zero < 0 && bytes.size() > 1 && uchar(bytes.back()) >= 0x81
        && decodeStrict(Encoding::Gb18030, bytes.chopped(1), &text) && text.size() < bytes.size() - 1)
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

QString LegacyText::decode(QByteArrayView bytes)
{
    return decodeText(bytes, true);
}

QString LegacyText::decodeWhole(QByteArrayView bytes)
{
    return decodeText(bytes, false);
}
