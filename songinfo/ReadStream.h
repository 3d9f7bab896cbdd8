#pragma once
#include "HeaderRepair.h"
#include <QByteArray>
#include <taglib/tiostream.h>

// A read-only song file for TagLib that keeps the blocks it read: TagLib reads the tags and
// headers of a file in many small pieces at its start and end, each a seek and a read of the
// system's file through stdio; here most of them are served from memory.
class ReadStream : public TagLib::IOStream
{
public:
    // Which header repairs the reads get: those a save keeps in the copy it writes
    // (HeaderRepair::find), or those that read the file as other readers read it
    // (HeaderRepair::findForReading).
    enum Repairs { SaveRepairs, ReadingRepairs };

    // Opens without blocking (a pipe named like a song) and only a regular file.
    explicit ReadStream(const QByteArray &path, Repairs repairs = SaveRepairs);
    ~ReadStream() override;

    TagLib::FileName name() const override { return m_path.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_fd >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_position; }
    long length() override { return m_length; }
    void truncate(long) override {}

    // Reads up to size bytes at offset into a buffer of the caller's, past the cache: for long
    // walks, which would only push the tags out of it. The count read.
    long readAt(long long offset, char *into, long size);

    // What the file's headers needed to be read right; a copy of the file needs the same.
    const QList<HeaderRepair::Patch> &repairs() const { return m_repairs; }

private:
    static constexpr long BlockSize = 16384;
    static constexpr int Blocks = 4;
    const char *block(long index, long *size);
    long readFile(long long offset, char *into, long size);

    QByteArray m_path;
    int m_fd = -1;
    long m_length = 0;
    long m_position = 0;
    struct Cached
    {
        long index = -1;
        long size = 0;
        QByteArray bytes;
    } m_cache[Blocks];
    int m_next = 0; // the slot the next new block takes
    QList<HeaderRepair::Patch> m_repairs;
};
