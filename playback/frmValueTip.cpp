/*
 * A small frameless tool-tip window holding one label. The constructor sets its colours, font and
 * label, setTipText sizes the label to new text and returns that size, and paintEvent draws a
 * frame around it.
 */
#include "playback/frmValueTip.h"

#include <QLabel>
#include <QPainter>

frmValueTip::frmValueTip(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmValueTip"));
    // The window is shown without activating it and takes no focus, so the window that was active
    // stays active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(6.75);
    setFont(font);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblTip"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette text = m_label->palette();
    text.setColor(QPalette::WindowText, text.color(QPalette::Text));
    m_label->setPalette(text);
    // The label sits two pixels in from the left and one down, inside the one-pixel frame that
    // paintEvent draws.
    m_label->move(2, 1);
}

QSize frmValueTip::setTipText(const QString &text)
{
    m_label->setText(text);
    m_label->adjustSize();
    return m_label->size();
}

void frmValueTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    // Light lines on the top and left and dark lines on the right and bottom give a raised edge.
    p.setPen(palette().color(QPalette::Midlight));
    p.drawLine(0, 0, w, 0);
    p.drawLine(0, 0, 0, h);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawLine(w - 1, 0, w - 1, h);
    p.drawLine(0, h - 1, w, h - 1);
}
