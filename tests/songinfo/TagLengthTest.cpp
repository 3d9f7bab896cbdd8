/*
 * Tests length and text reading on files built at test time. An ADTS song whose bitrate changes
 * partway must have its duration measured from every frame, and must stay close after damage in
 * the middle. A WAV with its texts in a second INFO list must be read, and after a save one INFO
 * list must hold every text while the audio is left unchanged.
 */
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagLibrary.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// A RIFF chunk: the id, the little-endian data size without padding, the data, and a zero pad when
// the size is odd. 5 data bytes give 8+5+1 = 14 bytes.
QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), size.data());
    return QByteArray(id, 4) + size + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// Each text is zero-terminated, so "1978" gets size 5 and a pad byte.
QByteArray infoList(const std::vector<std::pair<const char *, QByteArray>> &fields)
{
    QByteArray body = "INFO";
    for (const auto &[id, text] : fields)
        body += chunk(id, text + '\0');
    return chunk("LIST", body);
}

using TagLengthTest = SongFolderTest;

} // namespace

TEST_F(TagLengthTest, AdtsLengthCountsEveryFrame)
{
    // A quiet start encodes to far fewer bytes a second than the music after it.
    const QString path = dir.filePath("安静的开头.aac");
    // 3 s of silence then 17 s of tone at one bitrate setting, so a length estimated from the
    // first frames' bytes per second would be far off.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo:d=3", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=17", "-filter_complex",
                           "[1]aformat=channel_layouts=stereo[b];[0][b]concat=n=2:v=0:a=1", "-c:a", "aac",
                           "-b:a", "128k", "-f", "adts", path}));
    const long long samples = decodedSamples(path);
    // More than 19 s of decoded samples at 48000 Hz, out of the 20 s made.
    ASSERT_GT(samples, 48000 * 19);
    const SongInfo info = TagLibrary::readInfo(path);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    // samples*1000/48000 is the decoded length in ms; the reading must be within 30 ms of it.
    EXPECT_NEAR(info.durationMs, samples * 1000 / 48000, 30);
    EXPECT_GT(info.bitRate, 0);

    // Damage in the middle loses only the frames it hit.
    QByteArray bytes = fileBytes(path);
    const qsizetype middle = bytes.size() / 2;
    // 3000 bytes in the middle are overwritten; the length may then be off by at most 300 ms.
    bytes.replace(middle, 3000, QByteArray(3000, '\x5A'));
    writeBytes(path, bytes);
    EXPECT_NEAR(TagLibrary::readInfo(path).durationMs, samples * 1000 / 48000, 300);
}

TEST_F(TagLengthTest, WavTextsComeFromTheInfoListThatHoldsThem)
{
    // A first INFO list with only the encoder, as ffmpeg writes it, and the texts in a second.
    const QByteArray wav = fileBytes(fixturePath("info-gbk.wav"));
    // The first chunk after the 12-byte RIFF header is taken as the format chunk, 8 bytes of
    // header plus the size stored at byte 16.
    const QByteArray format = wav.mid(12, 8 + qFromLittleEndian<quint32>(wav.constData() + 16));
    const qsizetype dataAt = wav.indexOf("data");
    ASSERT_GT(dataAt, 0);
    const QByteArray data = wav.mid(dataAt, 8 + qFromLittleEndian<quint32>(wav.constData() + dataAt + 4));
    // Order: format, an INFO with only the encoder, the data, then an INFO with the texts after
    // the audio.
    const QByteArray body = "WAVE" + format + infoList({{"ISFT", "Lavf59.27.100"}}) + data
                            + infoList({{"INAM", u("夜来香").toUtf8()}, {"IART", u("邓丽君").toUtf8()}, {"ICRD", "1978"}});
    const QString path = dir.filePath("两个INFO.wav");
    writeBytes(path, chunk("RIFF", body));

    const SongInfo info = TagLibrary::readInfo(path);
    EXPECT_EQ(info.title, u("夜来香"));
    EXPECT_EQ(info.artist, u("邓丽君"));
    EXPECT_EQ(info.year, u("1978"));
    EXPECT_EQ(info.sampleRate, 8000);

    // After a save one INFO list holds every text: the new title and the rest kept.
    TagEdits edits;
    edits.title = u("何日君再来");
    ASSERT_TRUE(TagLibrary::writeTags(path, edits));
    const QByteArray saved = fileBytes(path);
    // Exactly one "INFO" remains, and the old title's bytes are gone.
    EXPECT_EQ(saved.count("INFO"), 1);
    EXPECT_EQ(saved.count(u("夜来香").toUtf8()), 0);
    const SongInfo after = TagLibrary::readInfo(path);
    EXPECT_EQ(after.title, u("何日君再来"));
    EXPECT_EQ(after.artist, u("邓丽君"));
    EXPECT_EQ(after.year, u("1978"));
    // The saved file decodes to as many samples as the fixture, so the audio was left intact.
    EXPECT_EQ(decodedSamples(path), decodedSamples(fixturePath("info-gbk.wav")));
}
