#include "device/DeviceCommands.h"
#include "core/MainWindow.h"
#include "core/OperationGuard.h"
#include "core/Subclasser.h"
#include "device/FrmRemoveinfo.h"
#include "device/PlayerDiskService.h"
#include "platform/DeviceWatcher.h"

#include <QAction>

namespace DeviceCommands {

PlayerDiskService *playerDiskService(MainWindow &form)
{
    return form.widget()->findChild<PlayerDiskService *>(QStringLiteral("PlayerDiskService"));
}

void attach(MainWindow &form)
{
    QWidget *window = form.widget();
    auto *control = new PlayerDiskService(window, window);
    control->setObjectName(QStringLiteral("PlayerDiskService"));

    // The watcher runs from the start, so changes during the start-up chooser reach the hook.
    auto *watcher = new DeviceWatcher(window);
    QObject::connect(watcher, &DeviceWatcher::deviceChanged, window, [&form] {
        if (Subclasser *hook = form.subclasser())
            hook->deliver();
    });
    form.setDriveSearch([&form, control] {
        // Start-up makes the device-change hook before it shows the window; the search, run
        // after that, is the first place that can reach it.
        if (Subclasser *hook = form.subclasser())
            QObject::connect(hook, &Subclasser::deviceChange, control, &PlayerDiskService::iSubclass_WndProc,
                             Qt::UniqueConnection);
        control->GetDriveNum();
    });
    if (QAction *search = form.action(QStringLiteral("Search")))
        QObject::connect(search, &QAction::triggered, control, &PlayerDiskService::Search);
    if (QAction *remove = form.action(QStringLiteral("RemoveUSB")))
        QObject::connect(remove, &QAction::triggered, window, [window] {
            // No disk is taken away while an operation may still use it.
            if (!OperationGuard::instance().mayStart())
                return;
            // Held while it is open: a device change waits for it to close.
            OperationGuard::Hold hold;
            FrmRemoveinfo dialog(window);
            dialog.exec();
        });
}

} // namespace DeviceCommands
