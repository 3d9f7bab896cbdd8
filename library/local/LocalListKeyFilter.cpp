/*
 * Turns the Delete key on the local list into one of two callbacks, chosen by the modifiers held.
 */
#include "library/local/LocalListKeyFilter.h"

#include <QKeyEvent>

LocalListKeyFilter::LocalListKeyFilter(std::function<void()> deleteFile, std::function<void()> removeRow,
                                       QObject *parent)
    : QObject(parent), m_deleteFile(std::move(deleteFile)), m_removeRow(std::move(removeRow))
{
}

bool LocalListKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Other keys return false and reach the view unchanged.
    if (key->key() != Qt::Key_Delete)
        return false;
    // Only Shift, Ctrl and Alt count, so Ctrl+Shift+Delete removes the row.
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (held == Qt::ControlModifier)
        m_deleteFile();
    else
        m_removeRow();
    // Every Delete press is consumed here.
    return true;
}
