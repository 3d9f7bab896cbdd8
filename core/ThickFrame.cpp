/*
 * Adds or removes a resize border on a widget and lets the user drag its edges. SetThickFrame
 * saves a QFrame's old style and line width in dynamic properties, or gives other widgets BorderPx
 * margins. It then creates a ThickFrame child that filters the widget's mouse events; turning the
 * border off deletes that child and restores the style, width or zero margins. The filter shows a
 * resize cursor while the mouse hovers within BorderPx of an edge. A left press in that band saves
 * the edges, global position and geometry, each move resizes from that saved state, and release
 * ends the drag.
 */
#include "core/ThickFrame.h"

#include <QFrame>
#include <QMouseEvent>
#include <QWidget>

namespace {
const char FrameProperty[] = "qmThickFrame";
const char OldStyle[] = "qmThickFrameOldStyle";
const char OldWidth[] = "qmThickFrameOldWidth";
} // namespace

void SetThickFrame(QWidget *control, bool on)
{
    auto *frame = qobject_cast<QFrame *>(control);
    auto *handler = control->findChild<ThickFrame *>(QString(), Qt::FindDirectChildrenOnly);
    // The presence of a direct ThickFrame child is the state, so a repeated on or off call does
    // nothing.
    if (on == (handler != nullptr))
        return;
    if (on) {
        if (frame) {
            control->setProperty(OldStyle, frame->frameStyle());
            control->setProperty(OldWidth, frame->lineWidth());
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            frame->setLineWidth(ThickFrame::BorderPx);
        } else {
            control->setContentsMargins(ThickFrame::BorderPx, ThickFrame::BorderPx, ThickFrame::BorderPx,
                                        ThickFrame::BorderPx);
        }
        // Parented to the control, so the handler is destroyed with it.
        new ThickFrame(control);
    } else {
        delete handler;
        if (frame) {
            frame->setFrameStyle(control->property(OldStyle).toInt());
            frame->setLineWidth(control->property(OldWidth).toInt());
        } else {
            control->setContentsMargins(0, 0, 0, 0);
        }
        control->unsetCursor();
    }
    // hasThickFrame reads this property instead of looking for the handler.
    control->setProperty(FrameProperty, on);
}

bool hasThickFrame(const QWidget *control)
{
    return control->property(FrameProperty).toBool();
}

ThickFrame::ThickFrame(QWidget *control) : QObject(control), m_control(control)
{
    // Mouse tracking delivers moves with no button held, which the hover cursor needs.
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

Qt::Edges ThickFrame::edgesAt(const QPoint &pos) const
{
    // For a control 100 pixels wide, x 0 to 3 is the left edge and 96 to 99 the right. A corner
    // point gets two edges.
    Qt::Edges e;
    if (pos.x() < BorderPx)
        e |= Qt::LeftEdge;
    if (pos.x() >= m_control->width() - BorderPx)
        e |= Qt::RightEdge;
    if (pos.y() < BorderPx)
        e |= Qt::TopEdge;
    if (pos.y() >= m_control->height() - BorderPx)
        e |= Qt::BottomEdge;
    return e;
}

bool ThickFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const Qt::Edges e = edgesAt(me->position().toPoint());
        if (me->button() != Qt::LeftButton || !e)
            return false;
        m_dragEdges = e;
        m_pressGlobal = me->globalPosition().toPoint();
        m_pressGeometry = m_control->geometry();
        // The press is consumed so the control itself does not act on a drag from its border.
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!m_dragEdges) {
            const Qt::Edges e = edgesAt(me->position().toPoint());
            if ((e & (Qt::LeftEdge | Qt::RightEdge)) && (e & (Qt::TopEdge | Qt::BottomEdge)))
                m_control->setCursor((e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
                                         ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
            else if (e & (Qt::LeftEdge | Qt::RightEdge))
                m_control->setCursor(Qt::SizeHorCursor);
            else if (e)
                m_control->setCursor(Qt::SizeVerCursor);
            else
                m_control->unsetCursor();
            return false;
        }
        // The offset is measured from the press, and the saved geometry is reapplied each time, so
        // successive moves do not add up.
        const QPoint d = me->globalPosition().toPoint() - m_pressGlobal;
        QRect g = m_pressGeometry;
        // The dragged edge stops 12 pixels from the opposite one; dragging the left edge far past
        // the right stops it at right minus 12.
        const int minSize = 3 * BorderPx;
        if (m_dragEdges & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + d.x(), g.right() - minSize));
        if (m_dragEdges & Qt::RightEdge)
            g.setRight(qMax(g.right() + d.x(), g.left() + minSize));
        if (m_dragEdges & Qt::TopEdge)
            g.setTop(qMin(g.top() + d.y(), g.bottom() - minSize));
        if (m_dragEdges & Qt::BottomEdge)
            g.setBottom(qMax(g.bottom() + d.y(), g.top() + minSize));
        m_control->setGeometry(g);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release is consumed only when it ends a drag started by this filter.
        if (!m_dragEdges)
            return false;
        m_dragEdges = {};
        return true;
    default:
        return false;
    }
}
