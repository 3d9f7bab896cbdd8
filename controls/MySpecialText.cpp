/*
 * Builds a fixed layout: a caption label, a borderless centred line edit placed from twip values,
 * and an underline painted beneath the field. Caption and Text read and write the two children
 * directly, and their setters emit PropertyChanged for the holding window.
 */
#include "controls/MySpecialText.h"
#include "core/Fonts.h"
#include "core/Twips.h"
#include "controls/PropertyBag.h"
#include "controls/TranslateColor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
const QString DefaultCaption = QStringLiteral("输入的文字");
const QString DefaultText = QStringLiteral("Text");
constexpr unsigned ButtonFace = 0x8000000Fu;
constexpr unsigned WindowText = 0x80000008u;
} // namespace

MySpecialText::MySpecialText(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(QStringLiteral("输入的信息"), this)), m_text(new QLineEdit(DefaultText, this))
{
    // The design's face, 宋体 9 pt, which the design places are measured for.
    setFont(SongFont(9));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    // Places are given in twips and converted by Twips, so the layout does not follow the
    // control's size.
    m_label->setGeometry(Twips::rect(30, 60, 975, 195));
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setFrame(false);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(Twips::rect(960, 30, 2340, 210));
    QPalette pal = m_text->palette();
    // The field's background is the button face in every colour group, so it looks the same when
    // inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, TranslateColor(ButtonFace));
    // Text colour is set only for the active and inactive groups, so a disabled field keeps the
    // palette's disabled text colour.
    pal.setColor(QPalette::Active, QPalette::Text, QColor(0, 64, 64));
    pal.setColor(QPalette::Inactive, QPalette::Text, QColor(0, 64, 64));
    m_text->setPalette(pal);
    resize(Twips::toPx(3600), Twips::toPx(300));
}

QString MySpecialText::Caption() const
{
    return m_label->text();
}

void MySpecialText::setCaption(const QString &caption)
{
    m_label->setText(caption);
    emit PropertyChanged(QStringLiteral("Caption"));
}

QString MySpecialText::Text() const
{
    return m_text->text();
}

void MySpecialText::setText(const QString &text)
{
    m_text->setText(text);
    emit PropertyChanged(QStringLiteral("Text"));
}

void MySpecialText::ReadProperties(const PropertyBag &bag)
{
    // These calls set the children directly, so reading the bag emits no PropertyChanged.
    m_label->setText(bag.ReadProperty(QStringLiteral("Caption"), DefaultCaption).toString());
    m_text->setText(bag.ReadProperty(QStringLiteral("Text"), DefaultText).toString());
}

void MySpecialText::WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(QStringLiteral("Caption"), m_label->text(), DefaultCaption);
    bag.WriteProperty(QStringLiteral("Text"), m_text->text(), DefaultText);
}

void MySpecialText::paintEvent(QPaintEvent *)
{
    // The underline of the text field, at its designed place.
    QPainter p(this);
    p.setPen(TranslateColor(WindowText));
    // The field spans 30 to 240 twips down, so the underline sits on its bottom edge. The line
    // ends one pixel short because drawLine includes its last point.
    const int y = Twips::toPx(240);
    p.drawLine(Twips::toPx(975), y, Twips::toPx(3390) - 1, y);
}
