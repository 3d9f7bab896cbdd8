#include "controls/ProgressBar.h"

#include <QPainter>

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent) {}

void ProgressBar::setValue(double value)
{
    m_value = value;
    update();
}

void ProgressBar::setMax(double max)
{
    m_max = max;
    update();
}

void ProgressBar::setText(const QString &text)
{
    m_text = text;
    update();
}

void ProgressBar::setTextStyle(int style)
{
    m_textStyle = style;
    update();
}

void ProgressBar::setTheme(int theme)
{
    if (theme < 1 || theme > 10)
        return;
    m_theme = theme;
    update();
}

QSize ProgressBar::sizeHint() const
{
    return QSize(200, 20);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const double ratio = m_max > 0 ? qBound(0.0, m_value / m_max, 1.0) : 0.0;
    p.fillRect(QRect(0, 0, int(width() * ratio), height()), palette().highlight());
    if (m_textStyle == 3 && !m_text.isEmpty())
        p.drawText(rect(), Qt::AlignCenter, m_text);
    p.setPen(palette().dark().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
