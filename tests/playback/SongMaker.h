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

// A tone whose pitch rises all the time, left and right apart: no stretch of it repeats, so a
// seek that lands a whole tone period off cannot pass for exact.
inline QString risingToneSource(double seconds, int rate)
{
    return QStringLiteral("aevalsrc=0.4*sin(2*PI*(200+20*t)*t)|0.4*sin(2*PI*(300+15*t)*t):s=%1:d=%2").arg(rate).arg(seconds);
}

// An APE song, which ffmpeg does not write: jmac's compression level ("c2000" normal, "c4000"
// extra high, "c5000" insane) of a WAV that ffmpeg makes.
inline bool apeSong(const QString &source, const QString &path, const QString &level = QStringLiteral("c2000"))
{
    const QString wav = path + QStringLiteral(".wav");
    QProcess jmac;
    if (ffmpegSong(source, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), wav}))
        jmac.start(QStringLiteral("jmac"), {level, wav, path});
    const bool made = jmac.waitForFinished(120000) && jmac.exitStatus() == QProcess::NormalExit && jmac.exitCode() == 0;
    QFile::remove(wav);
    return made;
}

// A song of the kind path names: ffmpeg with args, or for APE, jmac's normal compression.
inline bool songOfKind(const QString &source, const QStringList &args, const QString &path)
{
    if (!path.endsWith(QLatin1String(".ape")))
        return ffmpegSong(source, args + QStringList{path});
    return apeSong(source, path);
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
