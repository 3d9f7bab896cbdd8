/*
 * Builds the main window's whole widget tree from static tables: the menus and context menus
 * become named QActions, the toolbar buttons forward to those actions, three stacked pages sit
 * over a bottom tab strip, and three song lists each get their own model. Every control is placed
 * at a design rectangle in twips and registered with ProportionalLayout, so resizes and
 * window-state changes rescale the controls and then re-run ShowTabPage to bring the selected page
 * back in front. Mouse releases on the list viewports arrive through the event filter and pop up
 * the matching context menu. Closing waits while OperationGuard is held; otherwise it runs the
 * unload callback once.
 */
#include "app/Form1.h"
#include "app/FrameRules.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/ProportionalLayout.h"
#include "core/SongListModel.h"
#include "core/Twips.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <utility>

namespace {

// The design size of the client area, twips.
constexpr double DesignClientW = 11970;
constexpr double DesignClientH = 8835;

// One entry of a menu table. A null name marks a separator, and a null shortcut means the item has
// none.
struct MenuItem
{
    const char *name;    // nullptr: separator
    const char *caption;
    const char *shortcut;
};

// Ties a tab's key, which is stored as tab data, to its caption, to the objectName of the page
// widget that ShowTabPage brings forward, and to the text written into Label1(0).
struct TabInfo
{
    const char *key;
    const char *caption;
    const char *page;
    const char *description;
};

// The order here is the tab order. ToolbarButtonClick relies on the player tab being at index 2.
const TabInfo Tabs[] = {
    {"localfile", "本地", "Picture2",
     " 这里显示您选择的本地硬盘上的磁盘上文件夹里所有的歌曲文件。您可以选择歌曲添加到欲上传文件列表中。"},
    {"order", "同步列表", "Picture3", " 等待执行同步上传的文件列表及歌曲文件信息。"},
    {"player", "播放器", "Picture4", " 这里显示您的mp3播放器中的音乐文件详细信息."},
};

// One toolbar entry. target is the objectName of the action triggered on a click, or null for
// "info", which switches tabs instead. icon is not used for separators or for the eject key.
struct ToolButton
{
    const char *key;     // nullptr: separator
    const char *caption;
    const char *tooltip;
    const char *target;  // the menu item the button stands for
    QStyle::StandardPixmap icon;
};

// Buttons 3, 5, 9 and 12 are separators.
const ToolButton ToolButtons[] = {
    {"key_openfile", "", "添加单个或多个音乐文件", "MNU_OPEN", QStyle::SP_FileIcon},
    {"Opendir", "", "添加文件夹", "MNU_OPENJia", QStyle::SP_DirOpenIcon},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"go", "传输  ", "执行传输命令", "gotheorder", QStyle::SP_ArrowRight},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"ejet", "", "解锁并弹出可移动存储器", "RemoveUSB", QStyle::SP_CustomBase}, // drawn: toolButtonIcon
    {"searchdisk", "", "寻找可管理设备", "Search", QStyle::SP_BrowserReload},
    {"changedir", "", "更改传输目的", "setTrans", QStyle::SP_FileDialogDetailedView},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"about", "", "关于软件", "MNUAbout", QStyle::SP_MessageBoxInformation},
    {"quit", "", "关闭软件", "MNU_exit", QStyle::SP_DialogCloseButton},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"info", "", "显示当前播放器磁盘信息", nullptr, QStyle::SP_DriveHDIcon},
};
// The table's length, used both to build the toolbar and to look a button up by key.
constexpr int ToolButtonCount = int(sizeof(ToolButtons) / sizeof(ToolButtons[0]));

// Every builder goes through this. It reparents the widget, names it so findChild can locate it,
// converts its twip rectangle to pixels and registers it for proportional resizing, then returns
// the same pointer for chaining.
template <typename W>
W *place(W *w, QWidget *parent, const char *name, double l, double t, double wd, double h)
{
    w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(Twips::rect(l, t, wd, h));
    ProportionalLayout::markControl(w);
    return w;
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, double l, double t, double wd, double h)
{
    auto *lbl = place(new QLabel(text), parent, name, l, t, wd, h);
    lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return lbl;
}

// A label sized to its text at a design place.
QLabel *autoLabel(QWidget *parent, const char *name, const QString &text, double l, double t)
{
    // The 15x15 size is only a starting value; adjustSize replaces it with the text's own size, so
    // only the left and top come from the design.
    auto *lbl = addLabel(parent, name, text, l, t, 15, 15);
    lbl->adjustSize();
    return lbl;
}

QWidget *pictureBox(QWidget *parent, const char *name, double l, double t, double wd, double h)
{
    auto *w = place(new QWidget, parent, name, l, t, wd, h);
    // Filling the background makes the page opaque, so a page raised in front hides the pages
    // behind it.
    w->setAutoFillBackground(true);
    return w;
}

// The eject sign (a triangle over a bar), for a theme that has no "media-eject".
QIcon drawnEjectIcon()
{
    QIcon icon;
    // Three pixmap sizes let QIcon pick the closest one for whatever icon size the toolbar asks
    // for.
    for (const int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x30, 0x30));
        // Scales from a 24-unit design grid. At size 16, s is about 0.667, so the triangle's apex
        // lands at (8, 2) and the bar is 12 wide.
        const double s = size / 24.0;
        const QPointF triangle[3] = {{12 * s, 3 * s}, {21 * s, 14 * s}, {3 * s, 14 * s}};
        p.drawPolygon(triangle, 3);
        p.drawRect(QRectF(3 * s, 17 * s, 18 * s, 4 * s));
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon toolButtonIcon(const QStyle *style, const ToolButton &b)
{
    // The eject button uses the theme's icon when the theme has one and the drawn fallback
    // otherwise. Every other button takes its style's standard pixmap.
    if (qstrcmp(b.key, "ejet") == 0)
        return QIcon::fromTheme(QStringLiteral("media-eject"), drawnEjectIcon());
    return style->standardIcon(b.icon);
}

// The two frames of the playing icon: a note, drawn in two shades.
QPixmap noteFrame(const QColor &colour)
{
    // The pixmap has a fixed 24x24 size. The two frames built in buildPages differ only in colour.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(colour);
    // Two filled note heads, then a stem on each head's right side, then a beam joining the stem
    // tops.
    p.drawEllipse(QRectF(4, 15, 7, 5));
    p.drawEllipse(QRectF(14, 13, 7, 5));
    p.drawLine(QPointF(10.5, 17), QPointF(10.5, 4));
    p.drawLine(QPointF(20.5, 15), QPointF(20.5, 2));
    p.drawLine(QPointF(10.5, 4), QPointF(20.5, 2));
    return pm;
}

} // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quavermoor"));

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);

    // The order of these calls matters: buildLists looks up the page widgets that buildPages
    // created, and connectCommands looks up actions that buildMenus created.
    buildMenus();
    buildToolbar();
    buildPages();
    buildLists();
    connectCommands();
    // The device services write the player's figures into these.
    m_figures.window = this;
    // bindMain runs only after buildToolbar and buildPages have filled m_figures' control
    // pointers.
    PlayerControls::bindMain(m_figures);

    // Both timers start at once, with periods of 500 ms and 300 ms. Other code reaches their
    // timeouts through Timer() and Timer1().
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(500);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(300);
    m_timer->start();
    m_timer1->start();

    // The design size: the client area first, the window around it.
    m_client->resize(Twips::toPx(DesignClientW), Twips::toPx(DesignClientH));
    // The window's height adds the menu bar's preferred height to the client height, so the client
    // area keeps the design size. The toolbar lives inside the client, not as a window toolbar, so
    // it needs no room of its own.
    resize(m_client->width(), m_client->height() + menuBar()->sizeHint().height());

    // A refused command says why in the page's description line, which every page shows.
    QPointer<QLabel> status = label(QStringLiteral("Label1(0)"));
    // The label is held through a QPointer. A status text that arrives after the label is
    // destroyed is therefore dropped rather than written to a deleted widget.
    OperationGuard::instance().setStatusLine([status](const QString &text) {
        if (status)
            status->setText(text);
    });
}

Form1::~Form1()
{
    // Runs in the destructor body, before QObject cleanup destroys the child widgets that
    // m_figures points to.
    PlayerControls::unbindMain(this);
}

void Form1::buildMenus()
{
    // inBar false marks the context menus pop1, pop2 and pop3. They are owned by the window but
    // never added to the menu bar; ListMouseUp pops them up by name.
    const struct
    {
        const char *name;
        const char *caption;
        bool inBar;
        std::initializer_list<MenuItem> items;
    } menus[] = {
        {"MNU_file", "文件(&F)", true,
         {{"MNU_OPEN", "添加文件...", "Ctrl+O"}, {"MNU_OPENJia", "添加文件夹(&P)", nullptr},
          {nullptr, nullptr, nullptr},
          {"OpenMusicList", "打开歌曲列表(&K)", nullptr}, {"SaveTheMusicList", "保存本地文件列表(&B)", nullptr},
          {nullptr, nullptr, nullptr},
          {"MNU_GO", "应用传输", "F5"},
          {nullptr, nullptr, nullptr},
          {"MNU_exit", "关闭程序(&X)", nullptr}}},
        {"mnuTrans", "同步(&N)", true, {{"setTrans", "设置传输项...(&E)", nullptr}}},
        {"MNUSET", "工具(&T)", true,
         {{"MNU_SET", "程序设置(&T)", nullptr}, {nullptr, nullptr, nullptr},
          {"RemoveUSB", "解锁并移除播放器(&R)", nullptr}, {"Search", "搜索并设置可插拔磁盘(&C)", nullptr}}},
        {"MNUAOUBT", "关于(&H)", true,
         {{"MNUHelp", "帮助(&P)", nullptr}, {nullptr, nullptr, nullptr},
          {"Update", "给作者提建议(&U)", nullptr}, {"GotoWeb", "访问Quavermoor主页(&W)", nullptr},
          {nullptr, nullptr, nullptr},
          {"softMade", "<定制此软件>", nullptr}, {"MNUAbout", "关于Quavermoor(&A)", nullptr}}},
        {"pop1", "pop", false,
         {{"addtomp3", "添加选中至预备(&A)   键Enter", nullptr}, {"Addall", "添加全部歌曲(&L)", nullptr},
          {nullptr, nullptr, nullptr},
          {"Savethelist", "列表保存为...", nullptr},
          {nullptr, nullptr, nullptr},
          {"musicon", "试听歌曲    (双击)", nullptr}, {"stopit", "停止试听", nullptr},
          {"checkthefile", "查看歌曲详细信息...(&C)", nullptr},
          {nullptr, nullptr, nullptr},
          {"DelfileReal", "物理删除此文件   Ctrl+Del", nullptr},
          {nullptr, nullptr, nullptr},
          {"mnudel", "删除选中记录   键Del", nullptr}, {"mnuclear", "列表清除(&Q)", nullptr},
          {nullptr, nullptr, nullptr},
          {"selopsite", "反向选择(&P)", nullptr},
          {nullptr, nullptr, nullptr},
          {"SearchMusic", "在结果中搜索歌曲...(&S)", nullptr}}},
        {"pop3", "pop3", false,
         {{"LRCget", "为此歌曲匹配歌词", "Ctrl+L"},
          {nullptr, nullptr, nullptr},
          {"MP3DEL", "删除播放器上选中歌曲", nullptr}, {"Delall", "删除所有歌曲", nullptr},
          {nullptr, nullptr, nullptr},
          {"back", "将全部歌曲同步回硬盘...", nullptr},
          {nullptr, nullptr, nullptr},
          {"Checkthemp3inmp3", "查看歌曲详细信息...(&C)", nullptr}, {"fresh", "重新从播放器中加载", nullptr}}},
        {"pop2", "pop2", false,
         {{"delsel", "删除选中命令           Del键", nullptr}, {"Clearall", "清除所有命令(&Q)", nullptr},
          {nullptr, nullptr, nullptr},
          {"reCalc", "重新判断播放器容量", nullptr},
          {nullptr, nullptr, nullptr},
          {"gotheorder", "确认执行所有", nullptr}}},
    };

    for (const auto &m : menus) {
        auto *menu = new QMenu(QString::fromUtf8(m.caption), this);
        menu->setObjectName(QString::fromLatin1(m.name));
        // The menu's own action carries the menu's name, so action() with a menu name finds it
        // too.
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const MenuItem &item : m.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(QString::fromLatin1(item.name));
            if (item.shortcut) {
                // The shortcut is parsed from portable text such as "Ctrl+O" or "F5".
                a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                // Shortcuts of the context menus work while the menu is closed, too.
                if (!m.inBar)
                    addAction(a);
            }
        }
        if (m.inBar)
            menuBar()->addMenu(menu);
    }
}

void Form1::buildToolbar()
{
    // The toolbar is an ordinary child of the client at a twip rectangle rather than a docked
    // toolbar, so it scales with the other controls.
    m_toolbar = place(new QToolBar, m_client, "Toolbar", 0, 15, 11910, 435);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    for (int i = 0; i < ToolButtonCount; ++i) {
        const ToolButton &b = ToolButtons[i];
        QAction *a = nullptr;
        if (!b.key) {
            a = m_toolbar->addSeparator();
        } else {
            a = m_toolbar->addAction(toolButtonIcon(style(), b), QString::fromUtf8(b.caption));
            a->setObjectName(QString::fromLatin1(b.key));
            a->setProperty("key", QString::fromLatin1(b.key));
            a->setToolTip(QString::fromUtf8(b.tooltip));
            // Captures the 1-based position and reads the key back from the action's property,
            // giving the same two arguments the toolbar's ButtonClick passes.
            connect(a, &QAction::triggered, this, [this, i, a] {
                ToolbarButtonClick(i + 1, a->property("key").toString());
            });
        }
        // Every entry records its 1-based index, separators included, matching toolbarButton's
        // count. For example, index 6 is ejet.
        a->setProperty("btnIndex", i + 1);
        // The info button's action is handed to the player controls; it has no menu target.
        if (b.key && qstrcmp(b.key, "info") == 0)
            m_figures.info = a;
    }
}

void Form1::buildPages()
{
    // Picture1 is the parent of the tab strip, the description line and all three pages, so they
    // scale together.
    QWidget *picture1 = place(new QWidget, m_client, "Picture1", 0, 420, 12075, 8535);

    m_tabStrip = place(new QTabWidget, picture1, "TabStrip1", 15, 540, 11940, 7875);
    // The tabs lie along the bottom, below the pages.
    m_tabStrip->setTabPosition(QTabWidget::South);
    for (const TabInfo &t : Tabs) {
        // The tab's own page is an empty widget. The visible pages are the picture boxes below,
        // stacked over the tab area and brought forward by ShowTabPage.
        const int i = m_tabStrip->addTab(new QWidget, QString::fromUtf8(t.caption));
        m_tabStrip->tabBar()->setTabData(i, QString::fromLatin1(t.key));
    }
    // Label1(0) is the one description line: ShowTabPage writes it on every tab change, and
    // refused commands write their status into it.
    addLabel(picture1, "Label1(0)", QString(), 660, 180, 11145, 285);

    QWidget *p2 = pictureBox(picture1, "Picture2", 60, 570, 11865, 7515);
    // The order and player pages start at 60000 twips, far outside the visible area. ShowTabPage
    // moves a page in when its tab is chosen, and only the local page starts in view.
    QWidget *p3 = pictureBox(picture1, "Picture3", 60000, 570, 11865, 7515);
    QWidget *p4 = pictureBox(picture1, "Picture4", 60000, 570, 11865, 7515);

    // Local page: the list, its count, the match bar and the preview panel.
    addLabel(p2, "Labelmp3", QStringLiteral("当前没有添加本地歌曲。"), 120, 6330, 5400, 255);
    m_figures.Lbl_SignReady = addLabel(p2, "Lbl_SignReady", QStringLiteral("音乐文件与容量匹配(0.00%)"), 120, 6660, 5400, 255);
    // The window and the player controls keep the same bar pointer.
    m_figures.PBarToUp = m_pBarToUp = place(new ProgressBar, p2, "PBarToUp", 120, 6960, 5600, 300);
    m_pBarToUp->setMax(100);

    QLabel *label7 = autoLabel(p2, "Label7", QStringLiteral("歌曲播放与试听"), 6225, 6360);
    label7->setStyleSheet(QStringLiteral("color: rgb(0, 0, 64);"));
    const QPixmap frames[2] = {noteFrame(QColor(0, 0, 160)), noteFrame(QColor(90, 140, 255))};
    for (int i = 0; i < 2; ++i) {
        // Both note frames share one rectangle. imgMusicON(1), the lighter one, is created last
        // and so lies on top.
        auto *img = place(new QLabel, p2, i == 0 ? "imgMusicON(0)" : "imgMusicON(1)", 5860, 6290, 360, 360);
        img->setPixmap(frames[i]);
        img->setAlignment(Qt::AlignCenter);
    }
    // Slider1 is the placeholder that replaceControl can swap out. It copies this slider's
    // geometry, Tag and visibility, but not its range.
    auto *slider = place(new QSlider(Qt::Horizontal), p2, "Slider1", 6165, 6675, 5685, 120);
    slider->setRange(0, 1000);
    QLabel *lblTime = autoLabel(p2, "lblTime", QString(), 11625, 6435);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTime->setStyleSheet(QStringLiteral("color: rgb(0, 0, 64);"));
    addLabel(p2, "lblmuiscinfo", QString(), 6270, 6930, 3660, 180);
    addLabel(p2, "lblHz_Bit", QString(), 6270, 7140, 2295, 210);
    auto *tbr = place(new QToolBar, p2, "tbr", 9975, 6870, 1770, 570);
    tbr->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbr->setIconSize(QSize(16, 16));
    tbr->setContentsMargins(0, 0, 0, 0);
    tbr->layout()->setSpacing(0);
    tbr->setStyleSheet(QStringLiteral("QToolBar { border: none; padding: 0px; } QToolButton { padding: 0px; margin: 0px; }"));
    const struct { const char *key; const char *text; QStyle::StandardPixmap icon; } previewButtons[] = {
        {"Play", "播放", QStyle::SP_MediaPlay},
        {"pause", "暂停", QStyle::SP_MediaPause},
        {"stop", "停止", QStyle::SP_MediaStop},
    };
    for (const auto &b : previewButtons) {
        QAction *a = tbr->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.text));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setProperty("key", QString::fromLatin1(b.key));
        // Three buttons share the design width.
        if (QWidget *button = tbr->widgetForAction(a))
            button->setFixedWidth(tbr->width() / 3 - 1);
    }

    // Order page: the summary labels and the run button.
    addLabel(p3, "LblFiletoUp", QString(), 120, 6750, 7000, 255);
    addLabel(p3, "LblTotalSize", QString(), 120, 7080, 7000, 255);
    place(new QPushButton(QStringLiteral("执行全部(&U)")), p3, "isButton", 10140, 6780, 1560, 420);

    // Player page: the capacity bar, the disk figures and the list's summary.
    m_figures.ProBarU = m_proBarU = place(new ProgressBar, p4, "ProBarU", 120, 5850, 6000, 300);
    m_proBarU->setMax(100);
    m_proBarU->setTextStyle(3);
    // The capacity bar shows the no-player text until the device side writes its figures.
    m_proBarU->setText(QString::fromUtf16(PlayerInfo::NoPlayerText));
    m_figures.lblMBinMp3 = addLabel(p4, "lblMBinMp3", QString(), 6300, 5872, 5400, 255);
    m_figures.Labelallspace = addLabel(p4, "Labelallspace", QString(), 120, 6300, 5600, 255);
    m_figures.Labelused = addLabel(p4, "Labelused", QString(), 120, 6630, 5600, 255);
    m_figures.Labelfree = addLabel(p4, "Labelfree", QString(), 120, 6960, 5600, 255);
    m_figures.Labelcipan = addLabel(p4, "Labelcipan", QString(), 6300, 6300, 5400, 255);
    m_figures.lblInfo = addLabel(p4, "lblInfo", QString(), 6300, 6630, 5400, 255);
    m_figures.lblInfo2 = addLabel(p4, "lblInfo2", QString(), 6300, 6960, 5400, 255);

    // Off the visible area: the row-colour surface and the player-disk text used as state.
    place(new QWidget, m_client, "picGreenbar", 12300, 1590, 945, 195)->hide();
    // Also placed past the right edge. Its text serves as state, not as something shown.
    m_figures.Labelpanfu = addLabel(m_client, "Labelpanfu", QString(), 12375, 930, 1110, 180);

    // A tab change only brings its page forward; the tab widget's empty pages are never used.
    connect(m_tabStrip, &QTabWidget::currentChanged, this, [this] { ShowTabPage(selectedTabKey()); });
}

void Form1::buildLists()
{
    const QVector<ListColumn> columns[3] = {ListColumns::localColumns(), ListColumns::orderColumns(),
                                            ListColumns::playerColumns()};
    const char *names[3] = {"ListView1", "ListView2", "ListView3"};
    const char *pages[3] = {"Picture2", "Picture3", "Picture4"};
    // Each list fills its page from the top down to that page's summary controls. For example, the
    // player list ends at 5760 twips, just above the capacity bar at 5850.
    const double heights[3] = {6255, 6660, 5760};
    for (int i = 0; i < 3; ++i) {
        m_models[i] = new SongListModel(columns[i], this);
        m_models[i]->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Model"));
        // Pages are found by name, which is why buildPages must run first; a missing page would
        // give a null parent.
        auto *view = place(new QTreeView, findChild<QWidget *>(QString::fromLatin1(pages[i])), names[i], 0, 0,
                           11865, heights[i]);
        view->setModel(m_models[i]);
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setAllColumnsShowFocus(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setIconSize(QSize(16, 16));
        // The views raise no context-menu event. The menus come from mouse releases through
        // eventFilter, so FrameRules decides first whether a menu appears.
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->header()->setStretchLastSection(false);
        view->header()->setSectionsMovable(false);
        // Clicks land on the viewport, not on the view itself, so the filter goes there.
        view->viewport()->installEventFilter(this);
        m_views[i] = view;
    }
    // Only the local list's header is clickable, and only it sorts.
    m_views[0]->header()->setSectionsClickable(true);
    connect(m_views[0]->header(), &QHeaderView::sectionClicked, this, &Form1::ColumnClick);
}

void Form1::connectCommands()
{
    // Goes through close(), so the exit item takes the same path through closeEvent as the close
    // box.
    connect(action(QStringLiteral("MNU_exit")), &QAction::triggered, this, &QWidget::close);
    connect(menu(QStringLiteral("MNU_file")), &QMenu::aboutToShow, this, [this] {
        // Recomputed on every opening, so the save item follows the current row count of the local
        // list.
        FrameRules::FileMenuOpening(localModel()->count(), action(QStringLiteral("SaveTheMusicList")));
    });
}

QAction *Form1::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QMenu *Form1::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

QLabel *Form1::label(const QString &name) const
{
    return findChild<QLabel *>(name);
}

QAction *Form1::toolbarButton(int index) const
{
    const QList<QAction *> actions = m_toolbar->actions();
    // Counts separators the same way the button table does. An index below 1 or past the end gives
    // nullptr.
    return index >= 1 && index <= actions.size() ? actions[index - 1] : nullptr;
}

void Form1::ToolbarButtonClick(int btnIndex, const QString &sKey)
{
    // Buttons are matched by key, not by btnIndex; an unknown key does nothing.
    for (int i = 0; i < ToolButtonCount; ++i) {
        const ToolButton &b = ToolButtons[i];
        if (!b.key || sKey != QLatin1String(b.key))
            continue;
        if (!b.target) {
            // "info": the player page, through the tab strip's own selection.
            m_tabStrip->setCurrentIndex(2);
            return;
        }
        if (QAction *a = action(QString::fromLatin1(b.target)))
            a->trigger();
        // After the search action has run, the search button (index 7) is set back to normal
        // through option 9.
        if (sKey == QLatin1String("searchdisk"))
            ChangeBtnProperty(9, btnIndex, 0);
        return;
    }
}

void Form1::ChangeBtnProperty(int intOption, int intI, const QVariant &newValue)
{
    QAction *a = toolbarButton(intI);
    if (!a)
        return;
    // Any option other than 1 or 9 is ignored.
    if (intOption == 1) {
        a->setText(newValue.toString());
        a->setIconText(newValue.toString());
    } else if (intOption == 9) {
        // A value of 0 makes the button both unchecked and no longer checkable, so a later click
        // does not toggle it.
        a->setCheckable(newValue.toInt() != 0);
        a->setChecked(newValue.toInt() != 0);
        if (QWidget *button = m_toolbar->widgetForAction(a))
            button->update();
    }
}

QString Form1::selectedTabKey() const
{
    // When no tab is current, the index is -1 and the empty data gives an empty key, which
    // ShowTabPage ignores.
    return m_tabStrip->tabBar()->tabData(m_tabStrip->currentIndex()).toString();
}

QWidget *Form1::page(const QString &key) const
{
    // Maps a tab key to its picture box through Tabs; an unknown key gives nullptr.
    for (const TabInfo &t : Tabs)
        if (key == QLatin1String(t.key))
            return findChild<QWidget *>(QString::fromLatin1(t.page));
    return nullptr;
}

void Form1::ShowTabPage(const QString &key)
{
    for (const TabInfo &t : Tabs) {
        if (key != QLatin1String(t.key))
            continue;
        label(QStringLiteral("Label1(0)"))->setText(QString::fromUtf8(t.description));
        QWidget *p = page(key);
        // Keeps the page's vertical place and sets only its left edge, from FrameRules' value for
        // the window state. This also brings a page parked at 60000 twips into view.
        p->move(Twips::toPx(FrameRules::pageLeftTwips(windowState())), p->y());
        // The raised page covers the others, which stay where they are.
        p->raise();
        return;
    }
}

void Form1::ColumnClick(int column)
{
    m_sorted = true;
    m_sortColumn = column;
    // The one shared order flips on every click, whatever column is clicked. For example, clicking
    // column 2 after column 1 sorted ascending sorts column 2 descending.
    m_sortOrder = FrameRules::flippedOrder(m_sortOrder);
    ListView1()->header()->setSortIndicatorShown(true);
    ListView1()->header()->setSortIndicator(column, m_sortOrder);
    resortLocalList();
}

void Form1::resortLocalList()
{
    // Does nothing until a header has been clicked once.
    if (m_sorted)
        localModel()->sortByColumn(m_sortColumn, m_sortOrder);
}

void Form1::ListMouseUp(int list, Qt::MouseButton button, const QPoint &globalPos)
{
    // list is 1-based; any other value is ignored.
    if (list < 1 || list > 3)
        return;
    const int rows = m_models[list - 1]->count();
    bool popup = false;
    if (list == 1)
        popup = FrameRules::LocalListMouseUp(rows, button, ChosenPlayer::instance().isChosen(),
                                             action(QStringLiteral("Addall")), action(QStringLiteral("addtomp3")));
    else
        popup = FrameRules::popupOnMouseUp(rows, button);
    if (popup)
        menu(QString::fromLatin1(list == 1 ? "pop1" : list == 2 ? "pop2" : "pop3"))->popup(globalPos);
}

void Form1::replaceControl(const QString &name, QWidget *replacement)
{
    QWidget *old = findChild<QWidget *>(name);
    // A missing name, or a replacement that is already the control, does nothing.
    if (!old || old == replacement)
        return;
    replacement->setParent(old->parentWidget());
    replacement->setObjectName(name);
    replacement->setGeometry(old->geometry());
    ProportionalLayout::markControl(replacement);
    replacement->setProperty("Tag", old->property("Tag"));
    // Visibility is taken relative to the parent, so a control on a page that is currently covered
    // keeps its own shown state.
    replacement->setVisible(old->isVisibleTo(old->parentWidget()));
    // After this, findChild by the name returns the replacement; pointers to the old widget held
    // elsewhere must not be used.
    delete old;
}

void Form1::Form_Resize()
{
    // After scaling, the selected page's left edge is applied again, because that edge depends on
    // the window state and not only on the scale.
    ProportionalLayout::ResizeLayout(m_client);
    if (ProportionalLayout::hasLayout(m_client))
        ShowTabPage(selectedTabKey());
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The client area gets its new size from the window's layout first.
    if (QLayout *l = layout())
        l->activate();
    Form_Resize();
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Maximising or restoring changes the page's left edge even when the size event alone would
    // not.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void Form1::closeEvent(QCloseEvent *event)
{
    OperationGuard &guard = OperationGuard::instance();
    // While an operation holds the guard, the close is refused. The callback from whenIdle calls
    // close() again, which re-enters here once the guard is free.
    if (guard.isHeld()) {
        // The running work ends at its next safe point first (the player list of start-up
        // too); the window closes after it.
        guard.requestStop();
        guard.showStatus(QString::fromUtf8(QuittingText));
        guard.whenIdle(this, [this] { close(); });
        event->ignore();
        return;
    }
    if (m_unload)
        std::exchange(m_unload, {})();
    event->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_views[i]->viewport()) {
                auto *me = static_cast<QMouseEvent *>(event);
                ListMouseUp(i + 1, me->button(), me->globalPosition().toPoint());
                break;
            }
        }
    }
    // The event is always passed on, so the views still handle their own mouse releases.
    return QMainWindow::eventFilter(watched, event);
}
