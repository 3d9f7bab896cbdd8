/*
 * Builds the delete confirmation dialog with a question, a file caption and yes/no buttons.
 * setQuestion replaces the texts before the dialog is shown. Every way out (buttons, Enter, Esc,
 * close box) sets m_answer, which the caller reads through answer() after exec().
 */
#include "app/frmShowMsg.h"
#include "app/ProgramLabel3D.h"
#include "core/Twips.h"
#include "controls/Label3D.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

frmShowMsg::frmShowMsg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowMsg"));
    setWindowTitle(QStringLiteral("Quavermoor"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Twips::toPx(6360), Twips::toPx(1635));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    // Uses the style's standard question icon at 24 by 24 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(24, 24));
    icon->setGeometry(Twips::rect(120, 240, 360, 360));

    m_tip = new QLabel(QStringLiteral("您确定删除此歌曲吗？"), this);
    m_tip->setObjectName(QStringLiteral("LabelTip"));
    m_tip->move(Twips::toPx(585), Twips::toPx(300));
    // Moved rather than given a geometry, so adjustSize fits the label to its text.
    m_tip->adjustSize();

    m_file = createProgramLabel3D(this, QStringLiteral("LabelFile"), Twips::rect(735, 750, 5400, 240),
                                  QStringLiteral("让生命去等候.mp3"));

    auto *note = new QLabel(QStringLiteral("该操作无法恢复!选择\"否\"则返回."), this);
    note->setObjectName(QStringLiteral("Label1"));
    note->move(Twips::toPx(405), Twips::toPx(1260));
    note->adjustSize();

    m_yes = new QPushButton(QStringLiteral("是"), this);
    m_yes->setObjectName(QStringLiteral("isButYes"));
    m_yes->setGeometry(Twips::rect(4035, 1185, 1035, 345));
    m_no = new QPushButton(QStringLiteral("否"), this);
    m_no->setObjectName(QStringLiteral("isButNo"));
    m_no->setGeometry(Twips::rect(5175, 1185, 1035, 345));
    for (QPushButton *b : {m_yes, m_no}) {
        // Auto-default is off so that Enter does not click the focused button; eventFilter handles
        // Enter instead.
        b->setAutoDefault(false);
        // The filter routes the buttons' key presses to this dialog's eventFilter first.
        b->installEventFilter(this);
    }
    connect(m_yes, &QPushButton::clicked, this, [this] { answerWith(true); });
    connect(m_no, &QPushButton::clicked, this, [this] { answerWith(false); });
    // Rejecting (Esc, the close box) answers no.
    connect(this, &QDialog::rejected, this, [this] { m_answer = false; });
}

void frmShowMsg::setQuestion(const QString &question, const QString &fileText)
{
    m_tip->setText(question);
    // Refits the label to the new question's length.
    m_tip->adjustSize();
    m_file->setCaption(fileText);
}

void frmShowMsg::answerWith(bool yes)
{
    m_answer = yes;
    // Both accept() and reject() end exec(). reject() also emits rejected, whose handler sets
    // m_answer to false, which matches here.
    if (yes)
        accept();
    else
        reject();
}

bool frmShowMsg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            answerWith(true);
            // Returning true consumes the key, so Enter answers yes even while "否" has focus.
            return true;
        }
        if (key == Qt::Key_Escape) {
            answerWith(false);
            return true;
        }
    }
    // All other events take the base class's normal path.
    return QDialog::eventFilter(watched, event);
}

void frmShowMsg::keyPressEvent(QKeyEvent *event)
{
    // Handles the same keys when focus is on the dialog itself rather than on a button; other keys
    // get QDialog's default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        answerWith(true);
    else if (event->key() == Qt::Key_Escape)
        answerWith(false);
    else
        QDialog::keyPressEvent(event);
}
