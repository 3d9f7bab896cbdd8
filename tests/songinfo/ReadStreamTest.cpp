/*
 * Checks that ReadStream gives a file's exact bytes and positions for every kind of seek and read,
 * including reads across the end. It also checks that a FIFO named like a song is refused quickly,
 * both by the stream and by TagLibrary::readInfo.
 */
#include "SongFixtures.h"
#include "common/TimeBounds.h"
#include "songinfo/ReadStream.h"
#include "songinfo/TagLibrary.h"
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Copies a TagLib ByteVector into a QByteArray so that reads can be compared with slices of the
// written content.
QByteArray bytesOf(const TagLib::ByteVector &v) { return QByteArray(v.data(), v.size()); }

} // namespace

TEST(ReadStream, EveryReadGivesTheFilesBytes)
{
    QTemporaryDir dir;
    // The non-ASCII name makes the path go through QFile::encodeName before it reaches the stream.
    const QString path = dir.filePath("歌.mp3");
    QByteArray content(100000, '\0');
    // A fixed seed gives the same pseudo-random bytes on every run, and bytes that vary mean a
    // read from the wrong offset cannot match by chance.
    quint32 seed = 7;
    for (char &c : content)
        c = char((seed = seed * 1103515245u + 12345u) >> 23);
    writeBytes(path, content);

    ReadStream stream(QFile::encodeName(path));
    ASSERT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.length(), content.size());
    // Reads across block edges, long reads, reads past the end, and every way of seeking.
    const struct { long offset; TagLib::IOStream::Position from; unsigned long length; } reads[] = {
        {0, TagLib::IOStream::Beginning, 10},     {16380, TagLib::IOStream::Beginning, 10},
        {-128, TagLib::IOStream::End, 128},       {-10, TagLib::IOStream::End, 100},
        {5, TagLib::IOStream::Current, 1},        {1000, TagLib::IOStream::Beginning, 70000},
        {-3000, TagLib::IOStream::Current, 40000}, {99999, TagLib::IOStream::Beginning, 5},
        {200000, TagLib::IOStream::Beginning, 5}, {0, TagLib::IOStream::Beginning, 100000},
    };
    // The position the stream should report, worked out independently of the stream.
    long expected = 0;
    for (const auto &r : reads) {
        // Beginning counts from 0, Current from the position after the previous read, End from the
        // file size. For example, after 70000 bytes are read from 1000 the position is 71000, so
        // {-3000, Current} gives 68000, and a 40000-byte read there returns only the 32000 bytes
        // left.
        const long base = r.from == TagLib::IOStream::Beginning ? 0 : r.from == TagLib::IOStream::Current ? expected : content.size();
        expected = base + r.offset;
        stream.seek(r.offset, r.from);
        ASSERT_EQ(stream.tell(), expected);
        const QByteArray got = bytesOf(stream.readBlock(r.length));
        // QByteArray::mid clips at the end of the content, so reads that reach past the end expect
        // a short block. The seek to 200000 expects an empty block, while tell must still report
        // 200000.
        EXPECT_EQ(got, content.mid(expected, long(r.length))) << expected << "+" << r.length;
        // Advances by the bytes actually returned, not by the length asked for.
        expected += got.size();
        EXPECT_EQ(stream.tell(), expected);
    }
}

TEST(ReadStream, PipeNamedLikeASongIsNotOpened)
{
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath("管道.mp3"));
    // A blocking open of a FIFO waits for a writer, so the time bound catches any reader that
    // tries one.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ReadStream(pipe).isOpen());
    EXPECT_EQ(TagLibrary::readInfo(QFile::decodeName(pipe)).sampleRate, 0);
    EXPECT_LT(timer.elapsed(), scaledMs(2000));
}
