/*
 * A painted slider widget whose thumb pixmap moves over either a 3-D edged rail or a rail picture.
 * Min, Max and Value are limited to the 16-bit signed range. geometryNow() snapshots size, thumb,
 * min and range into a SliderGeometry that converts between values and the thumb's pixel place.
 * setValue moves the thumb from the value unless a drag is under way; during a drag, mouse moves
 * place the thumb and derive the value. A left press starts the drag, shows the value tip and
 * emits MouseDown. Release emits Click when inside the widget, MouseUp after a drag, and closes
 * the tip.
 */
#include "playback/SeekSlider.h"
#include "controls/StoredProperty.h"
#include "controls/PropertyBag.h"
#include "controls/TranslateColor.h"
#include "playback/frmValueTip.h"

#include <QMouseEvent>
#include <QPainter>
#include <limits>

namespace {

bool fits16(int v)
{
    // -32768..32767; setMin, setMax and setValue refuse values outside it.
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// The classic 3-D edge around r: edge bits 1 raised outer, 2 sunken outer, 4 raised inner,
// 8 sunken inner.
void drawEdge(QPainter &p, QRect r, int edge, const QPalette &pal)
{
    // Each ring is one pixel wide, and r then shrinks by a pixel per side, so the inner ring lies
    // inside the outer one.
    const auto border = [&](const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    };
    // Bit 1 takes precedence over bit 2, and bit 4 over bit 8. Example: 10 is 2|8, sunken outside
    // and inside; 5 is 1|4, raised twice.
    if (edge & 1)
        border(pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    else if (edge & 2)
        border(pal.color(QPalette::Dark), pal.color(QPalette::Light));
    // A rectangle used up by the outer ring gets no inner ring.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (edge & 4)
        border(pal.color(QPalette::Light), pal.color(QPalette::Dark));
    else if (edge & 8)
        border(pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
}

int edgeOfStyle(int style)
{
    // paintEvent draws an edge only for a result above 0, so style 4 and any unlisted style draw
    // no rail. Style 99 is handled there separately.
    switch (style) {
    case 0: return 10; // sunken
    case 1: return 5;  // raised
    case 2: return 2;  // one sunken line
    case 3: return 4;  // one raised line
    case 4: return 0;
    default: return -1;
    }
}

} // namespace

SeekSlider::SeekSlider(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle first, so no background needs to be drawn beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_sliderIcon = builtInThumb();
    // Goes through setOrientation so the thumb's start place and the layout follow orientation 1.
    setOrientation(1);
}

SeekSlider::~SeekSlider()
{
    closeTip();
}

// A 16 × 16 button-coloured square with a hatched 12 × 12 centre and a doubly raised edge (5).
QPixmap SeekSlider::builtInThumb()
{
    QPixmap pm(16, 16);
    pm.fill(TranslateColor(ButtonFace));
    QPainter p(&pm);
    p.fillRect(QRect(2, 2, 12, 12), QBrush(QColor(0, 0, 0), Qt::BDiagPattern));
    QPalette pal;
    pal.setColor(QPalette::Light, TranslateColor(0x80000014u));
    pal.setColor(QPalette::Midlight, TranslateColor(0x80000016u));
    pal.setColor(QPalette::Dark, TranslateColor(0x80000010u));
    pal.setColor(QPalette::Shadow, TranslateColor(0x80000015u));
    drawEdge(p, pm.rect(), 5, pal);
    return pm;
}

// Rebuilt on each call, so every conversion uses the current size, thumb and range.
SliderGeometry SeekSlider::geometryNow() const
{
    SliderGeometry g;
    g.horizontal = horizontal();
    g.surface = size();
    g.thumb = m_sliderIcon.size();
    g.min = m_min;
    g.range = m_valueRange;
    return g;
}

void SeekSlider::setBackColor(unsigned colour)
{
    setStoredProperty(*this, m_backColor, colour, "BackColor");
    update();
}

bool SeekSlider::setMax(int max)
{
    // Max must stay above min. The current value is left as it is.
    if (!fits16(max) || m_min >= max)
        return false;
    m_max = max;
    m_valueRange = m_max - m_min;
    emit PropertyChanged(QStringLiteral("Max"));
    return true;
}

// Example: min 0, max 1000, value 500; setMin(100) makes the range 900 and the value 100.
bool SeekSlider::setMin(int min)
{
    if (!fits16(min) || min >= m_max)
        return false;
    m_min = min;
    // The range first, so that the new value's thumb stands on the new scale.
    m_valueRange = m_max - m_min;
    setValue(min);
    emit PropertyChanged(QStringLiteral("Min"));
    return true;
}

// During a drag, moveTo has already placed the thumb where the mouse is. The change signals fire
// only when the value differs from the last one set, while PropertyChanged fires on every accepted
// call.
bool SeekSlider::setValue(int value)
{
    if (!fits16(value) || value > m_max || value < m_min)
        return false;
    m_value = value;
    if (value != m_lastValue) {
        if (!m_dragging) {
            if (horizontal())
                m_left = geometryNow().placeOf(value);
            else
                m_top = geometryNow().placeOf(value);
        }
        update();
        m_lastValue = value;
        emit ValueChanged();
        if (m_value == m_max)
            emit ArrivedLast();
        if (m_value == m_min)
            emit ArrivedFirst();
    }
    emit PropertyChanged(QStringLiteral("Value"));
    return true;
}

void SeekSlider::setOrientation(int orientation)
{
    m_orientation = orientation;
    m_left = 0;
    // Orientation 0 puts the thumb at the top, and any other value puts it at the bottom edge.
    // layoutControl then recomputes both places.
    m_top = orientation == 0 ? 0 : height() - m_sliderIcon.height();
    emit PropertyChanged(QStringLiteral("Orientation"));
    layoutControl();
}

void SeekSlider::setRailStyle(int style)
{
    setStoredProperty(*this, m_railStyle, style, "RailStyle");
    layoutControl();
}

void SeekSlider::setSliderIcon(const QPixmap &picture)
{
    setStoredProperty(*this, m_sliderIcon, picture, "SliderIcon");
    layoutControl();
}

void SeekSlider::setRailPicture(const QPixmap &picture)
{
    setStoredProperty(*this, m_railPicture, picture, "RailPicture");
    layoutControl();
}

void SeekSlider::setShowValueTip(bool show)
{
    setStoredProperty(*this, m_showValueTip, show, "ShowValueTip");
}

// Fields are read directly, without the setters' checks, using the same defaults WriteProperties
// passes.
void SeekSlider::ReadProperties(const PropertyBag &bag)
{
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), ButtonFace).toUInt();
    QWidget::setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    m_orientation = bag.ReadProperty(QStringLiteral("Orientation"), 1).toInt();
    m_railStyle = bag.ReadProperty(QStringLiteral("RailStyle"), 0).toInt();
    m_showValueTip = bag.ReadProperty(QStringLiteral("ShowValueTip"), true).toBool();
    m_min = bag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    m_max = bag.ReadProperty(QStringLiteral("Max"), 10).toInt();
    m_value = bag.ReadProperty(QStringLiteral("Value"), 0).toInt();
    // A slider stored without a thumb keeps the built-in one: no thumb could not be dragged.
    const QVariant icon = bag.ReadProperty(QStringLiteral("SliderIcon"), QVariant());
    if (icon.canConvert<QPixmap>() && !icon.value<QPixmap>().isNull())
        m_sliderIcon = icon.value<QPixmap>();
    const QVariant rail = bag.ReadProperty(QStringLiteral("RailPicture"), QVariant());
    m_railPicture = rail.canConvert<QPixmap>() ? rail.value<QPixmap>() : QPixmap();
    m_valueRange = m_max - m_min;
    SliderGeometry g = geometryNow();
    // Both places are computed so either orientation starts right; layoutControl then recomputes
    // the cross axis.
    g.horizontal = true;
    m_left = g.placeOf(m_value);
    g.horizontal = false;
    m_top = g.placeOf(m_value);
    layoutControl();
}

void SeekSlider::WriteProperties(PropertyBag &bag) const
{
    // A null pixmap is written as an empty QVariant, the same as the default.
    const auto picture = [](const QPixmap &pm) { return pm.isNull() ? QVariant() : QVariant(pm); };
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, ButtonFace);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("SliderIcon"), picture(m_sliderIcon), QVariant());
    bag.WriteProperty(QStringLiteral("Orientation"), m_orientation, 1);
    bag.WriteProperty(QStringLiteral("RailPicture"), picture(m_railPicture), QVariant());
    bag.WriteProperty(QStringLiteral("RailStyle"), m_railStyle, 0);
    bag.WriteProperty(QStringLiteral("ShowValueTip"), m_showValueTip, true);
    bag.WriteProperty(QStringLiteral("Min"), m_min, 0);
    bag.WriteProperty(QStringLiteral("Max"), m_max, 10);
    bag.WriteProperty(QStringLiteral("Value"), m_value, 0);
}

void SeekSlider::layoutControl()
{
    // resize() below can come back here through resizeEvent; the flag stops that inner call.
    if (m_inLayout)
        return;
    // An orientation other than 0 or 1 only repaints, and the size is left alone.
    if (m_orientation != 0 && m_orientation != 1) {
        update();
        return;
    }
    m_inLayout = true;
    const QSize thumb = m_sliderIcon.size();
    const QSize rail = m_railPicture.size();
    const bool pictureRail = railPictureRail();
    if (horizontal()) {
        // A picture rail gets 2 pixels of room at each end, matching where paintEvent draws it.
        if (pictureRail)
            resize(rail.width() + 4, std::max(thumb.height(), rail.height()));
        else
            resize(width() == 0 ? thumb.width() : width(), thumb.height());
        // Centres a thumb shorter than the rail picture. Example: rail 20 high, thumb 8 gives
        // m_top 6.
        m_top = pictureRail && thumb.height() < rail.height() ? (rail.height() - thumb.height()) / 2.0 : 0;
        m_left = geometryNow().placeOf(m_value);
    } else {
        if (pictureRail)
            resize(std::max(thumb.width(), rail.width()), rail.height() + 4);
        else
            resize(thumb.width(), height() == 0 ? thumb.height() : height());
        m_left = pictureRail && thumb.width() < rail.width() ? (rail.width() - thumb.width()) / 2.0 : 0;
        m_top = geometryNow().placeOf(m_value);
    }
    m_inLayout = false;
    update();
}

void SeekSlider::resizeEvent(QResizeEvent *)
{
    layoutControl();
}

void SeekSlider::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        emit PropertyChanged(QStringLiteral("Enabled"));
}

void SeekSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor back = TranslateColor(m_backColor);
    // A colour TranslateColor cannot resolve falls back to the palette's button colour.
    p.fillRect(rect(), back.isValid() ? back : palette().color(QPalette::Button));
    if (m_railStyle == 99) {
        if (!m_railPicture.isNull()) {
            if (horizontal())
                p.drawPixmap(2, (height() - m_railPicture.height()) / 2, m_railPicture);
            else
                p.drawPixmap((width() - m_railPicture.width()) / 2, 2, m_railPicture);
        }
    } else if (const int edge = edgeOfStyle(m_railStyle); edge > 0) {
        drawEdge(p, geometryNow().railRect(), edge, palette());
    }
    p.drawPixmap(QPointF(m_left, m_top), m_sliderIcon);
}

int SeekSlider::shiftOf(Qt::KeyboardModifiers modifiers)
{
    // Shift 1, Ctrl 2, Alt 4; Ctrl+Shift gives 3.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
         | (modifiers & Qt::AltModifier ? 4 : 0);
}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const QPointF pos = event->position();
    const QSize thumb = m_sliderIcon.size();
    // A press on the thumb keeps the grab offset, so the thumb does not jump.
    if (pos.x() >= m_left && pos.x() < m_left + thumb.width() && pos.y() >= m_top && pos.y() < m_top + thumb.height()) {
        m_grabX = pos.x() - m_left;
        m_grabY = pos.y() - m_top;
    } else {
        // Elsewhere the thumb centres under the cursor. Example: thumb 16 wide, press at x 100
        // aims its left edge at 92 before clamping.
        m_grabX = thumb.width() / 2.0;
        m_grabY = thumb.height() / 2.0;
        moveTo(pos);
    }
    if (m_showValueTip)
        placeValueTip();
    emit MouseDown(shiftOf(event->modifiers()));
}

void SeekSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        moveTo(event->position());
}

void SeekSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // Click needs a left-button release inside the widget, whether or not the press began on the
    // thumb.
    if (event->button() == Qt::LeftButton && pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() < height())
        emit Click();
    if (m_dragging)
        emit MouseUp(shiftOf(event->modifiers()));
    m_dragging = false;
    closeTip();
}

void SeekSlider::moveTo(QPointF pos)
{
    const SliderGeometry g = geometryNow();
    double &place = horizontal() ? m_left : m_top;
    // The place is clamped, turned into a value, then snapped back onto that value's own place, so
    // the thumb always rests on a step.
    place = g.clampPlace(horizontal() ? pos.x() - m_grabX : pos.y() - m_grabY);
    const int value = g.valueAt(place);
    place = g.placeOf(value);
    if (value >= m_min && value <= m_max)
        setValue(value);
    update();
    if (m_dragging && m_showValueTip && m_tip)
        placeValueTip();
}

void SeekSlider::placeValueTip()
{
    // One tip window serves the whole drag; its text comes from the value and the song length
    // given by setSongLengthSec.
    if (!m_tip)
        m_tip = new frmValueTip(this);
    const QSize label = m_tip->setTipText(SliderGeometry::tipText(m_value, m_songLengthSec));
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    m_tip->setGeometry(QRect(geometryNow().tipPosition(corner, m_left, m_top, label), SliderGeometry::tipSize(label)));
    m_tip->show();
}

void SeekSlider::closeTip()
{
    // The pointer is cleared after close(), so the next press creates a new tip.
    if (m_tip)
        m_tip->close();
    m_tip = nullptr;
}
