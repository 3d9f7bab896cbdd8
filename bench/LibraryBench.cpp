// Times the local list with 20,000 songs: adding the folder (against a bare walk and TagLib read
// of the same files), adding one more file, sorting, searching, and the memory in use.
#include "app/DialogProvider.h"
#include "app/ListColumns.h"
#include "app/Settings.h"
#include "app/SongListModel.h"
#include "controls/CheckMark.h"
#include "library/LibraryHost.h"
#include "library/LocalSongLibrary.h"
#include "library/RowSelection.h"
#include "library/frmSearch.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <optional>

namespace {
constexpr int kSongs = 20000;

// Answers the folder and file dialogs with set paths; everything else cancels.
struct BenchDialogs : DialogProvider
{
    QString folder;
    QStringList files;
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return folder; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return files; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon, const QString &, const QString &) override {}
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return false; }
};

struct BenchHost : LibraryHost
{
    BenchDialogs d;
    QString count;
    QWidget *dialogParent() override { return nullptr; }
    DialogProvider &dialogs() override { return d; }
    QString browseForFolder(const QString &, const QString &) override { return d.folder; }
    bool confirmDelete(const QString &, const QString &) override { return false; }
    void showSplash(const QString &) override {}
    void closeSplash() override {}
    double inEvents = 0;
    int eventRuns = 0;
    void letEventsRun() override
    {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        inEvents += double(t.nsecsElapsed()) / 1e9;
        ++eventRuns;
    }
    void setCountText(const QString &text) override { count = text; }
};

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// 20,000 copies of the fixtures in artist and album folders, under varied names.
bool makeSongs(const QString &fixtures, const QString &root)
{
    const QStringList kinds = {"mp3", "wma", "wav", "ape", "aac", "ogg", "flac", "aiff"};
    QStringList sources;
    for (const QString &k : kinds) {
        const QString p = fixtures + QStringLiteral("/song.") + k;
        if (!QFile::exists(p)) {
            std::fprintf(stderr, "missing fixture %s\n", qPrintable(p));
            return false;
        }
        sources << p;
    }
    for (int i = 0; i < kSongs; ++i) {
        const int artist = i / 400, album = (i / 100) % 4;
        const QString folder = root + QStringLiteral("/歌手%1 Artist/Album %2").arg(artist, 2, 10, QLatin1Char('0')).arg(album);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QString name = (i % 3 ? QStringLiteral("Track %1 第%2首").arg(i % 100).arg(i)
                                    : QStringLiteral("Song-%1 Mix").arg(i)) + QLatin1Char('.') + kinds[i % kinds.size()];
        if (!QFile::copy(sources[i % sources.size()], folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The yardstick: one walk and one TagLib read of each file.
int bareLoop(const QString &root)
{
    int n = 0;
    QDirIterator it(root, {"*.mp3", "*.wma", "*.wav", "*.ape", "*.aac", "*.ogg", "*.flac", "*.aiff"},
                    QDir::Files, QDirIterator::Subdirectories);
    unsigned sum = 0;
    while (it.hasNext()) {
        const QString p = it.next();
        TagLib::FileRef f(QFile::encodeName(p).constData());
        if (!f.isNull() && f.tag()) {
            sum += f.tag()->title().size() + f.tag()->artist().size() + f.tag()->album().size() + f.tag()->year();
            if (f.audioProperties())
                sum += f.audioProperties()->bitrate() + f.audioProperties()->sampleRate()
                     + f.audioProperties()->lengthInMilliseconds();
        }
        ++n;
    }
    return sum == 0xFFFFFFFF ? -1 : n;
}

double seconds(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/fixtures");
    QTemporaryDir tmp;
    // BENCH_SONGS names a folder made by an earlier run, to time again without making it.
    const QString kept = qEnvironmentVariable("BENCH_SONGS");
    const QString root = kept.isEmpty() ? tmp.filePath(QStringLiteral("songs")) : kept;
    Settings::setFilePath(tmp.filePath(QStringLiteral("QuavermoorSet.ini")));
    QElapsedTimer t;
    t.start();
    if (kept.isEmpty() && !makeSongs(fixtures, root))
        return 1;
    std::printf("made %d songs in %.1f s\n", kSongs, seconds(t));

    // Both sides read warm files.
    bareLoop(root);
    t.restart();
    const int bareCount = bareLoop(root);
    const double bare = seconds(t);

    SongListModel model(ListColumns::localColumns());
    QItemSelectionModel selection(&model);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.setSelectionModel(&selection);
    view.resize(1200, 700);
    if (!qEnvironmentVariableIsSet("BENCH_NO_VIEW"))
        view.show();
    BenchHost host;
    LocalSongLibrary library(model, selection, host);

    host.d.folder = root;
    t.restart();
    library.MNU_OPENJia();
    const double add = seconds(t);
    QCoreApplication::processEvents();
    const double rss = residentMiB();

    host.d.files = {tmp.filePath(QStringLiteral("one more.mp3"))};
    QFile::copy(fixtures + QStringLiteral("/song.mp3"), host.d.files[0]);
    t.restart();
    library.MNU_OPEN();
    const double oneMore = seconds(t);

    t.restart();
    model.sortByColumn(ListColumns::LMusicName, Qt::DescendingOrder);
    const double sortTitle = seconds(t);
    t.restart();
    model.sortByColumn(ListColumns::LDirAndFile, Qt::AscendingOrder);
    const double sortName = seconds(t);
    QCoreApplication::processEvents();

    double search = 0;
    int found = 0;
    {
        frmSearch dialog(model, selection);
        dialog.findChild<QLineEdit *>(QStringLiteral("TextSearch"))->setText(QStringLiteral("第1"));
        t.restart();
        dialog.search();
        search = seconds(t);
        found = int(RowSelection::selectedRows(selection).size());
    }
    t.restart();
    library.selopsite();
    const double invert = seconds(t);

    std::printf("rows in list:            %d (%s)\n", model.count(), qPrintable(host.count));
    std::printf("bare walk + TagLib read: %.3f s (%d files)\n", bare, bareCount);
    std::printf("add folder:              %.3f s  = %.2f x bare (goal <= 1.30)\n", add, add / bare);
    std::printf("  of which letting events run: %.3f s in %d runs\n", host.inEvents, host.eventRuns);
    std::printf("add one more file:       %.3f s  (goal <= 0.30)\n", oneMore);
    std::printf("sort by title:           %.3f s  (goal <= 0.20)\n", sortTitle);
    std::printf("sort by file name:       %.3f s  (goal <= 0.20)\n", sortName);
    std::printf("keyword search:          %.3f s  (goal <= 0.20), %d rows selected\n", search, found);
    std::printf("invert selection:        %.3f s\n", invert);
    std::printf("resident memory:         %.1f MiB with the list loaded (goal < 200)\n", rss);
    return 0;
}
