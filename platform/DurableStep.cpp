/*
 * Picks the durable-write step from the f_type that a swappable probe reports; only the fuse magic
 * gives SyncEachFile, so a failing fstatfs (0) gives SyncDisk.
 */
#include "platform/DurableStep.h"

#include <atomic>
#include <sys/vfs.h>

namespace {
long fstatfsType(int fd)
{
    struct statfs st {};
    return ::fstatfs(fd, &st) == 0 ? long(st.f_type) : 0;
}

std::atomic<DurableStep::TypeProbe> &probe()
{
    static std::atomic<DurableStep::TypeProbe> p{&fstatfsType};
    return p;
}
} // namespace

DurableStep::Kind DurableStep::of(int fd)
{
    return probe().load()(fd) == FuseMagic ? SyncEachFile : SyncDisk;
}

void DurableStep::setTypeProbe(TypeProbe p)
{
    probe().store(p ? p : &fstatfsType);
}
