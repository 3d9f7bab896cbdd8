#pragma once
#include "songinfo/SongInfo.h"

#include <QHash>
#include <QString>
#include <functional>

struct stat;

class SongListModel;

// FillSongInfo: reads the song information of every row of the local list into its columns.
// A file that is the same file with the same size, modification and change times as when this
// pass last read it is not opened again; its texts come from what was read then. The change
// time catches taggers that rewrite a tag in place and put the old modification time back.
class SongInfoFill
{
public:
    // Which command runs the pass: only the song list file's pass writes the kind column, and
    // the player list's pass leaves the size texts of its scan alone.
    enum class Form { Folder, Files, ListFile, Player };
    // Reads one file; it is called from several threads at once.
    using Reader = std::function<SongInfo(const QString &path)>;

    // Without a reader the tag library reads the files.
    explicit SongInfoFill(Reader reader = {});

    void FillSongInfo(SongListModel &model, Form form);

    // The threads a pass of many rows reads the files on.
    static int threadCount();

    // Files opened by the last pass.
    int lastReads() const { return m_lastReads; }

    // What tells a file unchanged since it was read.
    struct FileStamp
    {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        static FileStamp of(const struct stat &st);
        bool operator==(const FileStamp &) const = default;
    };

private:
    struct Known
    {
        FileStamp stamp;
        SongInfo facts;
    };
    Reader m_reader;
    QHash<QString, Known> m_known;
    int m_lastReads = 0;
};
