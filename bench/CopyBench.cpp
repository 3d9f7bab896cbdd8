// Copying a 200 MB song-sized file on one disk: the program's chunked copy (with its progress
// reports, events and final flush) against cp, cp followed by a flush, and a plain read/write loop.
#include "library/FileCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 FileBytes = qint64(200) * 1000 * 1000;
constexpr int Rounds = 3;

double medianMBps(const std::function<bool()> &copy, const QString &target)
{
    std::vector<double> rates;
    for (int i = 0; i < Rounds; ++i) {
        QFile::remove(target);
        QElapsedTimer t;
        t.start();
        if (!copy()) {
            std::fprintf(stderr, "copy failed\n");
            return 0;
        }
        rates.push_back(FileBytes / 1e6 / (t.nsecsElapsed() / 1e9));
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

bool plainLoop(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/var/tmp/copybench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("song.flac"));
    const QString target = dir.filePath(QStringLiteral("copy.flac"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(1);
        for (qint64 written = 0; written < FileBytes; written += block.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block.constData(), std::min<qint64>(block.size(), FileBytes - written));
        }
    }
    QProcess::execute(QStringLiteral("sync"), {});

    int reports = 0;
    const double ours = medianMBps(
        [&] {
            return FileCopy::copy(source, target, [&](qint64, qint64) {
                ++reports;
                QCoreApplication::processEvents();
            }).ok;
        },
        target);
    const double cp = medianMBps([&] { return QProcess::execute(QStringLiteral("cp"), {source, target}) == 0; }, target);
    const double cpSync = medianMBps(
        [&] {
            return QProcess::execute(QStringLiteral("cp"), {source, target}) == 0
                   && QProcess::execute(QStringLiteral("sync"), {QStringLiteral("--data"), target}) == 0;
        },
        target);
    const double loop = medianMBps([&] { return plainLoop(source, target); }, target);

    std::printf("200 MB copy on one disk, median of %d rounds (MB/s)\n", Rounds);
    std::printf("  FileCopy (4 MiB chunks, events each chunk, flushed): %8.1f  (%d reports per copy)\n", ours,
                reports / Rounds);
    std::printf("  cp (not flushed):                                    %8.1f\n", cp);
    std::printf("  cp + sync --data:                                    %8.1f\n", cpSync);
    std::printf("  read/write loop 1 MiB (not flushed):                 %8.1f\n", loop);
    return 0;
}
