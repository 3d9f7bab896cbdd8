/*
 * Looks up controls of the main window by object name and reads or writes their text, progress
 * bars and song lists. A process-wide guarded pointer holds the window passed to bindMain, and
 * main() wraps it in a panel. Before binding, or once the window is destroyed, the pointer is
 * null, so every accessor finds no control and returns null or empty. Each lookup tries widgets
 * first, then actions of that name.
 */
#include "device/PlayerPanel.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QSortFilterProxyModel>

static QPointer<QWidget> &mainWindow()
{
    // A QPointer nulls itself when the window is deleted, so a stale window is never searched.
    static QPointer<QWidget> window;
    return window;
}

PlayerPanel PlayerPanel::main() { return PlayerPanel(mainWindow()); }
void PlayerPanel::bindMain(QWidget *window) { mainWindow() = window; }

QObject *PlayerPanel::control(const char *name) const
{
    if (!m_window)
        return nullptr;
    const QString objectName = QString::fromLatin1(name);
    // A widget takes precedence over an action with the same object name.
    if (QWidget *w = m_window->findChild<QWidget *>(objectName))
        return w;
    return m_window->findChild<QAction *>(objectName);
}

void PlayerPanel::setText(const char *name, const QString &text) const
{
    if (QObject *o = control(name)) {
        // setProperty returns false when the object declares no "text" property, so the text goes
        // to "Caption" instead.
        if (!o->setProperty("text", text))
            o->setProperty("Caption", text);
    }
}

QString PlayerPanel::text(const char *name) const
{
    QObject *o = control(name);
    if (!o)
        return QString();
    const QVariant text = o->property("text");
    // An undeclared "text" gives an invalid QVariant, which sends the read to "Caption".
    return text.isValid() ? text.toString() : o->property("Caption").toString();
}

ProgressBar *PlayerPanel::bar(const char *name) const
{
    return qobject_cast<ProgressBar *>(control(name));
}

SongListModel *PlayerPanel::list(const char *name) const
{
    auto *view = qobject_cast<QAbstractItemView *>(control(name));
    if (!view)
        return nullptr;
    QAbstractItemModel *model = view->model();
    // Proxies are unwrapped down to the first non-proxy model, e.g. a sort-filter proxy over a
    // SongListModel yields that SongListModel.
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<SongListModel *>(model);
}
