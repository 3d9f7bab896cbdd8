#pragma once
#include "core/OperationGuard.h"
#include "library/FolderNames.h"
#include "platform/PlayerRoot.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class CopyBackWindow;
class PlayerListHost;
class SongListModel;

// One copy back of the player's songs into a folder, as a series of steps: each song starts
// when the one before is written, and the end comes once every song copied is durable. It runs
// from the window's own event loop and has none of its own; from start to end it holds the
// operation guard, and a stop request (quitting) ends it before the next song, as its cancel
// button does.
class CopyBackSession : public QObject
{
    Q_OBJECT
public:
    CopyBackSession(const SongListModel &model, PlayerListHost &host, CopyBackWindow &window, const QString &folder);
    ~CopyBackSession() override;

    // Shows the window, locks the controls and starts the first song.
    void start();
    bool isRunning() const { return bool(m_hold); }

signals:
    // The window is unloaded, the controls are enabled and any failures have been told.
    void finished();

private:
    void advance();
    void step();
    void readAhead();
    void written(int row, const QString &name, QString error);
    void settled(int row, const QString &name, const QString &error);
    void end();

    const SongListModel &m_model;
    PlayerListHost &m_host;
    CopyBackWindow &m_window;
    QString m_folder;
    QString m_base; // the folder with its closing "/"
    std::unique_ptr<OperationGuard::Hold> m_hold;
    PlayerRoot m_disk; // songs are read only from the disk that was the player at the start
    FolderNames m_present;
    QMap<int, QString> m_failures; // by row, "name: reason"
    std::unique_ptr<CheckedFolder> m_source; // the folder the song being written is read through
    std::unique_ptr<CheckedFolder> m_ahead;  // the next song's, while it is read ahead
    int m_next = 0;
    int m_count = 0;
    bool m_gone = false;
    bool m_copying = false;
    bool m_ending = false;
    bool m_stepping = false;
    bool m_again = false;
};
