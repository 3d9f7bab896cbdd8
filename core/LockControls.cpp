/*
 * Disables or enables every marked control, named action and named timer under the window,
 * according to locked. A marked control that holds other marked controls is skipped so its labels
 * keep their colour. Labels are enabled again straight after, and actions and timers whose names
 * are empty or start with "qt_" are left alone.
 */
#include "core/LockControls.h"
#include "core/ProportionalLayout.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {
bool holdsControls(const QWidget *w)
{
    // findChildren searches at any depth, so a marked control anywhere below w makes w count as a
    // container.
    const auto children = w->findChildren<QWidget *>();
    for (const QWidget *c : children)
        if (ProportionalLayout::isControl(c))
            return true;
    return false;
}

// Qt's own helper objects carry names beginning with "qt_".
bool isDesignName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

bool isLabel(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || w->inherits("Label3D");
}
} // namespace

void LockControls(QWidget *window, bool locked)
{
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!ProportionalLayout::isControl(w) || holdsControls(w))
            continue;
        w->setEnabled(!locked);
        if (isLabel(w))
            w->setEnabled(true);
    }
    const auto actions = window->findChildren<QAction *>();
    for (QAction *a : actions)
        if (isDesignName(a->objectName()))
            a->setEnabled(!locked);
    const auto timers = window->findChildren<QTimer *>();
    for (QTimer *t : timers) {
        // A timer without a design name keeps running. Unlocking starts every named timer,
        // whatever its state was before the lock.
        if (!isDesignName(t->objectName()))
            continue;
        if (locked)
            t->stop();
        else
            t->start();
    }
}
