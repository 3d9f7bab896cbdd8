/*
 * Keeps one loading splash behind a guarded pointer. showText creates it on first call, centres it
 * and makes it topmost, then sets its text and shows it. unload closes and deletes it, and current
 * reports it. Sizes are given in twips converted to pixels. paintEvent draws a blue gradient with
 * a one-pixel frame behind the label.
 */
#include "core/Form3.h"
#include "core/CentreOnScreen.h"
#include "core/SetTopmost.h"
#include "core/Twips.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {
// QPointer turns null if the splash is deleted elsewhere, so showText then builds a new one.
QPointer<Form3> &instancePointer()
{
    static QPointer<Form3> splash;
    return splash;
}
} // namespace

Form3::Form3() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("读取中..."));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Twips::toPx(4200), Twips::toPx(705));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(Twips::rect(60, 0, 720, 720));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(Twips::rect(930, 270, 3165, 285));
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

Form3::~Form3() = default;

Form3 *Form3::showText(const QString &text)
{
    Form3 *splash = instancePointer();
    if (!splash) {
        splash = new Form3;
        instancePointer() = splash;
        CentreOnScreen(splash);
        SetTopmost(splash);
    }
    splash->m_label->setText(text);
    splash->show();
    splash->raise();
    return splash;
}

void Form3::unload()
{
    if (Form3 *splash = instancePointer()) {
        // Cleared before closing, so anything run during close sees current() as nullptr.
        instancePointer() = nullptr;
        splash->close();
        delete splash;
    }
}

Form3 *Form3::current()
{
    return instancePointer();
}

QString Form3::text() const
{
    return m_label->text();
}

void Form3::paintEvent(QPaintEvent *)
{
    // The background picture: a soft blue band with a thin frame.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(236, 244, 255));
    g.setColorAt(1, QColor(184, 208, 240));
    p.fillRect(rect(), g);
    p.setPen(QColor(90, 120, 170));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
