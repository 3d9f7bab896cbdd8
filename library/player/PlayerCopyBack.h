#pragma once
#include <QString>
#include <memory>

class CopyBackSession;
class CopyBackWindow;
class PlayerListHost;
class SongListModel;

// "将全部歌曲同步回硬盘...": copies every song of the player list into a folder the user chooses,
// skipping the names that folder already holds (ignoring case, as the player's disks do).
class PlayerCopyBack
{
public:
    PlayerCopyBack(const SongListModel &model, PlayerListHost &host, CopyBackWindow &window);
    ~PlayerCopyBack();

    // Asks for the folder and starts the copy back there; it goes on from the window's event
    // loop. The session started, nullptr when there was no folder or no song.
    CopyBackSession *back();

    // Where a song of that file name lands in the folder.
    static QString targetPath(const QString &folder, const QString &fileName);

private:
    const SongListModel &m_model;
    PlayerListHost &m_host;
    CopyBackWindow &m_window;
    std::unique_ptr<CopyBackSession> m_session; // the last one, kept until the next
};
