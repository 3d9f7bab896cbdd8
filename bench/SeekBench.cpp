// Seeking in the preview player: how long after a seek the first sample at the target leaves
// through the audio device's callback (SDL's own device thread), per kind (WMA at four bit rates), at 4:40 of a 5-minute song (forward and back)
// and near the end of 1-hour MP3 and ADTS files. The moment of each seek is swept over one
// device period, so the wait for the next callback is in the figures: median and worst case.
// The sweep starts 3 s after the song was opened; the first seek, made as soon as it plays
// (before a song decoded ahead is), is given on its own ("at opening"), beside a bare key-frame
// seek alone on the cores just before the song is opened: the least any seek then can take, as
// its key frame must first be decoded from its start (Monkey's Audio insane: up to 27 s of audio).
// The yardstick, run alternated in the same run on the same files: a bare libavformat key-frame
// seek, then decoding and dropping up to the target. Also the time to open the 1-hour MP3
// without a length header, against a bare libavformat open. Songs are made with ffmpeg (and
// jmac for APE) in a temporary folder; times in ms.
// The device is SDL's disk driver writing to /dev/null at a device's real period: it asks for
// a period's frames every --period-ms ms (12, the whole milliseconds nearest the 11.6 ms of 512
// frames at 44.1 kHz; the period measured is printed); --driver NAME takes another SDL driver
// (dummy, or the machine's own). Both sides run on the same cores (--cores LIST, else the last
// two the caller may use). BENCH_SONGS names a folder that keeps the songs for later runs.
// An argument keeps only the songs whose name holds it ("ape", "1h").
#include "bench/BenchCommon.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Rounds = 7;
// Seek moments over one device period, for each direction.
constexpr int Phases = 12;
// The sweep begins this long after the song was opened.
constexpr qint64 SettleMs = 3000;

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool makeSong(const QString &path, int seconds, const QStringList &codec)
{
    const QString source = QStringLiteral("aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=44100:d=%1").arg(seconds);
    return run(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source}
                                              + codec + QStringList{path});
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The program: from the seek to the first target sample taken by the device's callback, which
// moves the stream's position past the target. The seek is made phase (0..1) of a period after
// a callback.
double programSeek(uint32_t channel, int64_t target, double phase, double periodMs)
{
    AudioEngine &engine = AudioEngine::instance();
    const auto position = [&] { return engine.BASS_ChannelGetPosition(channel); };
    const auto poll = [] { std::this_thread::sleep_for(std::chrono::microseconds(20)); };
    QElapsedTimer t;
    t.start();
    for (const int64_t before = position(); position() == before;) {
        poll();
        if (t.elapsed() > 5000)
            return -1;
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::now()
                                  + std::chrono::microseconds(int64_t(phase * periodMs * 1000)));
    const int64_t bytes = target * AudioDecoder::FrameBytes;
    t.restart();
    engine.BASS_ChannelSetPosition(channel, bytes);
    while (position() <= bytes) {
        poll();
        if (t.elapsed() > 20000)
            return -1;
    }
    return ms(t);
}

// The time between the device's callbacks, from the stream's position moving while it plays.
double measuredPeriod(uint32_t channel)
{
    AudioEngine &engine = AudioEngine::instance();
    const auto nextCallback = [&] {
        const int64_t before = engine.BASS_ChannelGetPosition(channel);
        QElapsedTimer t;
        t.start();
        while (engine.BASS_ChannelGetPosition(channel) == before && t.elapsed() < 1000)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    };
    nextCallback();
    QElapsedTimer t;
    t.start();
    constexpr int Callbacks = 32;
    for (int i = 0; i < Callbacks; ++i)
        nextCallback();
    return ms(t) / Callbacks;
}

// The yardstick: one open file; a key-frame seek, then decode and drop up to the target.
struct Bare
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int stream = -1;

    explicit Bare(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        avformat_open_input(&format, name.constData(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec *decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        codec->pkt_timebase = format->streams[stream]->time_base;
        avcodec_open2(codec, decoder, nullptr);
    }
    ~Bare()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    double seek(double seconds)
    {
        QElapsedTimer t;
        t.start();
        const AVRational tb = format->streams[stream]->time_base;
        const int64_t ts = av_rescale_q(int64_t(seconds * 1e6), AVRational{1, 1000000}, tb);
        av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        // A decoder that gives one packet out in several frames (APE) stamps them all with the
        // packet's time: the later ones follow on from the one before.
        int64_t stamped = AV_NOPTS_VALUE, next = AV_NOPTS_VALUE;
        while (av_read_frame(format, packet) >= 0) {
            const bool ours = packet->stream_index == stream;
            if (ours)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            while (ours && avcodec_receive_frame(codec, frame) == 0) {
                const bool fresh = frame->pts != AV_NOPTS_VALUE && frame->pts != stamped;
                const int64_t start = fresh || next == AV_NOPTS_VALUE ? frame->pts : next;
                stamped = frame->pts;
                const int64_t end = start + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, tb);
                next = end;
                av_frame_unref(frame);
                if (end > ts)
                    return ms(t);
            }
        }
        return ms(t);
    }
};

std::vector<double> periods;
// The worst seek of each kind (the name's extension) over its files and both directions.
std::map<QString, double> worstByKind;
// The worst seek at opening of each kind, and the bare key-frame seek alone of that case.
std::map<QString, std::pair<double, double>> openingByKind;

void printSummary()
{
    std::printf("worst seek of each kind, from 3 s after opening:");
    for (const auto &[kind, ms] : worstByKind)
        std::printf("  %s %.1f", qPrintable(kind), ms);
    std::printf(" ms (goal: each <= 30)\n");
    std::printf("worst seek at opening of each kind (bare key-frame seek alone):");
    for (const auto &[kind, ms] : openingByKind)
        std::printf("  %s %.1f (%.1f)", qPrintable(kind), ms.first, ms.second);
    std::printf(" ms\n");
    const Bench::Spread p = Bench::spread(periods);
    std::printf("device period measured: %.2f / %.2f / %.2f ms (min / median / max over the cases)\n",
                p.min, p.median, p.max);
}

void seekCase(const char *label, const QString &path, double from, double to)
{
    AudioEngine &engine = AudioEngine::instance();
    const double alone = Bare(path).seek(to);
    QElapsedTimer opened;
    opened.start();
    const uint32_t channel = engine.BASS_StreamCreateFile(false, path, 0, 0, 0);
    if (channel == 0 || !engine.BASS_ChannelPlay(channel, false)) {
        std::printf("%-16s cannot play\n", label);
        engine.BASS_StreamFree(channel);
        return;
    }
    Bare bare(path);
    // A seek as soon as the song plays, before a song decoded ahead (APE at high compression)
    // is; then the sweep once the song has played for a while, as a user who listens first.
    const double first = programSeek(channel, int64_t(to * AudioDecoder::Rate), 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, SettleMs - opened.elapsed())));
    const double periodMs = measuredPeriod(channel);
    periods.push_back(periodMs);
    std::vector<double> ours, theirs;
    for (int i = 0; i < Phases; ++i) {
        // Alternated: each round starts from the same place in both.
        const double phase = double(i) / Phases;
        programSeek(channel, int64_t(from * AudioDecoder::Rate), 0, 0);
        bare.seek(from);
        if (i % 2 == 0) {
            ours.push_back(programSeek(channel, int64_t(to * AudioDecoder::Rate), phase, periodMs));
            theirs.push_back(bare.seek(to));
        } else {
            theirs.push_back(bare.seek(to));
            ours.push_back(programSeek(channel, int64_t(to * AudioDecoder::Rate), phase, periodMs));
        }
    }
    const bool failed = std::find(ours.begin(), ours.end(), -1.0) != ours.end();
    std::printf("%-16s %5.0f -> %5.0f s  program %6.2f / %6.2f ms   yardstick %6.2f / %6.2f ms   at opening %6.2f ms "
                "(alone %6.2f)  (%s)%s\n",
                label, from, to, median(ours), worst(ours), median(theirs), worst(theirs), first, alone,
                qPrintable(Bench::load()), failed || first < 0 ? "   (a seek was never heard)" : "");
    std::fflush(stdout);
    const QString kind = QString::fromLatin1(label).section(QLatin1Char('.'), -1);
    double &kindWorst = worstByKind[kind];
    kindWorst = std::max(kindWorst, failed ? 1e9 : worst(ours));
    auto &opening = openingByKind[kind];
    if (first < 0 || first > opening.first)
        opening = {first < 0 ? 1e9 : first, alone};
    engine.BASS_StreamFree(channel);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> cores = Bench::pinAsAsked(argc, argv, 2);
    if (cores.empty())
        return 1;
    QByteArray driver = "disk";
    int periodMs = 12;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "--cores" || a == "--cpus" || a == "--driver" || a == "--period-ms") && i + 1 < argc) {
            if (a == "--driver")
                driver = argv[i + 1];
            if (a == "--period-ms")
                periodMs = QByteArray(argv[i + 1]).toInt();
            ++i;
        } else {
            only = QString::fromLocal8Bit(a);
        }
    }
    qputenv("SDL_AUDIODRIVER", driver);
    if (driver == "disk") {
        qputenv("SDL_DISKAUDIOFILE", "/dev/null");
        qputenv("SDL_DISKAUDIODELAY", QByteArray::number(periodMs));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/var/tmp/seekbench-XXXXXX"));
    // BENCH_SONGS names a folder to keep the songs in: a song already there is not made again.
    const QString kept = qEnvironmentVariable("BENCH_SONGS");
    if (!kept.isEmpty())
        QDir().mkpath(kept);
    const auto file = [&](const char *name) {
        return kept.isEmpty() ? dir.filePath(QLatin1String(name)) : kept + QLatin1Char('/') + QLatin1String(name);
    };
    const auto missing = [&](const char *name) { return kept.isEmpty() || !QFile::exists(file(name)); };
    struct Kind
    {
        const char *name;
        QStringList codec;
    };
    const Kind kinds[] = {
        {"5min.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"5min-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
        {"5min.ogg", {"-c:a", "libvorbis"}},
        {"5min.m4a", {"-c:a", "aac", "-b:a", "160k"}},
        {"5min.aac", {"-c:a", "aac", "-b:a", "160k", "-f", "adts"}},
        {"5min.flac", {"-c:a", "flac"}},
        {"5min-64k.wma", {"-c:a", "wmav2", "-b:a", "64k"}},
        {"5min-128k.wma", {"-c:a", "wmav2", "-b:a", "128k"}},
        {"5min-192k.wma", {"-c:a", "wmav2", "-b:a", "192k"}},
        {"5min-320k.wma", {"-c:a", "wmav2", "-b:a", "320k"}},
        {"5min.wav", {"-c:a", "pcm_s16le"}},
        {"5min.aiff", {"-c:a", "pcm_s16be"}},
    };
    const auto wanted = [&](const char *name) { return QLatin1String(name).contains(only); };
    AudioEngine &engine = AudioEngine::instance();
    if (!engine.BASS_Init(-1, AudioDecoder::Rate)) {
        std::printf("no audio device: %s\n", qPrintable(engine.lastError()));
        return 1;
    }
    std::printf("driver %s%s, on cores %s; times in ms, median / worst of %d seek moments over the period\n",
                driver.constData(), driver == "disk" ? qPrintable(QStringLiteral(" (a period every %1 ms)").arg(periodMs)) : "",
                qPrintable(Bench::coreText(cores)), Phases);
    std::printf("making the songs...\n");
    std::fflush(stdout);
    for (const Kind &k : kinds)
        if ((wanted(k.name)
             || ((wanted("5min.ape") || wanted("5min-extra.ape") || wanted("5min-insane.ape"))
                 && k.name == QLatin1String("5min.wav")))
            && missing(k.name) && !makeSong(file(k.name), 300, k.codec))
            std::printf("could not make %s\n", k.name);
    // Monkey's Audio's normal, extra high and insane compression; each seek decodes its frame
    // from the start, which takes longer the higher the compression.
    const char *apes[][2] = {{"5min.ape", "c2000"}, {"5min-extra.ape", "c4000"}, {"5min-insane.ape", "c5000"}};
    bool ape[3] = {};
    for (int i = 0; i < 3; ++i)
        ape[i] = wanted(apes[i][0])
                 && (!missing(apes[i][0])
                     || run(QStringLiteral("jmac"), {QLatin1String(apes[i][1]), file("5min.wav"), file(apes[i][0])}));
    if (wanted("1h.mp3") && missing("1h.mp3"))
        makeSong(file("1h.mp3"), 3600, {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"});
    if (wanted("1h.aac") && missing("1h.aac"))
        makeSong(file("1h.aac"), 3600, {"-c:a", "aac", "-b:a", "128k", "-f", "adts"});

    for (const Kind &k : kinds) {
        if (!wanted(k.name))
            continue;
        seekCase(k.name, file(k.name), 10, 280);
        seekCase(k.name, file(k.name), 280, 30);
    }
    for (int i = 0; i < 3; ++i) {
        if (!ape[i])
            continue;
        seekCase(apes[i][0], file(apes[i][0]), 10, 280);
        seekCase(apes[i][0], file(apes[i][0]), 280, 30);
    }
    for (const char *name : {"1h.mp3", "1h.aac"}) {
        if (!wanted(name))
            continue;
        seekCase(name, file(name), 10, 3550);
        seekCase(name, file(name), 3550, 300);
    }
    printSummary();
    if (!wanted("1h.mp3"))
        return 0;

    // Opening the 1-hour MP3 without a length header.
    std::vector<double> ours, theirs;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        {
            AudioDecoder decoder;
            decoder.open(file("1h.mp3"));
            ours.push_back(ms(t));
        }
        t.restart();
        {
            AVFormatContext *format = nullptr;
            const QByteArray name = QFile::encodeName(file("1h.mp3"));
            avformat_open_input(&format, name.constData(), nullptr, nullptr);
            avformat_find_stream_info(format, nullptr);
            theirs.push_back(ms(t));
            avformat_close_input(&format);
        }
    }
    std::printf("open 1h.mp3 (no length header)   program %7.2f ms   bare open %7.2f ms\n", median(ours), median(theirs));
    return 0;
}
