/*
 * Starts a copy back by asking for a target folder, then runs one CopyBackSession at a time.
 */
#include "library/player/PlayerCopyBack.h"
#include "core/OperationGuard.h"
#include "core/SongListModel.h"
#include "library/player/CopyBackSession.h"
#include "library/player/PlayerListHost.h"

PlayerCopyBack::PlayerCopyBack(const SongListModel &model, PlayerListHost &host, CopyBackWindow &window)
    : m_model(model), m_host(host), m_window(window)
{
}

PlayerCopyBack::~PlayerCopyBack() = default;

QString PlayerCopyBack::targetPath(const QString &folder, const QString &fileName)
{
    // Joins with one slash: "/m" or "/m/" with "a.mp3" gives "/m/a.mp3"; an empty name gives the
    // folder with its closing slash.
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

CopyBackSession *PlayerCopyBack::back()
{
    // A session under way is never replaced; a finished one is replaced on the next call.
    if (m_session && m_session->isRunning())
        return nullptr;
    QString folder;
    bool quitting = false;
    {
        // The folder dialog runs window events: no other operation starts meanwhile.
        const OperationGuard::Hold asking;
        folder = m_host.browseForFolder(QString(), QStringLiteral("  请选择您要将歌曲回传到的文件夹."));
        // Read while the hold is still held, so a quit asked for during the dialog keeps the run
        // from starting.
        quitting = OperationGuard::instance().stopRequested();
    }
    if (folder.isEmpty() || m_model.count() == 0 || quitting)
        return nullptr;
    m_session = std::make_unique<CopyBackSession>(m_model, m_host, m_window, folder);
    m_session->start();
    return m_session.get();
}
