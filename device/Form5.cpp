/*
 * Builds the player-disk chooser: a wrapping explanation, a list of drive roots each shown with
 * the removable-drive icon, and select and close buttons, in a fixed 480×330 window centred on
 * screen. Its owner fills the list with setRoots and changes the texts and enabled states from
 * outside. The select button and a double-click on a row both emit selectRequested with the
 * selected row's text, and the close button rejects. Closing does not delete the dialog, so the
 * code that created it decides when it goes.
 */
#include "device/Form5.h"
#include "core/CentreOnScreen.h"
#include "core/ThickFrame.h"
#include "device/DriveIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const QString Form5::DesignCaption = QStringLiteral("选择您的Mp3播放器磁盘");
const QString Form5::NoDiskCaption = QStringLiteral("请接入您的Mp3播放器");
const QString Form5::SeveralText = QStringLiteral(
    "  程序在您的电脑上发现不止一个可插拔磁盘(磁盘种类包括移动硬盘、U盘、Mp3播放器、音乐手机内存卡、闪存式读卡器中的任何一种或几种),请您给程序指出哪个才是您需要操作的歌曲存储器。");
const QString Form5::NotFoundText = QStringLiteral(
    "   在您的电脑上未发现可移动的存储器(例如Mp3随身听、移动硬盘、优盘、含闪卡读卡器等),请将您的播放器插入计算机的可用USB接口。");
const QString Form5::SearchText = QStringLiteral(
    " 以下显示在您的电脑上发现的可移动的存储器(例如Mp3随身听、移动硬盘、优盘、含闪卡读卡器等),请选择您需要同步歌曲到的目的磁盘.");
const QString Form5::FoundText = QStringLiteral(
    "   在您的电脑上发现可移动的存储器(例如Mp3随身听、移动硬盘、优盘、含闪卡读卡器等),请选择您需要同步歌曲到的目的磁盘.");

Form5::Form5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(DesignCaption);
    // Only the hints named here: no minimise or maximise box under a window manager.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing only hides the dialog; whoever created it must delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_info = new QLabel(SeveralText, this);
    m_info->setObjectName(QStringLiteral("LabelInfo"));
    m_info->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    SetThickFrame(m_list, true);
    m_list->setIconSize(QSize(16, 16));
    m_select = new QPushButton(QStringLiteral("选 定(&O)"), this);
    m_select->setObjectName(QStringLiteral("isButton2"));
    auto *close = new QPushButton(QStringLiteral("关闭窗口(&X)"), this);
    close->setObjectName(QStringLiteral("isButton1"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // The root is read at the moment of the click, so it is empty when no row is selected;
    // receivers must check it.
    connect(m_select, &QPushButton::clicked, this, [this] { emit selectRequested(selectedRoot()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { emit selectRequested(selectedRoot()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The window cannot be resized, matching the fixed-size hint set above.
    setFixedSize(480, 330);
    CentreOnScreen(this);
}

void Form5::setInfoText(const QString &text) { m_info->setText(text); }
QString Form5::infoText() const { return m_info->text(); }
void Form5::setSelectEnabled(bool enabled) { m_select->setEnabled(enabled); }
void Form5::setListEnabled(bool enabled) { m_list->setEnabled(enabled); }

void Form5::setRoots(const QStringList &roots)
{
    // Clearing first makes every call replace the rows instead of adding to them; an empty list
    // leaves no rows.
    m_list->clear();
    // The row's text is the root itself, and roots() and selectedRoot() read that text back.
    for (const QString &root : roots)
        new QListWidgetItem(DriveIcon::removable(), root, m_list);
}

QStringList Form5::roots() const
{
    QStringList roots;
    // Rows are read in list order, so the result keeps the order given to setRoots.
    for (int i = 0; i < m_list->count(); ++i)
        roots.append(m_list->item(i)->text());
    return roots;
}

QString Form5::selectedRoot() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // A QListWidget allows a single selection by default, so the first selected item is the only
    // one; an empty string means nothing is chosen.
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}
