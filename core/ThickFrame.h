#pragma once
#include <QObject>
#include <QRect>

class QFrame;
class QWidget;

// Gives a control a sizing border: a thick raised frame whose edges the user drags to resize
// the control inside its parent. Off takes the border and the dragging away.
void SetThickFrame(QWidget *control, bool on);
bool hasThickFrame(const QWidget *control);

// The edge dragging behind SetThickFrame.
class ThickFrame : public QObject
{
    Q_OBJECT
public:
    static constexpr int BorderPx = 4;
    explicit ThickFrame(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Edges edgesAt(const QPoint &pos) const;

    QWidget *m_control;
    Qt::Edges m_dragEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};
