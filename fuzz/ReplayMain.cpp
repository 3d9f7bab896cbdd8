// The replay program: feeds every file of the given corpus folders, then the target's generated
// cases, to the target, each under a time and a peak-memory bound. Inputs named in the
// known-failures list are reported and left out.
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

// Called by the sanitizers before they end the process on a report; absent without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QM_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_REPLAY_ASAN 1
#endif
#endif
#ifdef QM_REPLAY_ASAN
// Shadow memory and quarantine; an allocation costs a stack trace, so allocation-heavy
// reading (TagLib's) runs several times slower.
constexpr int MemorySlack = 3;
constexpr int TimeSlack = 5;
#else
constexpr int MemorySlack = 1;
constexpr int TimeSlack = 1;
#endif

// About the fuzzing run's -rss_limit_mb; a replayed input is given less time than a fuzzed one.
constexpr int InputSeconds = 10;
constexpr int InputMegabytes = 1024;

char g_current[512];

void timedOut(int)
{
    const char head[] = "\nreplay: timed out on ";
    (void)!::write(2, head, sizeof head - 1);
    (void)!::write(2, g_current, std::strlen(g_current));
    (void)!::write(2, "\n", 1);
    FuzzSupport::removeScratch();
    _exit(2);
}

void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A figure of /proc/self/status such as "VmHWM:", in MB.
long statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong() / 1024;
    return 0;
}

// Lines "target/input [reason]"; "#" starts a comment.
QSet<QString> readSkipList(const QString &path, const QString &target)
{
    QSet<QString> names;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return names;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString entry = QString::fromUtf8(line.split(' ').value(0));
        if (entry.startsWith(target + QLatin1Char('/')))
            names.insert(entry.mid(target.size() + 1));
    }
    return names;
}

bool runBounded(const QString &name, int seconds, int megabytes, const std::function<void()> &body)
{
    std::snprintf(g_current, sizeof g_current, "%s", name.toUtf8().constData());
    // The name goes out first, so a crash report follows the input that caused it.
    std::printf("%s ... ", g_current);
    std::fflush(stdout);
    resetPeakMemory();
    // The bound is on the rise: memory that earlier inputs left (ASan keeps freed memory a
    // while) is not this input's.
    const long before = statusMegabytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    alarm(unsigned(seconds * TimeSlack));
    body();
    alarm(0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long rise = statusMegabytes("VmHWM:") - before;
    const bool ok = rise <= long(megabytes) * MemorySlack;
    std::printf("%s (%.2f s, %ld MB more at the peak)\n", ok ? "ok" : "FAIL", took, rise);
    if (!ok)
        std::fprintf(stderr, "replay: %s went over %d MB\n", g_current, megabytes * MemorySlack);
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGALRM, timedOut);
    // libFuzzer keeps this callback for itself; only the replay takes it.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(FuzzSupport::removeScratch);
    QString target, skipFile;
    QStringList folders;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--target") && i + 1 < argc)
            target = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--skip") && i + 1 < argc)
            skipFile = QString::fromLocal8Bit(argv[++i]);
        else
            folders << arg;
    }
    const QSet<QString> skip = readSkipList(skipFile, target);
    bool ok = true;
    int fed = 0;
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : files) {
            if (skip.contains(info.fileName())) {
                std::printf("skip %s (known failure, see fuzz/known-failures.txt)\n", qPrintable(info.fileName()));
                continue;
            }
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(info.filePath()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            ok &= runBounded(info.fileName(), InputSeconds, InputMegabytes, [&] {
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            });
            ++fed;
        }
    }
    if (fuzzGeneratedCases) {
        for (const FuzzSupport::GeneratedCase &c : fuzzGeneratedCases()) {
            const QString name = QStringLiteral("generated:") + QLatin1String(c.name);
            if (skip.contains(name)) {
                std::printf("skip %s (known failure, see fuzz/known-failures.txt)\n", qPrintable(name));
                continue;
            }
            ok &= runBounded(name, c.seconds, c.megabytes, c.run);
            ++fed;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "replay: no input in %s\n", qPrintable(folders.join(QLatin1Char(' '))));
        return 1;
    }
    return ok ? 0 : 1;
}
