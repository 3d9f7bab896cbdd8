/*
 * Ejects the removable disk mounted at a root through udisks2, asynchronously. start finds the
 * drive and has a UDisksClient locate its device; attempt then asks the client to take the disk
 * away. A busy refusal is retried after RetryDelayMs, up to MaxTries attempts, and any other
 * answer ends the run. end emits finished with the Result, which failureText turns into the
 * message shown. EjectDrive runs one ejector: it deletes the ejector after the answer, warns when
 * the disk stayed and there is text, then calls done.
 */
#include "device/DriveEjector.h"
#include "core/DialogProvider.h"
#include "platform/BlockDevice.h"
#include "platform/DriveList.h"
#include "platform/UDisksClient.h"

#include <QWidget>

namespace {

QString problemText(const UDisksClient::Result &r)
{
    // NotFound gets its own wording and any other failure a second one; the client's message
    // follows on a new line.
    QString text = r.outcome == UDisksClient::Outcome::NotFound
                       ? QStringLiteral("无法移除设备:系统的磁盘服务(udisks2)不认识这个磁盘。")
                       : QStringLiteral("无法移除设备:系统的磁盘服务(udisks2)没有应答。");
    if (!r.message.isEmpty())
        text += QLatin1Char('\n') + r.message;
    return text;
}

// What a refusal means, for those a user meets most; empty for the others.
QString explanation(const DriveEjector::Result &r)
{
    if (r.busy)
        return QStringLiteral("设备正忙:仍有程序在使用这个磁盘上的文件,请关闭这些程序后再试。");
    const QString &name = r.refusalName;
    // Refusals are recognised by their D-Bus error name or, failing that, by case-insensitive
    // words in the message.
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized"))
        || name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
        || r.refusal.contains(QLatin1String("not authorized"), Qt::CaseInsensitive))
        return QStringLiteral("没有权限:系统不允许当前用户移除这个设备。");
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.NotSupported")
        || r.refusal.contains(QLatin1String("not removable"), Qt::CaseInsensitive)
        || r.refusal.contains(QLatin1String("not ejectable"), Qt::CaseInsensitive)
        || r.refusal.contains(QLatin1String("cannot be ejected"), Qt::CaseInsensitive))
        return QStringLiteral("这个设备不可移除:系统不能将它弹出或断电。");
    return QString();
}

} // namespace

DriveEjector::DriveEjector(QObject *parent) : QObject(parent)
{
    // Single-shot: each busy refusal arms the next try explicitly.
    m_retry.setSingleShot(true);
    m_retry.setTimerType(Qt::PreciseTimer);
    m_retry.setInterval(RetryDelayMs);
    connect(&m_retry, &QTimer::timeout, this, &DriveEjector::attempt);
}

DriveEjector::~DriveEjector() = default;

void DriveEjector::start(const QString &root)
{
    // A second start during a run is ignored; the first run's finished signal answers it.
    if (m_running)
        return;
    m_running = true;
    // The previous result is cleared, so a reused ejector reports only this run.
    m_result = Result();
    const auto drive = DriveList::find(root);
    if (!drive || drive->driveText.isEmpty()) {
        // Nothing mounted there: nothing to take away, told from the event loop as any answer.
        QMetaObject::invokeMethod(this, &DriveEjector::end, Qt::QueuedConnection);
        return;
    }
    // The client is kept as a member because its callbacks run after start returns.
    m_client = std::make_unique<UDisksClient>();
    m_client->find(drive->mount.mountPoint, BlockDevice::deviceNumberOf(drive->mount),
                   [this](const UDisksClient::Result &found) {
                       if (found.outcome != UDisksClient::Outcome::Done) {
                           m_result.problem = problemText(found);
                           end();
                           return;
                       }
                       attempt();
                   });
}

void DriveEjector::attempt()
{
    m_result.tries += 1;
    emit attempted(m_result.tries);
    // The callback uses m_client and m_result, so the ejector must outlive the client's answer;
    // EjectDrive deletes it only after finished.
    m_client->takeAway([this](const UDisksClient::Result &r) {
        switch (r.outcome) {
        case UDisksClient::Outcome::Done:
            m_result.ejected = true;
            // A success after busy refusals clears the refusal, so failureText shows no stale
            // reason.
            m_result.refused = m_result.busy = false;
            m_result.refusal.clear();
            m_result.refusalName.clear();
            end();
            return;
        case UDisksClient::Outcome::Busy:
        case UDisksClient::Outcome::Refused:
            m_result.refused = true;
            m_result.busy = r.outcome == UDisksClient::Outcome::Busy;
            m_result.refusal = r.message;
            m_result.refusalName = r.errorName;
            // Another refusal than a busy device: asking again (and again for a password) would
            // not help.
            if (m_result.busy && m_result.tries < MaxTries)
                m_retry.start();
            else
                end();
            return;
        default:
            // Any outcome other than done, busy or refused is a problem: refused stays false, so
            // failureText shows this text.
            m_result.problem = problemText(r);
            end();
            return;
        }
    });
}

void DriveEjector::end()
{
    m_running = false;
    emit finished(m_result);
}

QString DriveEjector::failureText(const Result &result)
{
    // Unless refused, the text is the problem, which is empty after an ejection or when nothing
    // was mounted at the root.
    if (!result.refused)
        return result.problem;
    QString text = QStringLiteral("解锁和移除失败,请处理后再试。");
    const QString why = explanation(result);
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    if (!result.refusal.isEmpty())
        text += QLatin1Char('\n') + result.refusal;
    return text;
}

void EjectDrive(const QString &root, QWidget *parent, std::function<void(bool ejected)> done)
{
    auto *ejector = new DriveEjector(parent);
    QObject::connect(ejector, &DriveEjector::finished, ejector,
                     [ejector, parent, done = std::move(done)](const DriveEjector::Result &result) {
                         // deleteLater, because finished is being emitted by this ejector while it
                         // runs.
                         ejector->deleteLater();
                         const QString text = DriveEjector::failureText(result);
                         // A run with no problem and no refusal leaves the text empty and shows no
                         // dialog.
                         if (!result.ejected && !text.isEmpty())
                             DialogProvider::current().message(parent, QMessageBox::Warning,
                                                               QStringLiteral("卸载Mp3播放器磁盘"), text);
                         if (done)
                             done(result.ejected);
                     });
    ejector->start(root);
}
