// The settings file as another program or a damaged disk may leave it.
#include "FuzzSupport.h"
#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeScratch(QStringLiteral("QuavermoorSet.ini"), data, size);
    // Keys the program reads, and the empty section that holds lines before any section line.
    IniFile::readValue(path, QStringLiteral("Other"), QStringLiteral("LyricsServer"));
    IniFile::readValue(path, QStringLiteral("SETCOLOR"), QStringLiteral("SETCOLOR2"));
    IniFile::readValue(path, QString(), QStringLiteral("a"));

    // Whatever the file held before, a written key reads back as written and the file stays
    // readable for the next write.
    const QString section = QStringLiteral("Fuzz");
    const QString key = QStringLiteral("Key");
    FuzzSupport::check(IniFile::writeValue(path, section, key, QStringLiteral("one")), "write failed");
    FuzzSupport::check(IniFile::readValue(path, section, key) == QLatin1String("one"), "written value not read back");
    FuzzSupport::check(IniFile::writeValue(path, section, key, QStringLiteral("two")), "second write failed");
    FuzzSupport::check(IniFile::readValue(path, section, key) == QLatin1String("two"), "replaced value not read back");
    return 0;
}
