/*
 * Builds the search window over the local list and runs its one search. The typed keyword is
 * trimmed and passed to SongSearch. The rows found are either selected in the shared selection
 * model or kept while every other row is removed from the model. The dialog closes by accept after
 * a search and by reject from the close button. A search on an empty list does nothing and leaves
 * the window open.
 */
#include "library/local/frmSearch.h"
#include "core/SongListModel.h"
#include "controls/CheckMark.h"
#include "core/RowSelection.h"
#include "library/local/SongSearch.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

frmSearch::frmSearch(SongListModel &model, QItemSelectionModel &selection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_model(model), m_selection(selection)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("搜索歌曲"));
    setFixedSize(410, 250);

    auto *intro = new QLabel(QStringLiteral("  输入您要查找的关键字,点击搜索按钮,本地列表框里将显示您查找到的结果."), this);
    intro->setObjectName(QStringLiteral("Label1(0)"));
    intro->setWordWrap(true);
    intro->setGeometry(12, 8, 386, 36);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("TabXSearch"));
    tabs->setGeometry(12, 48, 386, 150);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PICCont"));
    // The tab's data names the search kind; the keyword tab is the only one added.
    const int tab = tabs->addTab(panel, style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("关键字"));
    tabs->tabBar()->setTabData(tab, QStringLiteral("KeySearch"));

    auto *prompt = new QLabel(QStringLiteral("以关键字在结果中查询歌曲"), panel);
    prompt->setObjectName(QStringLiteral("Label1(1)"));
    prompt->setGeometry(30, 10, 320, 18);
    m_keyword = new QLineEdit(panel);
    m_keyword->setObjectName(QStringLiteral("TextSearch"));
    m_keyword->setGeometry(30, 32, 320, 24);
    m_exact = new CheckMark(panel);
    m_exact->setObjectName(QStringLiteral("CheckMarkX(0)"));
    m_exact->setGeometry(30, 66, 300, 17);
    m_exact->setCaption(QStringLiteral("精确查找关键字"));
    m_exact->setChecked(0);
    m_remove = new CheckMark(panel);
    m_remove->setObjectName(QStringLiteral("CheckMarkX(1)"));
    m_remove->setGeometry(30, 86, 300, 17);
    m_remove->setCaption(QStringLiteral("将本地列表中不符合查找条件的歌曲去除"));
    m_remove->setChecked(0);

    auto *searchButton = new QPushButton(QStringLiteral("搜  索"), this);
    searchButton->setObjectName(QStringLiteral("isButtonSearch"));
    searchButton->setGeometry(220, 210, 84, 26);
    searchButton->setDefault(true);
    auto *closeButton = new QPushButton(QStringLiteral("关 闭"), this);
    closeButton->setObjectName(QStringLiteral("isButton1"));
    closeButton->setGeometry(314, 210, 84, 26);
    connect(searchButton, &QPushButton::clicked, this, &frmSearch::search);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Text typed as soon as the window opens goes into the keyword.
    m_keyword->setFocus();
}

void frmSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the whole geometry of its own screen, or on the primary screen when it has none
    // yet. With a 1920 by 1080 screen at 0,0 and a frame 420 wide, x is (1920 - 420) / 2 = 750.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - frameGeometry().width()) / 2,
             area.y() + (area.height() - frameGeometry().height()) / 2);
    }
}

void frmSearch::search()
{
    if (m_model.count() == 0)
        return;
    const QVector<int> matching =
        SongSearch::matchingRows(m_model, SongSearch::keywordOf(m_keyword->text()), m_exact->Checked() == 1);
    if (m_remove->Checked() == 1) {
        // Rows are marked in one flag per row, so the rows to drop come out in ascending order,
        // each once, even if a row were reported twice. With 5 rows and matches 3 and 1, rows 0, 2
        // and 4 are removed.
        QVector<bool> keep(m_model.count(), false);
        for (int row : matching)
            keep[row] = true;
        QVector<int> others;
        for (int row = 0; row < keep.size(); ++row)
            if (!keep[row])
                others.append(row);
        m_model.removeRowList(others);
    } else {
        // Without removal nothing leaves the list; the matches only become the selection.
        RowSelection::select(m_selection, matching);
    }
    accept();
}
