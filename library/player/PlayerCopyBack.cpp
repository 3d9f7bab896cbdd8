#include "library/player/PlayerCopyBack.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "device/PlayerCheck.h"
#include "library/player/CopyBackWindow.h"
#include "library/FailureReport.h"
#include "library/FolderNames.h"
#include "library/player/PlayerListHost.h"

#include <QFileInfo>

PlayerCopyBack::PlayerCopyBack(const SongListModel &model, PlayerListHost &host, CopyBackWindow &window)
    : m_model(model), m_host(host), m_window(window)
{
}

QString PlayerCopyBack::targetPath(const QString &folder, const QString &fileName)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

void PlayerCopyBack::back()
{
    using namespace ListColumns;
    const QString folder = m_host.browseForFolder(QString(), QStringLiteral("  请选择您要将歌曲回传到的文件夹."));
    if (folder.isEmpty() || m_model.count() == 0)
        return;
    SharedState &state = SharedState::instance();
    m_window.show();
    m_host.lockControls(true);
    state.CancelSync = false;
    // The folder is listed once; each song copied adds its own name.
    const QString base = targetPath(folder, QString());
    FolderNames present;
    QStringList failures;
    // Songs are read only from the disk that was the player at the start.
    const PlayerRoot disk = PlayerCheck::identity();
    const int n = m_model.count();
    for (int i = 0; i < n && !state.CancelSync; ++i) {
        const QString name = m_model.cell(i, LDirAndFile);
        if (name.isEmpty() || present.contains(base, name))
            continue;
        m_window.setFileText(QStringLiteral("正在向指定文件夹回传歌曲文件 ") + name + QStringLiteral(" ..."));
        m_window.setCommandText(QStringLiteral("执行回传命令 ") + QString::number(i + 1) + QStringLiteral(" 之 ")
                                + QString::number(m_model.count()));
        const QString target = targetPath(folder, name);
        const QString source = m_model.cell(i, LDirTemp);
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        const CheckedFolder from = disk.openFolder(source.left(slash + 1));
        QString error = from.isOpen() ? m_window.copy(from.reach(source.mid(slash + 1)), target) : from.errorText();
        // A song that could not be read from a player pulled out meanwhile: the rest cannot be.
        const bool gone = from.playerGone() || (!error.isEmpty() && !disk.isMounted());
        if (gone)
            error = PlayerRoot::GoneText;
        if (!error.isEmpty())
            failures << name + QStringLiteral(": ") + error;
        if (gone)
            break;
        if (QFileInfo(target).isFile())
            present.add(base, name);
    }
    state.CancelSync = false;
    m_host.lockControls(false);
    m_window.unload();
    // A program that is closing shows no more windows.
    if (!failures.isEmpty() && !OperationGuard::instance().stopRequested())
        showFailureReport(m_host.dialogs(), m_host.dialogParent(), QStringLiteral("回传失败"),
                          QStringLiteral("以下歌曲未能回传到硬盘:\n"), failures);
}
