#pragma once
// Song files for the copy benchmarks, and the loop-mounted player they go to or come from.
#include "../tests/common/LoopDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

struct Song
{
    QString path;
    qint64 size;
};

// count songs in folder (made when missing), named by name with the song's two-digit number:
// a real MP3's bytes, then random ones (nothing on the way compresses them), each of least bytes
// and up to spread more, drawn from seed. Empty when one cannot be written.
inline std::vector<Song> makeSongs(const QString &folder, const QString &name, int count, qint64 least, qint64 spread,
                                   quint32 seed)
{
    QFile head(QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/song.mp3"));
    if (!head.open(QIODevice::ReadOnly) || !QDir().mkpath(folder))
        return {};
    const QByteArray mp3 = head.readAll();
    std::vector<Song> songs;
    QRandomGenerator gen(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const qint64 size = least + qint64(gen.bounded(quint32(spread)));
        QFile f(folder + QLatin1Char('/') + name.arg(i, 2, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(mp3) != mp3.size())
            return {};
        for (qint64 written = mp3.size(); written < size; written += block.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block.constData(), std::min<qint64>(block.size(), size - written));
        }
        songs.push_back({f.fileName(), size});
    }
    return songs;
}

// Whether the player disk was made; why not on stderr otherwise.
inline bool diskMade(const LoopDisk &disk)
{
    if (!disk.ok())
        std::fprintf(stderr, "cannot make the player disk (needs root and a loop device): %s\n", disk.why());
    return disk.ok();
}

} // namespace Bench
