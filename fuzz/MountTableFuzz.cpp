// The kernel's mount table: mount points are any bytes a user could name a folder with.
#include "FuzzSupport.h"
#include "platform/MountTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<MountEntry> entries = MountTable::parse(text);
    FuzzSupport::check(entries.size() <= text.count('\n') + 1, "more entries than lines");
    for (const MountEntry &e : entries) {
        FuzzSupport::check(e.major >= 0 && e.minor >= 0, "a negative device number");
        FuzzSupport::check(e.mountPoint.startsWith('/'), "a mount point that is no absolute path");
        FuzzSupport::check(e.mountPoint.size() == 1 || !e.mountPoint.endsWith('/'), "a mount point ending in /");
    }
    MountTable::decodeField(QByteArrayView(text));
    return 0;
}
