#pragma once
#include "library/FileStamp.h"
#include "songinfo/SongInfo.h"

#include <QHash>
#include <QString>
#include <functional>

class SongListModel;

// FillSongInfo: reads the song information of every row of the local list into its columns.
// A file whose stamp (FileStamp) is the same as when this pass last read it is not opened
// again; its texts come from what was read then.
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

    // Fresh holds the stamps of files a walk looked at moments ago (FolderScanner::takeStamps):
    // those rows take them instead of asking the file system once more.
    void FillSongInfo(SongListModel &model, Form form, const QHash<QString, FileStamp> &fresh = {});

    // The threads a pass of many rows reads the files on.
    static int threadCount();

    // Files opened by the last pass.
    int lastReads() const { return m_lastReads; }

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
