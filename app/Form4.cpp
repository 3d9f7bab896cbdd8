/*
 * Shows the about dialog: a fixed-size tool window with a water-ripple animation over a painted
 * picture at the top, and a 3D label and a close button below an etched rule. The constructor
 * paints the source picture once and hands it to m_ripple. It then starts a 10 ms timer that
 * advances the ripple and repaints only the picture area, and paintEvent draws m_ripple's current
 * frame. Mouse presses and moves drop disturbances into the water; a press passes much larger
 * values than a move.
 */
#include "app/Form4.h"
#include "core/CentreOnScreen.h"
#include "app/ProgramLabel3D.h"
#include "core/Twips.h"
#include "controls/Label3D.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {
// The rippling picture fills the window above the etched rule.
constexpr double PictureBottomTwips = 3390;

// nearbyint uses the current rounding mode, which is round-half-to-even by default. So 2.5 gives 2
// and 3.5 gives 4.
int halfEven(double v)
{
    return int(std::nearbyint(v));
}
} // namespace

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("关于Quavermoor"));
    // A tool window with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Twips::toPx(6000), Twips::toPx(3945));
    // Without mouse tracking, moves with no button held would not reach mouseMoveEvent and would
    // raise no ripples.
    setMouseTracking(true);

    m_label3D = createProgramLabel3D(this, QStringLiteral("Label3D1"), Twips::rect(360, 3660, 2595, 195),
                                     QStringLiteral("害谁都不能害我们的孩子！"));

    auto *close = new QPushButton(QStringLiteral("关 闭(&C)"), this);
    close->setObjectName(QStringLiteral("isButton1"));
    close->setGeometry(Twips::rect(4770, 3525, 1095, 375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The picture box below the visible area holds the ripple's source picture.
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(Twips::rect(750, 5655, 6060, 1140));
    // The source is the dialog's full width and reaches down to the etched rule, the same area the
    // timer repaints.
    const QImage source = sourcePicture(QSize(width(), Twips::toPx(PictureBottomTwips)));
    picture->setPixmap(QPixmap::fromImage(source));

    CentreOnScreen(this);
    // The water is initialised before the timer starts, so the first tick works on the prepared
    // source.
    m_ripple.WaterInit(source);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_ripple.WaterTimer();
        // Only the picture area is repainted; the label and the button below the rule are left
        // alone.
        update(0, 0, width(), Twips::toPx(PictureBottomTwips));
    });
    m_timer->start();
}

QImage Form4::sourcePicture(const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(28, 64, 128));
    sky.setColorAt(0.6, QColor(64, 128, 200));
    sky.setColorAt(1, QColor(150, 200, 240));
    p.fillRect(img.rect(), sky);
    // A few light bands, so the waves have something to bend.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + i * 6));
        QPainterPath band;
        // The six bands run from 45% to 90% of the height, each one brighter than the one before.
        const double y = size.height() * (0.45 + i * 0.09);
        band.moveTo(0, y);
        band.cubicTo(size.width() * 0.3, y - 18, size.width() * 0.6, y + 18, size.width(), y - 6);
        band.lineTo(size.width(), y + 4);
        band.cubicTo(size.width() * 0.6, y + 22, size.width() * 0.3, y - 12, 0, y + 6);
        band.closeSubpath();
        p.drawPath(band);
    }
    QFont title = p.font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, size.height() / 5, size.width(), size.height() / 3), Qt::AlignCenter,
               QStringLiteral("Quavermoor"));
    // A pair of notes under the name.
    p.setPen(QPen(QColor(255, 255, 255, 220), 3));
    p.setBrush(QColor(255, 255, 255, 220));
    const QPointF base(size.width() / 2.0 - 18, size.height() * 0.62);
    p.drawEllipse(QRectF(base.x(), base.y() + 18, 12, 9));
    p.drawEllipse(QRectF(base.x() + 26, base.y() + 14, 12, 9));
    p.drawLine(base + QPointF(11, 22), base + QPointF(11, -6));
    p.drawLine(base + QPointF(37, 18), base + QPointF(37, -10));
    p.drawLine(base + QPointF(11, -6), base + QPointF(37, -10));
    return img;
}

void Form4::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_ripple.frame());
    // The etched rule under the picture.
    const int y1 = Twips::toPx(3390), y2 = Twips::toPx(3420);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y1, width(), y1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y2, width(), y2);
}

void Form4::mousePressEvent(QMouseEvent *event)
{
    // A press disturbs the water with larger values than a move does.
    m_ripple.WaterMouseAction(halfEven(event->position().x()), halfEven(event->position().y()), 30, 500);
    QDialog::mousePressEvent(event);
}

void Form4::mouseMoveEvent(QMouseEvent *event)
{
    // Light values, so dragging the mouse across the picture leaves a faint trail.
    m_ripple.WaterMouseAction(halfEven(event->position().x()), halfEven(event->position().y()), 5, 80);
    QDialog::mouseMoveEvent(event);
}
