#include "device/PlayerControls.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QSortFilterProxyModel>

static QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

PlayerControls PlayerControls::main() { return PlayerControls(mainWindow()); }
void PlayerControls::bindMain(QWidget *window) { mainWindow() = window; }

QObject *PlayerControls::control(const char *name) const
{
    if (!m_window)
        return nullptr;
    const QString objectName = QString::fromLatin1(name);
    if (QWidget *w = m_window->findChild<QWidget *>(objectName))
        return w;
    return m_window->findChild<QAction *>(objectName);
}

void PlayerControls::setText(const char *name, const QString &text) const
{
    if (QObject *o = control(name)) {
        if (!o->setProperty("text", text))
            o->setProperty("Caption", text);
    }
}

QString PlayerControls::text(const char *name) const
{
    QObject *o = control(name);
    if (!o)
        return QString();
    const QVariant text = o->property("text");
    return text.isValid() ? text.toString() : o->property("Caption").toString();
}

ProgressBar *PlayerControls::bar(const char *name) const
{
    return qobject_cast<ProgressBar *>(control(name));
}
