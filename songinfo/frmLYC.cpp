/*
 * Builds a frameless, fixed-size dialog whose whole face is an XPContainer holding labels, two
 * FlatTextBox fields, a search button, a five-column result list, a status label and two buttons,
 * placed in twips or pixels. The dialog is also the LyricsFinderView of its own m_finder. Searches
 * and downloads are handed to the finder, which drives the buttons, the status and the rows back
 * through the overridden view methods. The library is entered with 1 at the end of construction
 * and left with 0 once, in done or otherwise in the destructor, with m_started tracking which.
 */
#include "songinfo/frmLYC.h"
#include "core/CentreOnScreen.h"
#include "core/Fonts.h"
#include "core/Twips.h"
#include "controls/FlatTextBox.h"
#include "controls/PropertyBag.h"
#include "controls/XPContainer.h"
#include "songinfo/InputGate.h"
#include "songinfo/LyricsLibrary.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {
// The designed stored properties of the window's own controls.
PropertyBag containerDesign()
{
    PropertyBag bag;
    bag.set(QStringLiteral("HeaderLightColor"), 14740200u);
    bag.set(QStringLiteral("HeaderDarkColor"), 12768977u);
    bag.set(QStringLiteral("BackLightColor"), 16054519u);
    bag.set(QStringLiteral("BackDarkColor"), 15200237u);
    bag.set(QStringLiteral("BorderColor"), 0x80000001u);
    bag.set(QStringLiteral("TextColor"), 3295041u);
    bag.set(QStringLiteral("Caption"), QStringLiteral("为歌曲匹配歌词(V2008.9.18)"));
    bag.set(QStringLiteral("Theme"), 3);
    return bag;
}

PropertyBag textBoxDesign()
{
    PropertyBag bag;
    bag.set(QStringLiteral("Height"), 255);
    bag.set(QStringLiteral("Font"), SongFont(9));
    return bag;
}

// A translucent background lets the container's painting show through behind the text.
QLabel *transparentLabel(const QString &text, QWidget *parent, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(place);
    return label;
}

FlatTextBox *textBox(const char *name, QWidget *parent, int topTwips)
{
    auto *box = new FlatTextBox(parent);
    box->setObjectName(QLatin1String(name));
    // Both boxes share a left edge of 900 twips and a size of 2835 by 255 twips; only the top
    // differs, 1320 for the artist and 1650 for the title.
    box->setGeometry(Twips::rect(900, topTwips, 2835, 255));
    box->ReadProperties(textBoxDesign());
    return box;
}
} // namespace

// m_library is declared before m_finder, so it is bound before the finder receives it along with
// this dialog as its view.
frmLYC::frmLYC(LyricsLibrary &library, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_library(library), m_finder(library, *this)
{
    setObjectName(QStringLiteral("frmLYC"));
    setWindowTitle(QStringLiteral("为歌曲匹配歌词(2008.9.12)"));
    setFixedSize(Twips::toPx(9135), Twips::toPx(5985));

    m_container = new XPContainer(this);
    m_container->setObjectName(QStringLiteral("ctnLRC"));
    m_container->ReadProperties(containerDesign());
    // This comes after setFixedSize, so the panel covers the whole window.
    m_container->setGeometry(0, 0, width(), height());

    auto *intro = transparentLabel(
        QStringLiteral("  此插件可从网络上的歌词服务器向您的歌曲所在文件夹下载对应歌词并改名,请注意歌曲名称内尽量不要包含其他信息。"),
        m_container, QRect(16, 34, 577, 40));
    intro->setObjectName(QStringLiteral("Label1"));
    intro->setWordWrap(true);

    transparentLabel(QStringLiteral("歌手名:"), m_container, QRect(10, 85, 48, 22))->setObjectName(QStringLiteral("Label2"));
    transparentLabel(QStringLiteral("歌曲名:"), m_container, QRect(10, 107, 48, 22))->setObjectName(QStringLiteral("Label3"));
    m_artist = textBox("TxtArtistName", m_container, 1320);
    m_title = textBox("TxtMusicname", m_container, 1650);

    m_search = new QPushButton(QStringLiteral("   搜索歌词"), m_container);
    m_search->setObjectName(QStringLiteral("btnSearch"));
    m_search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_search->setGeometry(264, 92, 110, 30);

    m_list = new QTreeWidget(m_container);
    m_list->setObjectName(QStringLiteral("lsvLrc"));
    m_list->setGeometry(12, 136, 585, 196);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);

    m_count = transparentLabel(QStringLiteral("歌词匹配信息"), m_container, QRect(14, 340, 376, 22));
    m_count->setObjectName(QStringLiteral("lblCount"));

    m_download[0] = new QPushButton(QStringLiteral("  下载歌词"), m_container);
    m_download[0]->setObjectName(QStringLiteral("btnDownload(0)"));
    m_download[0]->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_download[0]->setGeometry(396, 356, 100, 30);
    m_download[1] = new QPushButton(QStringLiteral("关 闭"), m_container);
    m_download[1]->setObjectName(QStringLiteral("btnDownload(1)"));
    m_download[1]->setGeometry(504, 356, 92, 30);

    connect(m_search, &QPushButton::clicked, this, &frmLYC::btnSearch_Click);
    // Both buttons share one handler, told apart by index: 0 downloads and 1 closes.
    for (int i = 0; i < 2; ++i)
        connect(m_download[i], &QPushButton::clicked, this, [this, i] { btnDownload_Click(i); });

    // The load handler's work.
    CentreOnScreen(this);
    m_list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("歌手"), QStringLiteral("歌曲"),
                             QStringLiteral("歌词文件"), QStringLiteral("歌词地址")});
    // Widths are in twips, and a zero hides the column, so the address column still holds each
    // row's address while it is not shown.
    const int widths[5] = {550, 1600, 2600, 3800, 0};
    for (int c = 0; c < 5; ++c) {
        m_list->setColumnWidth(c, Twips::toPx(widths[c]));
        m_list->setColumnHidden(c, widths[c] == 0);
    }
    m_library.DllEnterPoint(1);
    // Set only after the library is entered, so that done and the destructor leave it only when it
    // was entered.
    m_started = true;
}

frmLYC::~frmLYC()
{
    if (m_started)
        m_library.DllEnterPoint(0);
}

void frmLYC::done(int result)
{
    // Cleared here so that the destructor does not leave the library a second time after the
    // dialog was closed.
    if (m_started) {
        m_library.DllEnterPoint(0);
        m_started = false;
    }
    QDialog::done(result);
}

void frmLYC::btnSearch_Click()
{
    // While the server is awaited the window takes no input but "关 闭" and its close box,
    // which end the wait at once (done abandons the search).
    InputGate gate({m_download[1]});
    // The gate is a local, so it lasts exactly as long as this search call.
    m_finder.search(m_title->Text(), m_artist->Text());
}

void frmLYC::btnDownload_Click(int index)
{
    if (index == 1)
        unload();
    else
        m_finder.download(m_title->Text());
}

void frmLYC::setSearchEnabled(bool on)
{
    m_search->setEnabled(on);
}

void frmLYC::setDownloadEnabled(bool on)
{
    m_download[0]->setEnabled(on);
}

void frmLYC::setStatus(const QString &text)
{
    m_count->setText(text);
    // repaint paints the label at once instead of on the next event-loop pass, so a status set in
    // the middle of a blocking search is seen.
    m_count->repaint();
}

void frmLYC::clearRows()
{
    m_list->clear();
}

void frmLYC::addRows(const QList<LyricRow> &rows)
{
    if (rows.isEmpty())
        return;
    // Looked up once: a look-up per row cost seconds on an answer of tens of thousands.
    const QIcon lrcIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    const QIcon otherIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const LyricRow &row : rows) {
        // The cell order matches the five header labels, and the address lands in the hidden fifth
        // column.
        auto *item = new QTreeWidgetItem({row.number, row.artist, row.title, row.fileName, row.address});
        item->setIcon(0, row.icon == 1 ? lrcIcon : otherIcon);
        // The raw icon code is kept on column 0 under Qt::UserRole, beside the icon picked from
        // it.
        item->setData(0, Qt::UserRole, row.icon);
        items.append(item);
    }
    // This is taken before adding, since the count is never zero afterwards.
    const bool wasEmpty = m_list->topLevelItemCount() == 0;
    m_list->addTopLevelItems(items);
    // The first row found is the chosen one until the user picks another.
    if (wasEmpty)
        m_list->setCurrentItem(items.constFirst());
}

int frmLYC::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString frmLYC::selectedNumber() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Returns the text of column 0, the number cell, of the first selected row, or an empty string
    // when nothing is selected.
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void frmLYC::unload()
{
    reject();
}
