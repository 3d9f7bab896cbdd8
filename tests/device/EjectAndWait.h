#pragma once
// Runs an ejection to its answer, letting events run meanwhile (as the window's loop would).
#include "device/DriveEjector.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

inline std::optional<DriveEjector::Result> runEjector(DriveEjector &ejector, const QString &root, int boundMs = 30000)
{
    std::optional<DriveEjector::Result> result;
    QEventLoop loop;
    QObject::connect(&ejector, &DriveEjector::finished, &loop, [&](const DriveEjector::Result &r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    ejector.start(root);
    if (!result)
        loop.exec();
    return result;
}

// EjectDrive's answer; false also when none came within the bound.
inline bool ejectAndWait(const QString &root, int boundMs = 30000)
{
    std::optional<bool> ejected;
    QEventLoop loop;
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    EjectDrive(root, nullptr, [&](bool e) {
        ejected = e;
        loop.quit();
    });
    if (!ejected)
        loop.exec();
    return ejected.value_or(false);
}
