/*
 * Makes a single-line text box with a flat border: a frameless QLineEdit sits inset inside a
 * widget that paints a cached image of its background and a one-pixel frame. Sizes and offsets are
 * kept in twips and turned into pixels by px, so height and inner width follow the control's own
 * size. Colours are stored as unsigned values and translated to QColor both for the inner box's
 * palette and for the frame image. DrawFrame rebuilds that image and must run after any change of
 * size, back colour or border colour; paintEvent only copies it. Properties are read from and
 * written to a PropertyBag, each with a default.
 */
#include "controls/FlatTextBox.h"
#include "core/Twips.h"
#include "controls/PropertyBag.h"
#include "controls/StoredProperty.h"
#include "controls/TranslateColor.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr unsigned White = 0xFFFFFFu;
constexpr unsigned DefaultBorder = 12164479u;
constexpr unsigned ButtonText = 0x80000012u;
constexpr int DefaultHeight = 345;
// Offsets of the inner line edit from the control's top left corner, converted with px.
constexpr int InnerLeft = 30;   // twips
constexpr int InnerTop = 45;    // twips
// For a control 2400 twips wide the inner box is 2300 twips wide.
constexpr int InnerMargin = 100; // twips less than the control's width

int px(double twips)
{
    // Rounds to the nearest whole pixel.
    return int(std::lround(twips / Twips::PerPixel));
}
} // namespace

FlatTextBox::FlatTextBox(QWidget *parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_backColor(White), m_borderColor(DefaultBorder),
      m_foreColor(ButtonText)
{
    m_text->setObjectName(QStringLiteral("txtSearchText"));
    m_text->setFrame(false);
    m_text->setAutoFillBackground(true);
    m_text->move(px(InnerLeft), px(InnerTop));
    resize(px(2400), px(DefaultHeight));
    applyInnerColours();
    // Resets the stored properties before the first frame is drawn.
    InitProperties();
    DrawFrame();
}

QFont FlatTextBox::holderFont() const
{
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void FlatTextBox::InitProperties()
{
    // Resets border colour, enabled, height, font, styles, popup flag and text, but leaves back
    // colour, fore colour and AutoRedraw as they stand.
    m_borderColor = DefaultBorder;
    m_enabled = true;
    // A changed font reaches changeEvent, which hands it to the inner box and reports "Font".
    setFont(holderFont());
    setHeight(DefaultHeight);
    m_backStyle = 0;
    m_borderStyle = 0;
    m_popupMenu = true;
    m_text->clear();
    fitInnerWidth();
    ApplyEnabledState();
}

int FlatTextBox::Height() const
{
    // Converts the pixel height back to twips and rounds, so this reports the rounded pixel
    // height, not the last twips set.
    return int(std::lround(Twips::fromPx(height())));
}

void FlatTextBox::setHeight(int twips)
{
    resize(width(), px(twips));
    emit PropertyChanged(QStringLiteral("Height"));
}

void FlatTextBox::setBackColor(unsigned colour)
{
    // The back colour feeds both the inner palette and the frame image, so both are refreshed; the
    // border colour redraws only the image and the fore colour only the palette.
    setStoredProperty(*this, m_backColor, colour, "BackColor");
    applyInnerColours();
    DrawFrame();
}

void FlatTextBox::setBorderColor(unsigned colour)
{
    setStoredProperty(*this, m_borderColor, colour, "BorderColor");
    DrawFrame();
}

void FlatTextBox::setForeColor(unsigned colour)
{
    setStoredProperty(*this, m_foreColor, colour, "ForeColor");
    applyInnerColours();
}

void FlatTextBox::setEnabledFlag(bool on)
{
    setStoredProperty(*this, m_enabled, on, "Enabled");
    m_text->setEnabled(on);
    ApplyEnabledState();
}

void FlatTextBox::setBackStyle(int style)
{
    setStoredProperty(*this, m_backStyle, style, "BackStyle");
}

void FlatTextBox::setBorderStyle(int style)
{
    setStoredProperty(*this, m_borderStyle, style, "BorderStyle");
}

void FlatTextBox::Refresh()
{
    DrawFrame();
}

void FlatTextBox::setAutoRedraw(bool on)
{
    setStoredProperty(*this, m_autoRedraw, on, "AutoRedraw");
}

void FlatTextBox::setPopupMenu(bool on)
{
    setStoredProperty(*this, m_popupMenu, on, "PopupMenu");
    ApplyEnabledState();
}

QString FlatTextBox::Text() const
{
    return m_text->text();
}

void FlatTextBox::setText(const QString &text)
{
    m_text->setText(text);
    emit PropertyChanged(QStringLiteral("Text"));
}

void FlatTextBox::applyInnerColours()
{
    const QColor back = TranslateColor(m_backColor);
    const QColor fore = TranslateColor(m_foreColor);
    QPalette pal = m_text->palette();
    // Active and Inactive get the same colours, so losing focus leaves the box's look unchanged.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, back);
        pal.setColor(group, QPalette::Window, back);
        pal.setColor(group, QPalette::Text, fore);
    }
    // A disabled box keeps its background; only its text greys.
    pal.setColor(QPalette::Disabled, QPalette::Base, back);
    pal.setColor(QPalette::Disabled, QPalette::Window, back);
    m_text->setPalette(pal);
}

void FlatTextBox::fitInnerWidth()
{
    // The inner width is clamped at zero for a control narrower than the margin.
    m_text->resize(qMax(0, px(Twips::fromPx(width()) - InnerMargin)), m_text->height());
}

void FlatTextBox::DrawFrame()
{
    // Expanding to at least one pixel keeps the image valid even while the control has no size.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    // The image is reallocated only when the size changes; otherwise it is just refilled.
    if (m_surface.size() != size)
        m_surface = QImage(size, QImage::Format_RGB32);
    m_surface.fill(TranslateColor(m_backColor));
    const QColor border = TranslateColor(m_borderColor);
    // With an invalid translated border colour only the background is filled.
    if (border.isValid()) {
        // The frame's twip lines fall on the outermost pixel rows and columns.
        QPainter p(&m_surface);
        p.setPen(border);
        const int w = size.width() - 1, h = size.height() - 1;
        p.drawLine(0, 0, w, 0);
        p.drawLine(0, h, w, h);
        p.drawLine(0, 0, 0, h);
        p.drawLine(w, 0, w, h);
    }
    // The inner box takes the control font's line height and keeps the width set by fitInnerWidth.
    m_text->resize(m_text->width(), QFontMetrics(font()).height());
    update();
}

void FlatTextBox::ApplyEnabledState()
{
    m_text->setEnabled(m_enabled);
    // The I-beam over the whole control signals text entry only while enabled.
    setCursor(m_enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void FlatTextBox::ReadProperties(const PropertyBag &bag)
{
    // Fields are read straight from the bag, with no setters, so none of them emits
    // PropertyChanged.
    m_borderColor = bag.ReadProperty(QStringLiteral("BorderColor"), DefaultBorder).toUInt();
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), White).toUInt();
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), ButtonText).toUInt();
    m_enabled = bag.ReadProperty(QStringLiteral("Enabled"), true).toBool();
    resize(width(), px(bag.ReadProperty(QStringLiteral("Height"), DefaultHeight).toInt()));
    setFont(bag.ReadProperty(QStringLiteral("Font"), holderFont()).value<QFont>());
    m_backStyle = bag.ReadProperty(QStringLiteral("BackStyle"), 0).toInt();
    m_borderStyle = bag.ReadProperty(QStringLiteral("BorderStyle"), 0).toInt();
    m_autoRedraw = bag.ReadProperty(QStringLiteral("AutoRedraw"), true).toBool();
    m_popupMenu = bag.ReadProperty(QStringLiteral("PopupMenu"), true).toBool();
    m_text->setText(bag.ReadProperty(QStringLiteral("Text"), QString()).toString());
    // Setting the inner font here covers a read font that is the same as the current one.
    m_text->setFont(font());
    // Once height and font are known: fit the width, colour the inner box, redraw the frame, then
    // apply enabled.
    fitInnerWidth();
    applyInnerColours();
    DrawFrame();
    ApplyEnabledState();
}

void FlatTextBox::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("BorderColor"), m_borderColor, DefaultBorder);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, White);
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, ButtonText);
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, true);
    // Height is written in twips through Height, so it compares against the default of 345.
    bag.WriteProperty(QStringLiteral("Height"), Height(), DefaultHeight);
    bag.WriteProperty(QStringLiteral("Font"), font(), holderFont());
    bag.WriteProperty(QStringLiteral("BackStyle"), m_backStyle, 0);
    bag.WriteProperty(QStringLiteral("BorderStyle"), m_borderStyle, 0);
    bag.WriteProperty(QStringLiteral("AutoRedraw"), m_autoRedraw, true);
    bag.WriteProperty(QStringLiteral("PopupMenu"), m_popupMenu, true);
    bag.WriteProperty(QStringLiteral("Text"), Text(), QString());
}

void FlatTextBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The inner line edit fills its own background and paints over this image.
    p.drawImage(0, 0, m_surface);
}

void FlatTextBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DrawFrame();
}

void FlatTextBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only font changes are forwarded to the inner box and reported as "Font".
    if (event->type() == QEvent::FontChange) {
        m_text->setFont(font());
        emit PropertyChanged(QStringLiteral("Font"));
    }
}

void FlatTextBox::mousePressEvent(QMouseEvent *event)
{
    // A press over the inner line edit goes to that child first.
    m_pressed = event->button() == Qt::LeftButton;
}

void FlatTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = m_pressed;
    m_pressed = false;
    // Click needs a left press and release both on this widget, with the release still inside it.
    if (pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void FlatTextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here and never reaches mousePressEvent, so a
    // double click gives one Click, then DblClick, and no second Click.
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}
