/*
 * Fills the tag and figure columns of every row of a song list model. It reuses facts remembered
 * from the last fill when a file's stamp is unchanged, and calls the reader otherwise. The per-row
 * work runs on several threads and writes only into its own results slot. The calling thread then
 * writes all cells inside one bulk update. Stamps come from the walk's fresh hash when present and
 * from stat otherwise. Afterwards m_known holds only rows whose file was found.
 */
#include "library/SongInfoFill.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "platform/UsableCores.h"
#include "songinfo/TagLibrary.h"

#include <QFile>

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
// Runs work(i) for every i below n on a few threads; small counts stay on this thread.
void forEachIndex(int n, const std::function<void(int)> &work)
{
    const int threads = SongInfoFill::threadCount();
    // Fewer than 64 rows, or a single thread, run on the calling thread.
    if (n < 64 || threads == 1) {
        for (int i = 0; i < n; ++i)
            work(i);
        return;
    }
    std::atomic<int> next{0};
    // Each thread claims the next unclaimed index from the atomic counter, so every index is
    // worked exactly once.
    auto loop = [&] {
        for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    // The calling thread works too, so threadCount threads run in total.
    loop();
    for (auto &t : pool)
        t.join();
}

struct RowResult
{
    bool found = false; // the file's length could be read
    bool read = false;  // the file was opened
    FileStamp stamp;
    SongInfo facts;
    // The figure texts, made on the reading threads.
    QString kbps, rate, length, size, bytes;
};

bool stampOf(const QString &path, FileStamp *stamp)
{
    struct stat st;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || ::stat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = FileStamp::of(st);
    return true;
}
} // namespace


int SongInfoFill::threadCount()
{
    // 16 usable cores give 8 threads; a count below 1 gives 1.
    return std::clamp(usableCores(), 1, 8);
}

// An empty reader falls back to TagLibrary::readInfo.
SongInfoFill::SongInfoFill(Reader reader) : m_reader(reader ? std::move(reader) : Reader(&TagLibrary::readInfo))
{
}

void SongInfoFill::FillSongInfo(SongListModel &model, Form form, const QHash<QString, FileStamp> &fresh)
{
    using namespace ListColumns;
    const int n = model.count();
    // Paths are copied first so that the worker threads read only paths, fresh and m_known, never
    // the model; m_reader may run on several threads at once.
    std::vector<QString> paths(n);
    for (int i = 0; i < n; ++i)
        paths[i] = model.cell(i, LDirTemp);

    std::vector<RowResult> results(n);
    const QHash<QString, Known> &known = m_known;
    forEachIndex(n, [&](int i) {
        RowResult &r = results[i];
        const auto walked = fresh.constFind(paths[i]);
        if (walked != fresh.constEnd()) {
            r.stamp = *walked;
            r.found = true;
        } else {
            r.found = stampOf(paths[i], &r.stamp);
        }
        const auto it = r.found ? known.constFind(paths[i]) : known.constEnd();
        // Facts are reused only when the whole stamp compares equal.
        if (it != known.constEnd() && it->stamp == r.stamp) {
            r.facts = it->facts;
        } else if (r.found) {
            r.facts = m_reader(paths[i]);
            r.read = true;
        }
        // A file that cannot be found gives what the readers give after a failed open.
        const SongInfo &f = r.facts;
        r.kbps = QString::number(f.bitRate) + QStringLiteral("Kbps");
        // Integer division truncates, so 44100 gives "44KHz".
        r.rate = QString::number(f.sampleRate / 1000) + QStringLiteral("KHz");
        r.length = FormatTime(f.durationMs);
        // The Player form gets no size texts.
        if (r.found && form != Form::Player) {
            r.size = FormatSize(double(r.stamp.size));
            r.bytes = QString::number(r.stamp.size);
        }
    });

    QHash<QString, Known> nowKnown;
    nowKnown.reserve(n);
    m_lastReads = 0;
    model.beginBulkUpdate();
    for (int i = 0; i < n; ++i) {
        const RowResult &r = results[i];
        const SongInfo &f = r.facts;
        model.setCell(i, LMusicName, f.title);
        model.setCell(i, LArtist, f.artist);
        model.setCell(i, LAlbum, f.album);
        model.setCell(i, LYear, f.year);
        model.setCell(i, LKbps, r.kbps, f.bitRate);
        model.setCell(i, LCaiyang, r.rate, f.sampleRate);
        model.setCell(i, LLastfor, r.length, f.durationMs);
        // Only the ListFile form recomputes the kind from the file name.
        if (form == Form::ListFile)
            model.setCell(i, LFileType, KindText(model.cell(i, LDirAndFile)));
        if (r.found) {
            if (form != Form::Player) {
                model.setCell(i, LSize, r.size, r.stamp.size);
                model.setCell(i, LSizeOri, r.bytes, r.stamp.size);
            }
            // Missing files are not remembered, so they are read again next time.
            nowKnown.insert(paths[i], Known{r.stamp, f});
        }
        // m_lastReads counts the rows the reader actually opened during this fill.
        m_lastReads += r.read ? 1 : 0;
    }
    model.endBulkUpdate();
    // Only the files still listed are remembered, so the memory follows the list.
    m_known = std::move(nowKnown);
}
