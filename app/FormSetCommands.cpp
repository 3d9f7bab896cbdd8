#include "app/FormSetCommands.h"
#include "app/Form1.h"
#include "app/FormSet.h"
#include "core/OperationGuard.h"

#include <QAction>
#include <QTabBar>

namespace FormSetCommands {

void showSettings(Form1 &form, int tab)
{
    // A running transfer reads the destination settings for every song.
    if (!OperationGuard::instance().mayStart())
        return;
    // Its loop lets events run: no chooser or other command changes the player under it.
    OperationGuard::Hold hold;
    FormSet dialog(&form);
    if (tab != 0)
        dialog.TabStrip1()->setCurrentIndex(tab);
    dialog.exec();
}

void attach(Form1 &form)
{
    QObject::connect(form.action(QStringLiteral("MNU_SET")), &QAction::triggered, &form,
                     [&form] { showSettings(form, 0); });
    QObject::connect(form.action(QStringLiteral("setTrans")), &QAction::triggered, &form,
                     [&form] { showSettings(form, 1); });
}

} // namespace FormSetCommands
