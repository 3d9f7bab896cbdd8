#pragma once
#include "playback/AudioDecoder.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <vector>

// Songs made at test time by the ffmpeg command: args are its arguments after the input
// (an lavfi source), ending with the output path.
inline bool ffmpegSong(const QString &source, const QStringList &args)
{
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                   QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                                                   QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                                           + args);
    return ff.waitForFinished(120000) && ff.exitStatus() == QProcess::NormalExit && ff.exitCode() == 0;
}

// A tone of the given seconds: 440 Hz on the left, 660 Hz on the right, at rate.
inline QString twoToneSource(double seconds, int rate)
{
    return QStringLiteral("aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=%1:d=%2").arg(rate).arg(seconds);
}

inline std::vector<int16_t> decodeWhole(const QString &path)
{
    AudioDecoder decoder;
    std::vector<int16_t> all;
    if (decoder.open(path))
        while (decoder.read(all, 4096) > 0) {
        }
    return all;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
