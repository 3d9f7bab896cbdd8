/*
 * Draws one caption twice with two child labels: a back copy, and a front copy offset from it by
 * one pixel. The front copy's mouse events are turned into signals with button and shift flags and
 * twip coordinates. Each setter updates the copies or the surface and emits PropertyChanged so the
 * holding window can save the value. Layout sizes both copies to the control and places them by
 * the phase; it runs from the constructor, setPhase, ReadProperties and every resize.
 */
#include "controls/Label3D.h"
#include "controls/StoredProperty.h"
#include "controls/PropertyBag.h"
#include "controls/TranslateColor.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

namespace {
constexpr int OnePx = 1; // 15 twips
constexpr unsigned HighlightText = 0x8000000Eu;
constexpr unsigned ButtonText = 0x80000012u;
constexpr unsigned ButtonFace = 0x8000000Fu;

// Pixels needed for MinTwips at 15 twips a pixel, rounded up: 100 / 15 is 6.67, so 7 pixels.
int minPx()
{
    return int(std::ceil(Label3D::MinTwips / 15.0));
}

// Alignment 1 is right, 2 is centred and anything else is left; the text always sits at the top.
Qt::Alignment qtAlignment(int a)
{
    const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    return h | Qt::AlignTop;
}

// Buttons as bit flags, so left and right held together give 3.
int vbButton(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Modifiers as bit flags, so Shift with Ctrl gives 3.
int vbShift(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
} // namespace

Label3D::Label3D(QWidget *parent)
    : QWidget(parent), m_label1(new QLabel(this)), m_label2(new QLabel(this)), m_foreColor1(HighlightText),
      m_foreColor2(ButtonText)
{
    for (QLabel *l : {m_label1, m_label2}) {
        l->setText(QStringLiteral("Label3D"));
        l->setAlignment(qtAlignment(0));
        l->setAutoFillBackground(false);
    }
    // Presses where only the back copy lies reach no one.
    m_label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The front copy is watched for mouse events and raised so that it stacks above the back copy.
    m_label2->installEventFilter(this);
    m_label2->raise();
    applyColour(m_label1, m_foreColor1);
    applyColour(m_label2, m_foreColor2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TranslateColor(m_backColor));
    setPalette(pal);
    // The minimum holds for every way of sizing the control, shown or not.
    setMinimumSize(minPx(), minPx());
    Layout();
}

QFont Label3D::holderFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

// The colour also goes into the Disabled group, so a disabled control keeps both copies in their
// own colours instead of greyed text.
void Label3D::applyColour(QLabel *label, unsigned colour)
{
    QPalette pal = label->palette();
    const QColor c = TranslateColor(colour);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, c);
    label->setPalette(pal);
}

// A child reports itself disabled whenever its parent is, so the back copy's state mirrors the
// control's.
bool Label3D::Enabled() const
{
    return m_label1->isEnabled();
}

QFont Label3D::Font() const
{
    return m_label1->font();
}

void Label3D::Refresh()
{
    repaint();
}

void Label3D::setForeColor1(unsigned colour)
{
    setStoredProperty(*this, m_foreColor1, colour, "ForeColor1");
    applyColour(m_label1, colour);
}

void Label3D::setForeColor2(unsigned colour)
{
    setStoredProperty(*this, m_foreColor2, colour, "ForeColor2");
    applyColour(m_label2, colour);
}

QString Label3D::Caption() const
{
    return m_label1->text();
}

void Label3D::setCaption(const QString &caption)
{
    // Both copies get the same text so they stay one caption; Caption reads it back from the back
    // copy.
    m_label1->setText(caption);
    m_label2->setText(caption);
    emit PropertyChanged(QStringLiteral("Caption"));
}

bool Label3D::setAlignment(int alignment)
{
    // Out-of-range values change nothing and emit no signal.
    if (alignment < 0 || alignment > 2)
        return false;
    m_alignment = alignment;
    m_label1->setAlignment(qtAlignment(alignment));
    m_label2->setAlignment(qtAlignment(alignment));
    emit PropertyChanged(QStringLiteral("Alignment"));
    return true;
}

bool Label3D::setPhase(int phase)
{
    if (phase < 0 || phase > 255)
        return false;
    m_phase = phase;
    Layout();
    emit PropertyChanged(QStringLiteral("Phase"));
    return true;
}

void Label3D::setBackColor(unsigned colour)
{
    setStoredProperty(*this, m_backColor, colour, "BackColor");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TranslateColor(colour));
    setPalette(pal);
}

bool Label3D::setBorderStyle(int style)
{
    if (style < 0 || style > 1)
        return false;
    m_borderStyle = style;
    // Only the front copy gets the frame.
    m_label2->setFrameStyle(style == 1 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    emit PropertyChanged(QStringLiteral("BorderStyle"));
    return true;
}

void Label3D::Layout()
{
    // A size under 7 pixels, such as 5 by 20, is grown to 7 by 20, and layout stops here.
    if (width() < minPx() || height() < minPx()) {
        resize(qMax(width(), minPx()), qMax(height(), minPx()));
        return; // the resize runs the layout again
    }
    // Each copy covers the whole control, so the copy moved by one pixel has its far edge clipped
    // by the control.
    m_label1->resize(size());
    m_label2->resize(size());
    // Back copy, front copy; 4 … 255 leave both where they are.
    static const QPoint places[4][2] = {
        {{OnePx, OnePx}, {0, 0}},
        {{0, OnePx}, {OnePx, 0}},
        {{OnePx, 0}, {0, OnePx}},
        {{0, 0}, {OnePx, OnePx}},
    };
    // Phase 0 puts the back copy at (1, 1) and the front copy at (0, 0), so the back copy shows
    // below and to the right; phase 3 swaps the two places.
    if (m_phase <= 3) {
        m_label1->move(places[m_phase][0]);
        m_label2->move(places[m_phase][1]);
    }
}

void Label3D::ReadProperties(const PropertyBag &bag)
{
    // Most values go through the setters, so each also emits PropertyChanged. The phase is
    // range-checked and kept directly, and the final Layout places the copies by it.
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    setForeColor1(bag.ReadProperty(QStringLiteral("ForeColor1"), 0u).toUInt());
    setForeColor2(bag.ReadProperty(QStringLiteral("ForeColor2"), 0xFFFFFFu).toUInt());
    setCaption(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Label3D")).toString());
    setAlignment(bag.ReadProperty(QStringLiteral("Alignment"), 0).toInt());
    // An absent font reads as the holding window's font, the same default that WriteProperties
    // compares against.
    setFont(bag.ReadProperty(QStringLiteral("Font"), holderFont()).value<QFont>());
    setBorderStyle(bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt());
    const int phase = bag.ReadProperty(QStringLiteral("Phase"), 0).toInt();
    if (phase >= 0 && phase <= 255)
        m_phase = phase;
    setBackColor(bag.ReadProperty(QStringLiteral("BackColor"), ButtonFace).toUInt());
    Layout();
}

void Label3D::WriteProperties(PropertyBag &bag) const
{
    // A value equal to its default is left out of the bag, so a font matching the holder's is not
    // stored.
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    bag.WriteProperty(QStringLiteral("Font"), Font(), holderFont());
    bag.WriteProperty(QStringLiteral("ForeColor1"), m_foreColor1, 0u);
    bag.WriteProperty(QStringLiteral("ForeColor2"), m_foreColor2, 0xFFFFFFu);
    bag.WriteProperty(QStringLiteral("Caption"), Caption(), QStringLiteral("Label3D"));
    bag.WriteProperty(QStringLiteral("Alignment"), m_alignment, 0);
    bag.WriteProperty(QStringLiteral("Phase"), m_phase, 0);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, ButtonFace);
    bag.WriteProperty(QStringLiteral("BorderStyle"), m_borderStyle, 0);
}

void Label3D::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void Label3D::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        emit PropertyChanged(QStringLiteral("Enabled"));
    else if (event->type() == QEvent::FontChange) {
        // Both copies carry the control's font.
        m_label1->setFont(font());
        m_label2->setFont(font());
        emit PropertyChanged(QStringLiteral("Font"));
    }
}

bool Label3D::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label2)
        return QWidget::eventFilter(watched, event);
    // Emits one of the mouse signals for the watched event. A move carries no changed button, so
    // the held buttons are used; a press or release reports only the button that changed.
    // Positions are multiplied by 15, so 10 pixels becomes 150 twips.
    const auto forward = [&](auto signal) {
        auto *me = static_cast<QMouseEvent *>(event);
        const Qt::MouseButtons buttons = event->type() == QEvent::MouseMove ? me->buttons() : Qt::MouseButtons(me->button());
        emit (this->*signal)(vbButton(buttons), vbShift(me->modifiers()), float(me->position().x() * 15.0),
                             float(me->position().y() * 15.0));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        forward(&Label3D::MouseDown);
        break;
    case QEvent::MouseMove:
        forward(&Label3D::MouseMove);
        break;
    case QEvent::MouseButtonRelease: {
        forward(&Label3D::MouseUp);
        // A click needs both the press and the release on the front copy; releasing after dragging
        // off it gives MouseUp but no Click.
        const bool inside = m_label2->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (m_pressed && inside)
            emit Click();
        m_pressed = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        break;
    default:
        break;
    }
    // The event goes on through the base filter, so the label still receives it.
    return QWidget::eventFilter(watched, event);
}
