/*
 * Paints the two 16-pixel icons of the player list at run time, with no image files: a blue note,
 * and the same note with a small yellow lyric sheet in its lower right corner.
 */
#include "library/player/PlayerListIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
void drawNote(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 10, 5, 4));
    p.drawRect(QRectF(5.5, 2, 1.5, 10));
    QPainterPath flag;
    flag.moveTo(7, 2);
    flag.cubicTo(9, 3, 11, 4, 10.5, 7.5);
    flag.cubicTo(10, 5.5, 8.5, 5, 7, 5);
    flag.closeSubpath();
    p.drawPath(flag);
}

// The pixmap starts transparent so only the painted shapes show, and antialiasing smooths the
// note's round head and curved flag.
QIcon paint(bool lyric)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawNote(p, QColor(0x2a, 0x5d, 0xb0));
    if (lyric) {
        // A small lyric sheet in the corner.
        p.setPen(QPen(QColor(0x9a, 0x5b, 0x00), 1));
        p.setBrush(QColor(0xff, 0xe0, 0x80));
        p.drawRect(QRectF(9.5, 8.5, 6, 7));
        p.drawLine(QPointF(11, 11), QPointF(14, 11));
        p.drawLine(QPointF(11, 13), QPointF(14, 13));
    }
    return QIcon(pixmap);
}
} // namespace

QVector<QIcon> playerListIcons()
{
    // The plain note comes first and the lyric one second, the order the header gives for the
    // list's two icons.
    return {paint(false), paint(true)};
}
