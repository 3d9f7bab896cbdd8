#pragma once
#include <QByteArray>
#include <QtEndian>

// The byte forms of an ID3v2 tag that its reader, its repair and its writer share.
namespace Id3v2Bytes {

// A 32-bit size as a plain big-endian number (v2.3 frames, and v2.4 as iTunes 8.1 wrote them).
inline quint32 plainAt(const QByteArray &bytes, qsizetype at) { return qFromBigEndian<quint32>(bytes.constData() + at); }
inline QByteArray plain(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A size in four bytes of seven bits each (the tag header, v2.4 frames).
inline quint32 syncsafeAt(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 7 | (uchar(bytes[at + i]) & 0x7F);
    return value;
}
inline QByteArray syncsafe(quint32 value)
{
    const char bytes[] = {char((value >> 21) & 0x7F), char((value >> 14) & 0x7F), char((value >> 7) & 0x7F), char(value & 0x7F)};
    return QByteArray(bytes, 4);
}

// Unsynchronisation taken off: the 00 after every FF goes.
inline QByteArray resynchronised(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (uchar(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

} // namespace Id3v2Bytes
