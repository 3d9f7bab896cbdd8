#include "core/SetTopmost.h"

#include <QWidget>

void SetTopmost(QWidget *window)
{
    if (window->windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    const bool shown = window->isVisible();
    const QRect place = window->geometry();
    // Changing the flags hides the window; it comes back where it was.
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    window->setGeometry(place);
    if (shown)
        window->show();
}
