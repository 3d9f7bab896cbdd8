// Tag reading of one kind of song (QM_KIND, the file extension, picks the reader): songs
// come from other programs, unfinished downloads and damaged disks.
#include "FuzzSupport.h"
#include "songinfo/TagLibrary.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QM_KIND
#error "QM_KIND names the extension, e.g. -DQM_KIND=\"mp3\""
#endif

namespace {

const QString SongName = QStringLiteral("song." QM_KIND);

void checkInfo(const SongInfo &info)
{
    FuzzSupport::check(info.bitRate >= 0 && info.sampleRate >= 0 && info.durationMs >= 0 && info.channels >= 0,
                       "a negative stream figure");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkInfo(TagLibrary::readInfo(FuzzSupport::writeScratch(SongName, data, size)));
    return 0;
}

std::vector<FuzzSupport::GeneratedCase> fuzzGeneratedCases()
{
    std::vector<FuzzSupport::GeneratedCase> cases = {
        // A named pipe named like a song is not opened (it would wait for a writer forever).
        {"named-pipe", 5, 200,
         [] {
             const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/pipe.") + QLatin1String(QM_KIND);
             FuzzSupport::check(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "mkfifo failed");
             const SongInfo info = TagLibrary::readInfo(path);
             FuzzSupport::check(info.title.isEmpty() && info.durationMs == 0, "a named pipe read as a song");
         }},
    };
    if (SongName.endsWith(QLatin1String(".mp3"))) {
        // What an unfinished download leaves: 300 MB of zero bytes. The frame search is bounded,
        // so it reads as an empty song at once.
        cases.push_back({"zeros-300mb", 2, 300, [] {
                             const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/zeros.mp3");
                             const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                             FuzzSupport::check(fd >= 0 && ::ftruncate(fd, 300LL * 1024 * 1024) == 0, "cannot make the file");
                             ::close(fd);
                             const SongInfo info = TagLibrary::readInfo(path);
                             checkInfo(info);
                             FuzzSupport::check(info.durationMs == 0, "zero bytes read as a song with a length");
                         }});
    }
    return cases;
}
