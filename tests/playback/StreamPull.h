#pragma once
#include "common/TimeBounds.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioStream.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

// Pulls frames out of a stream as the device would, until it has want or the song ends (or
// limitMs, scaled to this machine, has passed).
inline std::vector<int16_t> pull(AudioStream &stream, int64_t want, int limitMs = 5000)
{
    std::vector<int16_t> got;
    int16_t block[2 * 512];
    QElapsedTimer clock;
    clock.start();
    while (int64_t(got.size()) / 2 < want && clock.elapsed() < scaledMs(limitMs)) {
        const int frames = int(std::min<int64_t>(512, want - int64_t(got.size()) / 2));
        std::fill(std::begin(block), std::end(block), int16_t(0));
        const int n = stream.mixInto(block, frames);
        got.insert(got.end(), block, block + n * 2);
        if (stream.state() == AudioStream::Stopped)
            break;
        if (n == 0)
            QThread::msleep(1);
    }
    return got;
}

// A stream of the song at path, or null when no decoder opens it.
inline std::unique_ptr<AudioStream> streamOf(const QString &path)
{
    auto decoder = std::make_unique<AudioDecoder>();
    if (!decoder->open(path))
        return nullptr;
    return std::make_unique<AudioStream>(std::move(decoder));
}
