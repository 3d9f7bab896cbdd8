/*
 * Draws a check box out of three labels: an off picture, an on picture stacked over it in the same
 * 16 × 16 rect, and a caption to their right. The on picture's visibility is the shown state:
 * setChecked stores the value and CheckValue shows or hides that label. The labels let mouse
 * events through, so the control's own press and release handlers find the part under the pointer
 * and decide the click. Space is tracked between press and release. Painting draws only the focus
 * frame around the caption.
 */
#include "controls/CheckMark.h"
#include "controls/PropertyBag.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <utility>

namespace {
// The fixed height and the caption's left edge; sizeHint, resizeEvent and the focus frame all
// build on these two.
constexpr int kHeight = 17;       // 255 twips
constexpr int kCaptionLeft = 18;  // 270 twips
// Pictures and hit test share this rect in widget coordinates, so column 17 belongs to no part: a
// press at x = 17 gives Part::None and makes no click.
const QRect kPictureRect(1, 0, 16, 16);
const QString kDefaultCaption = QStringLiteral("Check Box");

QPixmap boxPicture(bool on)
{
    // The half-pixel offsets put the antialiased 1-pixel outline on pixel centres; the blue ball
    // is painted only for the on picture.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xB4, 0xB4, 0xB4), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    if (on) {
        QRadialGradient ball(QPointF(6.5, 6), 6, QPointF(6, 5.5));
        ball.setColorAt(0, QColor(0xE8, 0xF2, 0xFF));
        ball.setColorAt(0.35, QColor(0x4A, 0x8F, 0xE8));
        ball.setColorAt(1, QColor(0x10, 0x3C, 0x9C));
        p.setPen(Qt::NoPen);
        p.setBrush(ball);
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }
    return pm;
}
} // namespace

CheckMark::CheckMark(QWidget *parent) : QWidget(parent)
{
    m_off = new QLabel(this);
    m_off->setObjectName(QStringLiteral("Image1(0)"));
    m_off->setPixmap(boxPicture(false));
    m_off->setGeometry(kPictureRect);
    m_on = new QLabel(this);
    m_on->setObjectName(QStringLiteral("Image1(1)"));
    m_on->setPixmap(boxPicture(true));
    m_on->setGeometry(kPictureRect);
    // Hiding m_on uncovers m_off beneath it, so one setVisible call switches the picture.
    m_on->raise();
    m_caption = new QLabel(QStringLiteral("CheckMark"), this);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_caption->setAttribute(Qt::WA_TranslucentBackground);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without this the labels would take the presses, and partAt would never see them.
    for (QLabel *l : {m_off, m_on, m_caption})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kHeight);
    resize(180, kHeight);
    setFocusPolicy(Qt::StrongFocus);
}

void CheckMark::CheckValue()
{
    if (m_checked == 1)
        m_on->setVisible(true);
    else if (m_checked == 0)
        m_on->setVisible(false);
}

QString CheckMark::Caption() const
{
    return m_caption->text();
}

void CheckMark::setCaption(const QString &text)
{
    m_caption->setText(text);
    emit PropertyChanged(QStringLiteral("Caption"));
}

void CheckMark::setChecked(int value)
{
    m_checked = value;
    CheckValue();
}

void CheckMark::ReadProperties(const PropertyBag &bag)
{
    // Checked goes through setChecked so the pictures follow it; the caption is set directly, so
    // reading emits no PropertyChanged.
    setChecked(bag.ReadProperty(QStringLiteral("Checked"), 0).toInt());
    m_caption->setText(bag.ReadProperty(QStringLiteral("Caption"), kDefaultCaption).toString());
}

void CheckMark::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Checked"), m_checked, 0);
    bag.WriteProperty(QStringLiteral("Caption"), m_caption->text(), kDefaultCaption);
}

QSize CheckMark::sizeHint() const
{
    return QSize(kCaptionLeft + m_caption->sizeHint().width(), kHeight);
}

void CheckMark::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The caption runs from its left edge to the control's right edge; never negative.
    m_caption->setGeometry(kCaptionLeft, 0, qMax(0, width() - kCaptionLeft), kHeight);
}

CheckMark::Part CheckMark::partAt(const QPoint &pos) const
{
    // Which picture part is reported depends on whether the on picture is currently shown.
    if (kPictureRect.contains(pos))
        return !m_on->isHidden() ? Part::OnPicture : Part::OffPicture;
    if (m_caption->geometry().contains(pos))
        return Part::Caption;
    return Part::None;
}

void CheckMark::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : Part::None;
}

void CheckMark::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is cleared before any early return, so a later release never reuses an old press.
    const Part pressed = m_pressed;
    m_pressed = Part::None;
    if (event->button() != Qt::LeftButton || pressed == Part::None)
        return;
    const Part released = partAt(event->position().toPoint());
    // A click is a press and a release on the same constituent.
    if ((pressed == Part::Caption) != (released == Part::Caption) || released == Part::None)
        return;
    // Picture press and release always name the same part, since visibility does not change in
    // between: press on the off picture with Checked 0, release on it, Click, then Checked 1.
    if (pressed == Part::Caption) {
        clickCaption();
        return;
    }
    // Click goes out before the state changes, so its handlers still read the old Checked.
    emit Click();
    setChecked(pressed == Part::OffPicture ? 1 : 0);
}

void CheckMark::clickCaption()
{
    emit Click();
    // 1 becomes 0; anything else, 0 or a value such as 2, becomes 1.
    setChecked(m_checked == 1 ? 0 : 1);
}

void CheckMark::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Auto-repeat presses don't re-arm the flag, and the key is accepted so it stops here.
        if (!event->isAutoRepeat())
            m_spacePressed = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckMark::keyReleaseEvent(QKeyEvent *event)
{
    // As a check box: the release of a Space pressed here turns it over.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        // std::exchange hands back the flag and clears it, so one release gives at most one click,
        // and a Space pressed elsewhere gives none.
        if (std::exchange(m_spacePressed, false))
            clickCaption();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CheckMark::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The repaint draws the focus frame, which paintEvent draws only while focused.
    update();
}

void CheckMark::focusOutEvent(QFocusEvent *event)
{
    // A Space released after focus has left therefore turns nothing over.
    m_spacePressed = false;
    QWidget::focusOutEvent(event);
    update();
}

void CheckMark::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The focus frame around the caption's text, as the style draws it for a check box.
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    const int textWidth = m_caption->fontMetrics().horizontalAdvance(m_caption->text());
    // The frame hugs the text but stops at the right edge: with width 180 and text 60 wide it
    // spans 64 pixels from x = 16; with text 200 wide it is cut to 164, ending at 180.
    option.rect = QRect(kCaptionLeft - 2, 0, qMin(textWidth + 4, width() - kCaptionLeft + 2), kHeight);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}
