#include "core/Subclasser.h"

#include <QMetaObject>

Subclasser::Subclasser(QObject *parent) : QObject(parent) {}

void Subclasser::Terminate()
{
    m_active = false;
    disconnect();
}

void Subclasser::deliver()
{
    if (!m_active)
        return;
    // The notice reaches the handler after whatever the window is doing now has finished.
    QMetaObject::invokeMethod(this, [this] {
        if (m_active)
            emit deviceChange();
    }, Qt::QueuedConnection);
}
