// The tag pass per kind: title, artist, album, year, bit rate, sample rate and duration of
// copies of one song of each kind, read through the tag library and through that kind's bare
// reader: TagLib's FileRef for seven kinds, and for raw ADTS .aac (which TagLib cannot open)
// TagLib's ID3v2 read followed by a plain walk over every frame header, whose results must be
// the library's. The two sides alternate run by run; each figure is the median of the runs,
// with the fastest and slowest run beside it. Two sets: 250 copies of the one-second fixtures,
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
#include <fcntl.h>
#include <taglib/fileref.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <unistd.h>
#include <vector>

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

// TagLib's tag readers need a File; this one only lends them the stream.
class StreamFile : public TagLib::File
{
public:
    explicit StreamFile(TagLib::IOStream *stream) : TagLib::File(stream) {}
    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// What a bare reader of raw ADTS does: TagLib reads the ID3v2 tag at the start, and a plain walk
// over the frame headers from there to the end gives the sample rate, the length and the bit
// rate. The sum is built as viaLibrary builds it, so the two must agree.
long long viaHeaderWalk(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return 0;
    long long sum = 0, start = 0;
    const TagLib::ByteVector head = stream.readBlock(10);
    if (head.startsWith("ID3")) {
        StreamFile file(&stream);
        const TagLib::ID3v2::Tag tag(&file, 0);
        start = tag.header()->completeTagSize();
        const TagLib::ID3v2::FrameList &date = tag.frameListMap()["TDRC"];
        sum += tag.title().size() + tag.artist().size() + tag.album().size()
               + (date.isEmpty() ? 0 : date.front()->toString().size());
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    static const int rates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    std::vector<unsigned char> block(1 << 16);
    long long samples = 0, bytes = 0, at = start, blockStart = start, blockEnd = start;
    int rate = 0;
    for (;;) {
        if (at + 7 > blockEnd) {
            const ssize_t n = ::pread(fd, block.data(), block.size(), at);
            if (n < 7)
                break;
            blockStart = at, blockEnd = at + n;
        }
        const unsigned char *h = block.data() + (at - blockStart);
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
            break;
        const int length = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (length < 7)
            break;
        rate = rate ? rate : rates[(h[2] >> 2) & 0x0F];
        samples += 1024 * ((h[6] & 0x03) + 1);
        bytes += length;
        at += length;
    }
    ::close(fd);
    if (rate > 0 && samples > 0)
        sum += rate + bytes * 8 * rate / samples / 1000 + samples * 1000 / rate;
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
        const std::function<long long(const QString &)> bare = adts ? viaHeaderWalk : viaFileRef;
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
        if (adts && a != b) {
            std::fprintf(stderr, "%s: the library and the header walk disagree (%lld, %lld)\n", qPrintable(kind), a, b);
            return 1;
        }
        const double ratio = median(library) / median(yardstick);
        worst = qMax(worst, ratio);
        const auto range = [](const std::vector<double> &v) {
            return QStringLiteral("%1-%2").arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1).arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
        };
        std::printf("%-5s %-14s %12.1f %12.1f %7.2f %14s %14s\n", qPrintable(kind), adts ? "ID3v2+walk" : "FileRef",
                    median(library), median(yardstick), ratio, qPrintable(range(library)), qPrintable(range(yardstick)));
        for (const QString &path : files)
            QFile::remove(path);
    }
    }
    std::printf("worst kind: %.2f (goal: each kind at most 1.10)\n", worst);
    return 0;
}
