#include "library/player/CopyBackSession.h"
#include "core/ListColumns.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "device/PlayerCheck.h"
#include "library/FailureReport.h"
#include "library/player/CopyBackWindow.h"
#include "library/player/PlayerCopyBack.h"
#include "library/player/PlayerListHost.h"
#include "platform/SafeFile.h"

#include <QTimer>
#include <utility>

using namespace ListColumns;

CopyBackSession::CopyBackSession(const SongListModel &model, PlayerListHost &host, CopyBackWindow &window,
                                 const QString &folder)
    : m_model(model), m_host(host), m_window(window), m_folder(folder),
      m_base(PlayerCopyBack::targetPath(folder, QString()))
{
}

CopyBackSession::~CopyBackSession() = default;

void CopyBackSession::start()
{
    SharedState &state = SharedState::instance();
    m_window.show();
    m_host.lockControls(true);
    state.CancelSync = false;
    m_hold = std::make_unique<OperationGuard::Hold>([] { SharedState::instance().CancelSync = true; });
    m_disk = PlayerCheck::identity();
    // What a copy back killed midway left here; never a file a write still holds.
    SafeFile::removeStaleIn(m_folder);
    m_count = m_model.count();
    advance();
}

// A copy that reports at once calls back into the step that started it; the steps then follow
// one another here instead of nesting.
void CopyBackSession::advance()
{
    if (m_stepping) {
        m_again = true;
        return;
    }
    m_stepping = true;
    do {
        m_again = false;
        step();
    } while (m_again);
    m_stepping = false;
}

void CopyBackSession::step()
{
    if (m_copying || m_ending)
        return;
    const SharedState &state = SharedState::instance();
    while (m_next < m_count && m_next < m_model.count() && !state.CancelSync && !m_gone) {
        const int row = m_next++;
        const QString name = m_model.cell(row, LDirAndFile);
        if (name.isEmpty() || m_present.contains(m_base, name))
            continue;
        m_window.setFileText(QStringLiteral("正在向指定文件夹回传歌曲文件 ") + name + QStringLiteral(" ..."));
        m_window.setCommandText(QStringLiteral("执行回传命令 ") + QString::number(row + 1) + QStringLiteral(" 之 ")
                                + QString::number(m_model.count()));
        const QString source = m_model.cell(row, LDirTemp);
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        m_source = std::make_unique<CheckedFolder>(m_disk.openFolder(source.left(slash + 1)));
        if (!m_source->isOpen()) {
            written(row, name, m_source->errorText());
            continue;
        }
        m_copying = true;
        m_window.startCopy(
            m_source->reach(source.mid(slash + 1)), PlayerCopyBack::targetPath(m_folder, name),
            [this, row, name](const QString &error) { written(row, name, error); },
            [this, row, name](const QString &error) { settled(row, name, error); });
        if (m_copying)
            readAhead();
        return;
    }
    m_ending = true;
    m_window.settleAll([this] { end(); });
}

// The next song that will be copied is read meanwhile, through its folder checked as every
// read of the player is (its copy checks it again when it starts).
void CopyBackSession::readAhead()
{
    m_ahead.reset();
    for (int row = m_next; row < m_count && row < m_model.count(); ++row) {
        const QString name = m_model.cell(row, LDirAndFile);
        if (name.isEmpty() || m_present.contains(m_base, name))
            continue;
        const QString source = m_model.cell(row, LDirTemp);
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        m_ahead = std::make_unique<CheckedFolder>(m_disk.openFolder(source.left(slash + 1)));
        if (m_ahead->isOpen())
            m_window.readAhead(m_ahead->reach(source.mid(slash + 1)));
        return;
    }
}

void CopyBackSession::written(int row, const QString &name, QString error)
{
    const bool opened = m_source && m_source->isOpen();
    const bool gone = (m_source && m_source->playerGone()) || (opened && !error.isEmpty() && !m_disk.isMounted());
    m_source.reset();
    m_copying = false;
    // A song that could not be read from a player pulled out meanwhile: the rest cannot be.
    if (gone) {
        error = PlayerRoot::GoneText;
        m_gone = true;
    }
    if (error.isEmpty())
        m_present.add(m_base, name); // a later song of that name is skipped
    else
        m_failures.insert(row, name + QStringLiteral(": ") + error);
    if (!opened)
        return; // the step that found the folder closed goes on by itself
    // A copy that reported from the event loop: the next song starts from a timer, so the
    // window's own timers and input get their turn between songs however fast the disk is.
    if (m_stepping)
        advance();
    else
        QTimer::singleShot(0, this, &CopyBackSession::advance);
}

void CopyBackSession::settled(int row, const QString &name, const QString &error)
{
    if (!error.isEmpty())
        m_failures.insert(row, name + QStringLiteral(": ") + error);
}

void CopyBackSession::end()
{
    SharedState::instance().CancelSync = false;
    m_host.lockControls(false);
    m_window.unload();
    // A program that is closing shows no more windows.
    const QStringList failures = m_failures.values();
    if (!failures.isEmpty() && !OperationGuard::instance().stopRequested())
        showFailureReport(m_host.dialogs(), m_host.dialogParent(), QStringLiteral("回传失败"),
                          QStringLiteral("以下歌曲未能回传到硬盘:\n"), failures);
    m_hold.reset();
    emit finished();
}
