/*
 * Shared helpers for the song tests. They hold the table of committed fixtures with their expected
 * tags and figures, copy a fixture into a temporary folder, and give FFmpeg's independent readings
 * (decoded sample count and metadata). They also run the ffmpeg tool and read or write whole
 * files. SongFolderTest starts the tag library and checks its folder before each test.
 */
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagLibrary.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Fills SongInfo in its aggregate order: the six texts from UTF-8 literals, then bit rate, sample
// rate, duration in ms and channels.
SongInfo song(const char *title, const char *artist, const char *album, const char *year, const char *track,
              const char *comment, int bitRate, int sampleRate, int durationMs, int channels)
{
    return {QString::fromUtf8(title), QString::fromUtf8(artist), QString::fromUtf8(album), QString::fromUtf8(year),
            QString::fromUtf8(track), QString::fromUtf8(comment), bitRate, sampleRate, durationMs, channels};
}

} // namespace

const std::vector<SongFixture> &songFixtures()
{
    // A function-local static, built on the first call, so the returned reference stays valid for
    // the whole run.
    static const std::vector<SongFixture> list = {
        {"song.mp3", song("月亮代表我的心", "邓丽君", "经典老歌", "1977", "3", "MP3 注释", 131, 44100, 1045, 2)},
        {"song.wma", song("茉莉花", "宋祖英", "中国民歌", "1999", "5", "", 64, 44100, 1021, 2)},
        {"song.wav", song("小城故事", "邓丽君", "淡淡幽情", "1983", "7", "WAV 注释", 353, 22050, 1000, 1)},
        {"song.ape", song("夜来香", "李香兰", "老上海", "1944", "9", "APE 注释", 100, 44100, 1000, 2)},
        {"song.aac", song("青花瓷", "周杰伦", "我很忙", "2007", "2", "AAC 注释", 98, 48000, 1024, 2)},
        {"song.ogg", song("后来", "刘若英", "我等你", "2000", "4", "OGG 注释", 23, 44100, 1000, 2)},
        {"song.flac", song("童年", "罗大佑", "之乎者也", "1982", "6", "FLAC 注释", 109, 48000, 1000, 2)},
        {"song.aiff", song("甜蜜蜜", "邓丽君", "甜蜜蜜", "1979", "8", "AIFF 注释", 176, 11025, 1000, 1)},
    };
    return list;
}

QString copyFixture(const QTemporaryDir &dir, const QString &fixture, const QString &stem)
{
    // The target is the stem plus the fixture's suffix: "song.flac" with the default stem becomes
    // "歌曲.flac".
    const QString target = dir.filePath(stem + QLatin1Char('.') + QFileInfo(fixture).suffix());
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(fixturePath(fixture), target))
        return {};
    // Gives the copy owner write permission whatever the fixture's mode, so saves can open it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

long long decodedSamples(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) != 0)
        return -1;
    // Stays -1 unless a decoder for the best audio stream opens.
    long long samples = -1;
    const AVCodec *codec = nullptr;
    // Stream info must be read before the best audio stream is chosen; av_find_best_stream also
    // fills codec.
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0) : -1;
    AVCodecContext *context = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0
        && avcodec_open2(context, codec, nullptr) == 0) {
        samples = 0;
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        // Takes every frame the decoder has ready and adds nb_samples, a per-channel count.
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0)
                samples += frame->nb_samples;
        };
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams are skipped. Each packet is unreferenced so it can be
            // reused for the next read.
            if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0)
                drain();
            av_packet_unref(packet);
        }
        // A null packet flushes the decoder, so frames it held back at the end are counted too.
        avcodec_send_packet(context, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return samples;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    // -nostdin keeps ffmpeg from waiting on terminal input, and -y lets it overwrite the output
    // path.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    // true only when ffmpeg finishes within 60 s, exits normally and returns code 0.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QMultiMap<QString, QString> ffmpegTags(const QString &path)
{
    QMultiMap<QString, QString> tags;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) != 0)
        return tags;
    const auto take = [&](const AVDictionary *dict) {
        const AVDictionaryEntry *e = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry steps to the next.
        while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)))
            tags.insert(QString::fromUtf8(e->key).toLower(), QString::fromUtf8(e->value));
    };
    // Container metadata and each stream's metadata are both taken, so a field stored in both
    // appears twice.
    take(format->metadata);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        take(format->streams[i]->metadata);
    avformat_close_input(&format);
    return tags;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate replaces earlier content. A failed open leaves the file as it was and is not
    // reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void SongFolderTest::SetUp()
{
    // Runs before each test body, so every SongFolderTest starts with this call made. The ASSERT
    // ends the test when the temporary folder could not be made.
    TagLibrary::instance().DllEnterPoint(1);
    ASSERT_TRUE(dir.isValid());
}
