#include "device/DeviceCommands.h"
#include "app/Form1.h"
#include "core/OperationGuard.h"
#include "core/Subclasser.h"
#include "device/FrmRemoveinfo.h"
#include "device/PlayerDiskControl.h"
#include "device/PlayerPanel.h"
#include "platform/DeviceWatcher.h"

#include <QAction>

namespace DeviceCommands {

PlayerDiskControl *playerDiskControl(Form1 &form)
{
    return form.findChild<PlayerDiskControl *>(QStringLiteral("PlayerDiskControl"));
}

void attach(Form1 &form)
{
    PlayerPanel::bindMain(&form);
    auto *control = new PlayerDiskControl(&form, &form);
    control->setObjectName(QStringLiteral("PlayerDiskControl"));
    control->reCalcClick = [&form] {
        if (QAction *reCalc = form.action(QStringLiteral("reCalc")))
            reCalc->trigger();
    };

    // The watcher runs from the start, so changes during the start-up chooser reach the hook.
    auto *watcher = new DeviceWatcher(&form);
    QObject::connect(watcher, &DeviceWatcher::deviceChanged, &form, [&form] {
        if (Subclasser *hook = form.subclasser())
            hook->deliver();
    });
    form.GetDriveNum = [&form, control] {
        // The hook exists from step 3 of start-up on; step 14 is the first place to reach it.
        if (Subclasser *hook = form.subclasser())
            QObject::connect(hook, &Subclasser::deviceChange, control, &PlayerDiskControl::iSubclass_WndProc,
                             Qt::UniqueConnection);
        control->GetDriveNum();
    };
    if (QAction *search = form.action(QStringLiteral("Search")))
        QObject::connect(search, &QAction::triggered, control, &PlayerDiskControl::Search);
    if (QAction *remove = form.action(QStringLiteral("RemoveUSB")))
        QObject::connect(remove, &QAction::triggered, &form, [&form] {
            // No disk is taken away while an operation may still use it.
            if (!OperationGuard::instance().mayStart())
                return;
            FrmRemoveinfo dialog(&form);
            dialog.exec();
        });
}

} // namespace DeviceCommands
