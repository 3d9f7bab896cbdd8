#include "songinfo/InputGate.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// Keys, buttons, the wheel, touch, menus and drops: what the user does, not what is shown.
bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
} // namespace

InputGate::InputGate(const QList<QWidget *> &open)
{
    for (QWidget *w : open)
        m_open << w;
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate()
{
    QCoreApplication::instance()->removeEventFilter(this);
}


bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    // A window's own events are handed on to its widgets, which are judged there.
    if (!watched->isWidgetType() || !isUserInput(event))
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    for (const QPointer<QWidget> &open : m_open)
        if (open && (open == widget || open->isAncestorOf(widget)))
            return false;
    return true;
}
