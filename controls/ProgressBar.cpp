#include "controls/ProgressBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent)
{
    // Its paint covers every pixel, so what lies under it is not painted first: the copy
    // window's bar repaints after every song.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProgressBar::setValue(double value)
{
    // A value outside the range is kept at its nearest end. A copy reports after every step;
    // one that changes nothing paints nothing.
    const double bounded = qBound(0.0, value, qMax(0.0, m_max));
    if (bounded == m_value)
        return;
    m_value = bounded;
    update();
}

void ProgressBar::setMax(double max)
{
    m_max = max;
    m_value = qBound(0.0, m_value, qMax(0.0, m_max));
    update();
}

void ProgressBar::setText(const QString &text)
{
    if (text == m_text)
        return;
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

QPair<QColor, QColor> ProgressBar::themeColours(int theme)
{
    static const QRgb pairs[10][2] = {
        {0x9fd4ff, 0x1e64c8}, // 1 blue
        {0xb4f0a0, 0x2e9a1e}, // 2 green
        {0xffb4b4, 0xc81e1e}, // 3 red
        {0xffe49a, 0xe08a00}, // 4 orange
        {0xe0c0ff, 0x7a2ec8}, // 5 violet
        {0xa8f4f0, 0x0e9a94}, // 6 teal
        {0xd8e8ff, 0x3c6eb4}, // 7 steel blue
        {0xfff6a0, 0xb8a000}, // 8 gold
        {0xffc8e8, 0xc8288c}, // 9 pink
        {0xe4e4e4, 0x5a5a5a}, // 10 graphite
    };
    const int i = qBound(1, theme, 10) - 1;
    return {QColor::fromRgb(pairs[i][0]), QColor::fromRgb(pairs[i][1])};
}

int ProgressBar::filledWidth() const
{
    const double ratio = m_max > 0 ? qBound(0.0, m_value / m_max, 1.0) : 0.0;
    return int(std::lround((width() - 2) * ratio));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, palette().base());
    const auto colours = themeColours(m_theme);
    if (const int w = filledWidth(); w > 0) {
        QLinearGradient g(0, inner.top(), 0, inner.bottom());
        g.setColorAt(0, colours.first);
        g.setColorAt(0.5, colours.second);
        g.setColorAt(1, colours.first);
        p.fillRect(QRect(inner.left(), inner.top(), w, inner.height()), g);
    }
    p.setPen(colours.second.darker(130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_textStyle == 3 && !m_text.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(inner, Qt::AlignCenter, m_text);
    }
}
