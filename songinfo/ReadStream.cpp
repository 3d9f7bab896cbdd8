/*
 * Serves TagLib's reads of a song file from a POSIX descriptor through four cached blocks of 16
 * KiB, replaced in turn, with the header repairs overlaid on every byte returned. Reads longer
 * than two blocks go straight to the file. Every write call does nothing, and seek only moves the
 * position.
 */
#include "ReadStream.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadStream::ReadStream(const QByteArray &path, Repairs repairs) : m_path(path)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; fstat then rejects
    // anything that is not a regular file.
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0) {
        m_length = long(st.st_size);
        // Repairs are found after the length is set, through this stream; m_repairs is still empty
        // during those reads, so HeaderRepair sees the raw bytes.
        m_repairs = repairs == ReadingRepairs ? HeaderRepair::findForReading(this) : HeaderRepair::find(this);
    }
}

ReadStream::~ReadStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const char *ReadStream::block(long index, long *size)
{
    for (Cached &c : m_cache)
        if (c.index == index) {
            *size = c.size;
            return c.bytes.constData();
        }
    // A missing block takes the next slot in turn, so the oldest block leaves; a block at the end
    // of the file may be short, and a failed read caches size 0.
    Cached &c = m_cache[m_next];
    m_next = (m_next + 1) % Blocks;
    c.bytes.resize(BlockSize);
    c.index = index;
    c.size = *size = readFile(index * BlockSize, c.bytes.data(), BlockSize);
    return c.bytes.constData();
}

long ReadStream::readFile(long long offset, char *into, long size)
{
    long got = 0;
    while (got < size) {
        // Loops over short reads and retries on EINTR; the end of the file or an error stops the
        // loop, and the count read so far is returned.
        const ssize_t n = ::pread(m_fd, into + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += long(n);
    }
    return got;
}

long ReadStream::readAt(long long offset, char *into, long size)
{
    const long got = m_fd >= 0 ? readFile(offset, into, size) : 0;
    // Repairs are laid over the bytes by their file offsets.
    HeaderRepair::overlay(m_repairs, offset, into, got);
    return got;
}

TagLib::ByteVector ReadStream::readBlock(unsigned long length)
{
    if (m_fd < 0 || m_position >= m_length || length == 0)
        return TagLib::ByteVector();
    // Clamped to the bytes left before the end.
    const long wanted = long(qMin<unsigned long>(length, ulong(m_length - m_position)));
    TagLib::ByteVector out(uint(wanted), '\0');
    if (wanted > BlockSize * 2) { // a long read would only push the tags out of the cache
        const long got = readAt(m_position, out.data(), wanted);
        out.resize(uint(got));
        m_position += got;
        return out;
    }
    long got = 0;
    while (got < wanted) {
        const long at = m_position + got;
        // A read crossing a block edge takes from each block in turn: at 16380 for 10 bytes, 4
        // come from block 0 and 6 from block 1.
        const long index = at / BlockSize, offset = at % BlockSize;
        long size = 0;
        const char *data = block(index, &size);
        const long take = qMin(wanted - got, size - offset);
        // A short block at the end of the file leaves nothing to take, which ends the read.
        if (take <= 0)
            break;
        std::memcpy(out.data() + got, data + offset, size_t(take));
        got += take;
    }
    out.resize(uint(got));
    HeaderRepair::overlay(m_repairs, m_position, out.data(), got);
    m_position += got;
    return out;
}

void ReadStream::seek(long offset, Position p)
{
    const long base = p == Beginning ? 0 : p == Current ? m_position : m_length;
    // A position before the start becomes 0; one past the end stays, and readBlock then returns
    // nothing.
    m_position = qMax(0L, base + offset);
}
