#include "common/QtPrinters.h"

#include <QStringDecoder>

namespace {
const char hex[] = "0123456789ABCDEF";

// An escape for a character that shows nothing readable, or nullptr.
const char *escape(char32_t c)
{
    switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

void printCode(const char *prefix, unsigned value, int digits, std::ostream *os)
{
    *os << prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *os << hex[(value >> shift) & 15];
}

// Quoted; half a surrogate pair, which no text holds on its own, shows as \uXXXX.
void printText(QStringView text, std::ostream *os)
{
    *os << '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            *os << text.sliced(i, 2).toUtf8().toStdString();
            ++i;
        } else if (c.isSurrogate()) {
            printCode("\\u", c.unicode(), 4, os);
        } else if (const char *e = escape(c.unicode())) {
            *os << e;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            printCode("\\x", c.unicode(), 2, os);
        } else {
            *os << QString(c).toUtf8().toStdString();
        }
    }
    *os << '"';
}
} // namespace

void PrintTo(const QString &text, std::ostream *os)
{
    printText(text, os);
}

// Valid UTF-8 shows as its text; other bytes (GBK, broken sequences) byte by byte.
void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        printText(text, os);
        return;
    }
    *os << '"';
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (const char *e = escape(b))
            *os << e;
        else if (b < 0x20 || b >= 0x7F)
            printCode("\\x", b, 2, os);
        else
            *os << ch;
    }
    *os << '"';
}

void PrintTo(QChar c, std::ostream *os)
{
    printText(QStringView(&c, 1), os);
}
