#pragma once
#include <QByteArrayView>
#include <QString>

// 8-bit text written by other programs whose encoding nothing records: tag fields of Chinese
// Windows tools, FAT volume labels set on a Chinese Windows.
class LegacyText
{
public:
    // The bytes of a field of fixed width up to the first zero byte: UTF-8 when they are valid
    // UTF-8, else GB18030 (as code page 936 reads it), else Latin-1, the whole field alike. A
    // field filled to its end may have lost the last byte of its last character.
    static QString decode(QByteArrayView bytes);
    // The same for text whose length is recorded (an ID3v2 frame, a RIFF chunk), which is
    // never cut inside a character.
    static QString decodeWhole(QByteArrayView bytes);
};
