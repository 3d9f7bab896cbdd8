// Reads title, artist, album, year, bit rate, sample rate and duration of 2,000 song files
// through the tag library and through a bare TagLib FileRef loop, and prints both times.
// Usage: TagBench [fixture folder]   (default: the source tree's tests/fixtures)
#include "songinfo/TagLibrary.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

constexpr int FileCount = 2000;
constexpr int Rounds = 5;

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

// Best of several rounds, in milliseconds.
double timeLoop(const QStringList &files, const std::function<long long(const QString &)> &read, long long *check)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        long long sum = 0;
        for (const QString &path : files)
            sum += read(path);
        best = qMin(best, timer.nsecsElapsed() / 1e6);
        *check = sum;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QLatin1String("/../tests/fixtures");
    const QStringList kinds = {"mp3", "wma", "wav", "ape", "aac", "ogg", "flac", "aiff"};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList all, withoutAac, aacOnly;
    for (int i = 0; i < FileCount; ++i) {
        const QString kind = kinds[i % kinds.size()];
        const QString name = QStringLiteral("%1 第%2首 - 歌手%3.%4").arg(i % 7 ? "歌曲" : "Song").arg(i).arg(i % 13).arg(kind);
        const QString path = dir.filePath(name);
        if (!QFile::copy(source + QLatin1String("/song.") + kind, path)) {
            std::fprintf(stderr, "cannot copy the fixture song.%s from %s\n", qPrintable(kind), qPrintable(source));
            return 1;
        }
        all << path;
        (kind == QLatin1String("aac") ? aacOnly : withoutAac) << path;
    }
    TagLibrary::instance().DllEnterPoint(1);

    struct Set { const char *name; const QStringList *files; };
    const Set sets[] = {{"all eight kinds", &all}, {"seven kinds without .aac", &withoutAac}, {".aac only", &aacOnly}};
    std::printf("%-26s %7s %12s %12s %7s\n", "files", "count", "library ms", "FileRef ms", "ratio");
    for (const Set &set : sets) {
        long long a = 0, b = 0;
        viaLibrary(set.files->front()), viaFileRef(set.files->front());
        const double library = timeLoop(*set.files, viaLibrary, &a);
        const double bare = timeLoop(*set.files, viaFileRef, &b);
        std::printf("%-26s %7lld %12.1f %12.1f %7.2f\n", set.name, (long long)set.files->size(), library, bare, library / bare);
    }
    std::printf("FileRef cannot open raw ADTS .aac: for those files the bare loop only tries every\n"
                "TagLib file kind and gives nothing, while the library reads their tags and figures.\n");
    return 0;
}
