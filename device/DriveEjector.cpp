#include "device/DriveEjector.h"
#include "app/DialogProvider.h"
#include "platform/BlockDevice.h"
#include "platform/DriveList.h"
#include "platform/UDisksClient.h"

#include <QThread>

DriveEjector::DriveEjector() : wait([](int ms) { QThread::msleep(ms); }) {}

DriveEjector::Result DriveEjector::eject(const QString &root)
{
    Result result;
    const auto drive = DriveList::find(root);
    if (!drive || drive->driveText.isEmpty())
        return result;
    UDisksClient client;
    if (client.find(drive->driveText, BlockDevice::deviceNumberOf(drive->mount)).outcome != UDisksClient::Outcome::Done)
        return result;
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
            return result;
        }
    }
    return result;
}

bool EjectDrive(const QString &root, QWidget *parent)
{
    const DriveEjector::Result result = DriveEjector().eject(root);
    if (!result.ejected && result.refused)
        DialogProvider::current().message(parent, QMessageBox::Warning, QStringLiteral("卸载Mp3播放器磁盘"),
                                          result.refusal);
    return result.ejected;
}
