#pragma once
#include "core/SongRow.h"
#include "library/SongInfoFill.h"
#include "library/local/SongListFile.h"

#include <QStringList>

class LibraryHost;
class QItemSelectionModel;
class SongListModel;

// The commands of the local song list ListView1: adding a folder or chosen files, the song list
// file, and editing the list. Each method is the command of the menu item of the same name.
class LocalSongLibrary
{
public:
    LocalSongLibrary(SongListModel &model, QItemSelectionModel &selection, LibraryHost &host,
                     SongInfoFill::Reader reader = {});

    void MNU_OPENJia();       // "添加文件夹(&P)"
    void MNU_OPEN();          // "添加文件..."
    void SaveTheMusicList();  // "保存本地文件列表(&B)", also "列表保存为..."
    void OpenMusicList();     // "打开歌曲列表(&K)"
    void DelfileReal();       // "物理删除此文件   Ctrl+Del"
    void mnudel();            // "删除选中记录   键Del"
    void mnuclear();          // "列表清除(&Q)"
    void selopsite();         // "反向选择(&P)"
    void SearchMusic();       // "在结果中搜索歌曲...(&S)"

    SongInfoFill &songInfo() { return m_fill; }

    // The seven filters of the open dialog, in their order.
    static QStringList songFilters();
    // The two wordings of the count label.
    static QString folderCountText(int n);
    static QString filesCountText(int n);

private:
    void appendRows(QVector<SongRow> rows);
    // Appends a row per path; gives the paths left out because they lead nowhere.
    QStringList addPaths(const QStringList &paths);
    void appendEntries(QVector<SongListFile::Entry> &&entries);
    void showFolderCount();
    // Tag saves killed midway left their temporaries beside the songs: the folders of the rows
    // from firstRow on lose them, each folder looked at once.
    void removeStaleBeside(int firstRow);

    SongListModel &m_model;
    QItemSelectionModel &m_selection;
    LibraryHost &m_host;
    SongInfoFill m_fill;
};
