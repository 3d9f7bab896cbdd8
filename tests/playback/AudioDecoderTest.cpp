#include "common/TestPaths.h"
#include "playback/AudioDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Kind
{
    const char *file;
    double seconds; // the length its headers give
};

// Every fixture holds one second of tone; the headers of some kinds count encoder padding too.
constexpr double ToneSeconds = 1.0;

const Kind kinds[] = {
    {"song.mp3", 1.045}, {"song.wma", 1.021}, {"song.wav", 1.000}, {"song.ape", 1.000},
    {"song.aac", 1.024}, {"song.ogg", 1.000}, {"song.flac", 1.000}, {"song.aiff", 1.000},
};

std::vector<int16_t> decodeAll(AudioDecoder &decoder)
{
    std::vector<int16_t> all;
    while (decoder.read(all, 4096) > 0) {
    }
    return all;
}

class EveryKind : public ::testing::TestWithParam<Kind>
{
};

} // namespace

// The whole song comes out at 44100 Hz in two channels, and once it has, the length is
// exactly the count handed out.
TEST_P(EveryKind, DecodesTheWholeSongAt44100Hz)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(fixturePath(QString::fromLatin1(GetParam().file))));
    EXPECT_NEAR(double(decoder.lengthFrames()), GetParam().seconds * 44100, 0.01 * 44100) << "header length";
    const std::vector<int16_t> all = decodeAll(decoder);
    const int64_t frames = int64_t(all.size()) / 2;
    EXPECT_NEAR(double(frames), ToneSeconds * 44100, 0.03 * 44100) << "decoded frames";
    EXPECT_TRUE(decoder.atEnd());
    EXPECT_EQ(decoder.lengthFrames(), frames);
    EXPECT_EQ(decoder.position(), frames);
    // A 440 Hz tone, not silence.
    int peak = 0;
    for (int16_t s : all)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
}

// A seek forward and one back give the very samples that playing through gives there.
TEST_P(EveryKind, SeeksAreSampleExact)
{
    const QString path = fixturePath(QString::fromLatin1(GetParam().file));
    AudioDecoder through;
    ASSERT_TRUE(through.open(path));
    const std::vector<int16_t> all = decodeAll(through);
    ASSERT_GT(all.size(), size_t(2 * 40000));

    AudioDecoder seeking;
    ASSERT_TRUE(seeking.open(path));
    for (int64_t target : {int64_t(20011), int64_t(30000), int64_t(5003), int64_t(0)}) {
        ASSERT_TRUE(seeking.seekTo(target));
        EXPECT_EQ(seeking.position(), target);
        std::vector<int16_t> part;
        ASSERT_EQ(seeking.read(part, 4410), 4410);
        const std::vector<int16_t> expected(all.begin() + target * 2, all.begin() + (target + 4410) * 2);
        EXPECT_TRUE(part == expected) << "seek to frame " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryKind, ::testing::ValuesIn(kinds),
                         [](const auto &info) { return QString::fromLatin1(info.param.file).replace('.', '_').toStdString(); });

// A seek past the end leaves nothing to play.
TEST(AudioDecoder, SeekPastTheEndEndsTheSong)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(fixturePath(QStringLiteral("song.ogg"))));
    ASSERT_TRUE(decoder.seekTo(10 * 44100));
    std::vector<int16_t> rest;
    EXPECT_EQ(decoder.read(rest, 100), 0);
    EXPECT_TRUE(decoder.atEnd());
}

// Files no decoder accepts: not a song, empty, missing, a song cut to its header.
TEST(AudioDecoder, RefusesWhatIsNoSong)
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QFile song(fixturePath(QStringLiteral("song.flac")));
    ASSERT_TRUE(song.open(QIODevice::ReadOnly));
    const QStringList bad = {
        write("text.mp3", QByteArray("this is not music at all, only words\n").repeated(50)),
        write("empty.wav", QByteArray()),
        dir.filePath(QStringLiteral("missing.ogg")),
        write("cut.flac", song.read(4)),
    };
    for (const QString &path : bad) {
        AudioDecoder decoder;
        EXPECT_FALSE(decoder.open(path)) << path.toStdString();
        EXPECT_FALSE(decoder.isOpen());
    }
}
