#pragma once
#include <QByteArrayView>
#include <QString>

// 8-bit text written by other programs whose encoding nothing records: tag fields of Chinese
// Windows tools, FAT volume labels set on a Chinese Windows.
class LegacyText
{
public:
    // The bytes up to the first zero byte: UTF-8 when they are valid UTF-8, else GB18030
    // (as code page 936 reads it), else Latin-1.
    static QString decode(QByteArrayView bytes);
};
