#include "library/Form6.h"
#include "core/CentreOnScreen.h"
#include "core/SharedState.h"
#include "core/Twips.h"
#include "controls/ProgressBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

namespace {
// One frame of a 60 Hz display.
constexpr qint64 FrameMs = 16;

QPointer<Form6> &instancePointer()
{
    static QPointer<Form6> window;
    return window;
}
} // namespace

Form6::Form6()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("正在同步..."));
    setFixedSize(Twips::toPx(6480), Twips::toPx(2010));

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(Twips::rect(180, 150, 480, 480));
    image->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));

    m_label1 = new QLabel(QStringLiteral("Quavermoor正在为您同步歌曲,请耐心等待..."), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::rect(810, 330, 5385, 195));

    m_lblFile = new QLabel(this);
    m_lblFile->setObjectName(QStringLiteral("lblFile"));
    m_lblFile->move(Twips::toPx(150), Twips::toPx(810));

    m_pBar = new ProgressBar(this);
    m_pBar->setObjectName(QStringLiteral("PBar"));
    m_pBar->setGeometry(Twips::rect(150, 1080, 6225, 255));
    m_pBar->setValue(0);
    m_pBar->setTheme(5);
    m_pBar->setTextStyle(3);
    m_pBar->setText(QStringLiteral("同步进行中..."));

    m_lblNumOfOrder = new QLabel(this);
    m_lblNumOfOrder->setObjectName(QStringLiteral("lblNumOfOrder"));
    m_lblNumOfOrder->setGeometry(Twips::rect(180, 1440, 4845, 195));

    m_btCancel = new QPushButton(QStringLiteral("取 消"), this);
    m_btCancel->setObjectName(QStringLiteral("BTcancel"));
    m_btCancel->setGeometry(Twips::rect(5310, 1590, 1035, 330));
    connect(m_btCancel, &QPushButton::clicked, this, &Form6::BTcancel_Click);

    m_repaintLater.setSingleShot(true);
    connect(&m_repaintLater, &QTimer::timeout, this, [this] {
        m_repaintDue = true;
        QEvent repaint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &repaint);
        m_repaintDue = false;
    });
}

Form6::~Form6() = default;

Form6 *Form6::showWindow(QWidget *owner)
{
    Form6 *window = instancePointer();
    if (!window) {
        window = new Form6;
        instancePointer() = window;
        CentreOnScreen(window);
    }
    window->keepAbove(owner);
    window->show();
    window->raise();
    return window;
}

void Form6::keepAbove(QWidget *owner)
{
    QWidget *top = owner ? owner->window() : nullptr;
    if (top == m_owner)
        return;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = top;
    if (!top)
        return;
    // A transient of the main window: window managers keep it above that window. Not its
    // child object, so the main window's lookups by control name never reach this window's.
    top->winId();
    winId();
    windowHandle()->setTransientParent(top->windowHandle());
    top->installEventFilter(this);
}

bool Form6::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the main window brings it forward; the cancel button must stay reachable.
    if (watched == m_owner && event->type() == QEvent::WindowActivate && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

void Form6::unload()
{
    if (Form6 *window = instancePointer()) {
        instancePointer() = nullptr;
        window->m_unloading = true;
        window->close();
        delete window;
    }
}

Form6 *Form6::current()
{
    return instancePointer();
}

void Form6::setFileText(const QString &text)
{
    // A long file name stays inside the window, cut in its middle so that its end shows.
    const int room = width() - m_lblFile->x() - Twips::toPx(150);
    m_lblFile->setText(m_lblFile->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    m_lblFile->setToolTip(text);
    m_lblFile->adjustSize();
    if (m_lblFile->width() > room)
        m_lblFile->resize(room, m_lblFile->height());
}

void Form6::BTcancel_Click()
{
    SharedState::instance().CancelSync = true;
    m_btCancel->setEnabled(false);
    m_label1->setText(QStringLiteral("正在为您取消同步任务,请稍侯..."));
    m_lblNumOfOrder->setText(QStringLiteral("正在传输时无法终止,请耐心等待当前歌曲传输完毕..."));
    m_lblNumOfOrder->adjustSize();
    emit cancelled();
}

bool Form6::event(QEvent *event)
{
    // A run of small songs changes the texts and the bar hundreds of times a second; each
    // repaint handed to the display holds up the run's next step, and no eye sees more than a
    // frame's. Qt asks for no other repaint until this one is done.
    if (event->type() == QEvent::UpdateRequest) {
        const qint64 wait = m_sinceRepaint.isValid() ? FrameMs - m_sinceRepaint.elapsed() : 0;
        if (!m_repaintDue && wait > 0) {
            if (!m_repaintLater.isActive())
                m_repaintLater.start(int(wait));
            return true;
        }
        m_sinceRepaint.start();
    }
    return QWidget::event(event);
}

void Form6::closeEvent(QCloseEvent *event)
{
    // Only the user's close box is turned into a cancel; the program quitting may close it.
    if (m_unloading || !event->spontaneous()) {
        event->accept();
        return;
    }
    // The loop that shows the window closes it; the close box asks it to stop instead.
    event->ignore();
    if (m_btCancel->isEnabled())
        BTcancel_Click();
}
