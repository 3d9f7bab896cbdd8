#include "device/DriveEjector.h"
#include "core/DialogProvider.h"
#include "platform/BlockDevice.h"
#include "platform/DriveList.h"
#include "platform/UDisksClient.h"

#include <QThread>

static QString problemText(const UDisksClient::Result &r)
{
    QString text = r.outcome == UDisksClient::Outcome::NotFound
                       ? QStringLiteral("无法移除设备:系统的磁盘服务(udisks2)不认识这个磁盘。")
                       : QStringLiteral("无法移除设备:系统的磁盘服务(udisks2)没有应答。");
    if (!r.message.isEmpty())
        text += QLatin1Char('\n') + r.message;
    return text;
}

DriveEjector::DriveEjector() : wait([](int ms) { QThread::msleep(ms); }) {}

DriveEjector::Result DriveEjector::eject(const QString &root)
{
    Result result;
    const auto drive = DriveList::find(root);
    if (!drive || drive->driveText.isEmpty())
        return result;
    UDisksClient client;
    const UDisksClient::Result found = client.find(drive->mount.mountPoint, BlockDevice::deviceNumberOf(drive->mount));
    if (found.outcome != UDisksClient::Outcome::Done) {
        result.problem = problemText(found);
        return result;
    }
    for (int attempt = 1; attempt <= MaxTries; ++attempt) {
        result.tries = attempt;
        const UDisksClient::Result r = client.takeAway();
        switch (r.outcome) {
        case UDisksClient::Outcome::Done:
            result.ejected = true;
            result.refused = false;
            result.refusal.clear();
            return result;
        case UDisksClient::Outcome::Busy:
            result.refused = true;
            result.refusal = r.message;
            if (attempt < MaxTries)
                wait(RetryDelayMs);
            break;
        case UDisksClient::Outcome::Refused:
            // Not a busy device: asking again (and again for a password) would not help.
            result.refused = true;
            result.refusal = r.message;
            return result;
        default:
            result.problem = problemText(r);
            return result;
        }
    }
    return result;
}

bool EjectDrive(const QString &root, QWidget *parent)
{
    const DriveEjector::Result result = DriveEjector().eject(root);
    const QString text = result.refused ? result.refusal : result.problem;
    if (!result.ejected && !text.isEmpty())
        DialogProvider::current().message(parent, QMessageBox::Warning, QStringLiteral("卸载Mp3播放器磁盘"), text);
    return result.ejected;
}
