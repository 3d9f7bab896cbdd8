// The tag pass per kind: title, artist, album, year, bit rate, sample rate and duration of
// copies of one song of each kind, read through the tag library and through that kind's bare
// reader: TagLib's FileRef for seven kinds, and for raw ADTS .aac (which TagLib cannot open) a
// bare libavformat open followed by a walk over every frame. The two sides alternate run by
// run; each figure is the median of the runs. Two sets: 250 copies of the one-second fixtures,
// and 40 copies of three-minute songs that ffmpeg makes with the same tags (APE: the fixture).
// Usage: TagBench [fixture folder] [runs] [kinds]   (default: the source tree's tests/fixtures,
// 7, every kind; kinds as "mp3,aac")
#include "songinfo/TagLibrary.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <vector>
extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int FilesPerKind = 250;

long long viaLibrary(const QString &path)
{
    TagLibrary &library = TagLibrary::instance();
    library.OpenMusicFile(path);
    long long sum = library.GetMusic_Title().size() + library.GetMusic_Artist().size()
                    + library.GetMusic_Album().size() + library.GetMusic_Year().size();
    return sum + library.GetMusic_BitRate() + library.GetMusic_SampleRate() + library.GetMusic_Duration();
}

long long viaFileRef(const QString &path)
{
    TagLib::FileRef file(QFile::encodeName(path).constData());
    long long sum = 0;
    if (const TagLib::Tag *tag = file.tag())
        sum += tag->title().size() + tag->artist().size() + tag->album().size() + tag->year();
    if (const TagLib::AudioProperties *p = file.audioProperties())
        sum += p->bitrate() + p->sampleRate() + p->lengthInMilliseconds();
    return sum;
}

// What a bare reader of raw ADTS does: libavformat opens it (reading its ID3v2 tag) and its
// packets, one per frame header, are walked to the end for the length.
long long viaLibavformat(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), av_find_input_format("aac"), nullptr) != 0)
        return 0;
    long long sum = 0;
    for (const char *key : {"title", "artist", "album", "date"})
        if (const AVDictionaryEntry *e = av_dict_get(format->metadata, key, nullptr, 0))
            sum += long(strlen(e->value));
    AVPacket *packet = av_packet_alloc();
    long long duration = 0, bytes = 0;
    while (av_read_frame(format, packet) >= 0) {
        duration += packet->duration;
        bytes += packet->size;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (format->nb_streams > 0) {
        const AVCodecParameters *p = format->streams[0]->codecpar;
        sum += p->sample_rate + duration + bytes;
    }
    avformat_close_input(&format);
    return sum;
}

// A three-minute song of the kind with tags, made by ffmpeg as the fixture script makes them.
bool makeLongSong(const QString &kind, const QString &path)
{
    const QMap<QString, QStringList> encoders = {
        {"mp3", {"-ar", "44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3"}},
        {"wma", {"-ar", "44100", "-ac", "2", "-c:a", "wmav2", "-b:a", "64k"}},
        {"wav", {"-ar", "22050", "-ac", "1", "-c:a", "pcm_s16le"}},
        {"aac", {"-ar", "48000", "-ac", "2", "-c:a", "aac", "-b:a", "96k", "-f", "adts", "-write_id3v2", "1"}},
        {"ogg", {"-ar", "44100", "-ac", "2", "-c:a", "libvorbis", "-q:a", "3"}},
        {"flac", {"-ar", "48000", "-ac", "2", "-c:a", "flac"}},
        {"aiff", {"-ar", "11025", "-ac", "1", "-c:a", "pcm_s16be", "-write_id3v2", "1", "-id3v2_version", "3"}},
    };
    if (!encoders.contains(kind))
        return false;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=180", "-metadata", "title=月亮代表我的心",
                                       "-metadata", "artist=邓丽君", "-metadata", "album=经典老歌", "-metadata",
                                       "date=1977", "-metadata", "track=3"}
                               + encoders[kind] + QStringList{path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

double timeOnce(const QStringList &files, const std::function<long long(const QString &)> &read, long long *check)
{
    QElapsedTimer timer;
    timer.start();
    long long sum = 0;
    for (const QString &path : files)
        sum += read(path);
    *check = sum;
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(QM_SOURCE_DIR) + QLatin1String("/tests/fixtures");
    const int runs = qMax(5, argc > 2 ? atoi(argv[2]) : 7);
    av_log_set_level(AV_LOG_ERROR);
    const QStringList kinds = argc > 3 ? QString::fromLatin1(argv[3]).split(QLatin1Char(','))
                                       : QStringList{"mp3", "wma", "wav", "ape", "aac", "ogg", "flac", "aiff"};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TagLibrary::instance().DllEnterPoint(1);

    double worst = 0;
    for (const bool longSongs : {false, true}) {
    const int count = longSongs ? 40 : FilesPerKind;
    std::printf("%s: %d runs per side, alternated; medians in ms for %d files of each kind\n",
                longSongs ? "three-minute songs" : "one-second fixtures", runs, count);
    std::printf("%-5s %-14s %12s %12s %7s %14s %14s\n", "kind", "bare reader", "library ms", "bare ms", "ratio",
                "library range", "bare range");
    for (const QString &kind : kinds) {
        const QString original = dir.filePath(QLatin1String("original.") + kind);
        if (!longSongs || !makeLongSong(kind, original)) {
            QFile::remove(original);
            if (!QFile::copy(source + QLatin1String("/song.") + kind, original)) {
                std::fprintf(stderr, "cannot copy the fixture song.%s from %s\n", qPrintable(kind), qPrintable(source));
                return 1;
            }
        }
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1 第%2首 - 歌手%3.%4").arg(i % 7 ? "歌曲" : "Song").arg(i).arg(i % 13).arg(kind));
            if (!QFile::copy(original, path))
                return 1;
            files << path;
        }
        QFile::remove(original);
        const bool adts = kind == QLatin1String("aac");
        const std::function<long long(const QString &)> bare = adts ? viaLibavformat : viaFileRef;
        long long a = 0, b = 0;
        timeOnce(files, viaLibrary, &a); // warm the page cache and both code paths
        timeOnce(files, bare, &b);
        std::vector<double> library, yardstick;
        for (int run = 0; run < runs; ++run) {
            if (run % 2 == 0) {
                library.push_back(timeOnce(files, viaLibrary, &a));
                yardstick.push_back(timeOnce(files, bare, &b));
            } else {
                yardstick.push_back(timeOnce(files, bare, &b));
                library.push_back(timeOnce(files, viaLibrary, &a));
            }
        }
        if (a == 0 || b == 0) {
            std::fprintf(stderr, "%s: one side read nothing\n", qPrintable(kind));
            return 1;
        }
        const double ratio = median(library) / median(yardstick);
        worst = qMax(worst, ratio);
        const auto range = [](const std::vector<double> &v) {
            return QStringLiteral("%1-%2").arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1).arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
        };
        std::printf("%-5s %-14s %12.1f %12.1f %7.2f %14s %14s\n", qPrintable(kind), adts ? "libavformat" : "FileRef",
                    median(library), median(yardstick), ratio, qPrintable(range(library)), qPrintable(range(yardstick)));
        for (const QString &path : files)
            QFile::remove(path);
    }
    }
    std::printf("worst kind: %.2f (goal: each kind at most 1.10)\n", worst);
    return 0;
}
