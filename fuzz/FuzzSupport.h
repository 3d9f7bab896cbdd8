#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// Shared by the fuzz targets: each target's LLVMFuzzerTestOneInput is built both for libFuzzer
// and, with ReplayMain.cpp, as a plain program that feeds it every file of its corpus.
namespace FuzzSupport {

// A folder of this process's own, removed at exit, on a failed check, and (through
// removeScratch) when the replay gives up on an input or a sanitizer ends it.
QString scratchFolder();
// Removes the scratch folder and the files in it now; safe in a signal handler.
void removeScratch();
// Writes the bytes to name in the scratch folder (replacing it) and returns the full path.
QString writeScratch(const QString &name, const uint8_t *data, size_t size);
QString writeScratch(const QString &name, const QByteArray &bytes);

// Ends the run with a message on stderr; libFuzzer records the input as a crash.
[[noreturn]] void fail(const char *what);
inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// An input too large or too special to keep in the corpus: the replay makes it when it runs,
// under its own time and memory bounds.
struct GeneratedCase
{
    const char *name;
    int seconds;
    int megabytes;
    void (*run)();
};

} // namespace FuzzSupport

// Defined by a target that has generated cases; only the replay program runs them.
std::vector<FuzzSupport::GeneratedCase> fuzzGeneratedCases() __attribute__((weak));

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
