/*
 * Checks the main window's built structure against tables. It covers each menu item's place, name,
 * caption and shortcut, and the four menubar menus as distinct from the three context menus. It
 * also covers the thirteen keyed toolbar buttons and the eject icon, the named design controls and
 * timers, and the player controls handed to device code. Finally it checks the list views' models
 * and column counts and the three keyed tabs. Each test builds its own Form1.
 */
#include "app/Form1.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "device/PlayerControls.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One expected menu entry; the name "-" marks a separator, and an empty shortcut means none.
struct ItemCase
{
    // The menu's object name, as passed to Form1::menu.
    const char *menu;
    const char *name;
    // UTF-8 text, compared with the action's text including its & mnemonic.
    const char *caption;
    // Portable key text; "" builds an empty QKeySequence.
    const char *shortcut;
};

// Every menu item with its menu, caption and shortcut, in menu order (separators as "-").
const ItemCase Items[] = {
    {"MNU_file", "MNU_OPEN", "添加文件...", "Ctrl+O"},
    {"MNU_file", "MNU_OPENJia", "添加文件夹(&P)", ""},
    {"MNU_file", "-", "", ""},
    {"MNU_file", "OpenMusicList", "打开歌曲列表(&K)", ""},
    {"MNU_file", "SaveTheMusicList", "保存本地文件列表(&B)", ""},
    {"MNU_file", "-", "", ""},
    {"MNU_file", "MNU_GO", "应用传输", "F5"},
    {"MNU_file", "-", "", ""},
    {"MNU_file", "MNU_exit", "关闭程序(&X)", ""},
    {"mnuTrans", "setTrans", "设置传输项...(&E)", ""},
    {"MNUSET", "MNU_SET", "程序设置(&T)", ""},
    {"MNUSET", "-", "", ""},
    {"MNUSET", "RemoveUSB", "解锁并移除播放器(&R)", ""},
    {"MNUSET", "Search", "搜索并设置可插拔磁盘(&C)", ""},
    {"MNUAOUBT", "MNUHelp", "帮助(&P)", ""},
    {"MNUAOUBT", "-", "", ""},
    {"MNUAOUBT", "Update", "给作者提建议(&U)", ""},
    {"MNUAOUBT", "GotoWeb", "访问Quavermoor主页(&W)", ""},
    {"MNUAOUBT", "-", "", ""},
    {"MNUAOUBT", "softMade", "<定制此软件>", ""},
    {"MNUAOUBT", "MNUAbout", "关于Quavermoor(&A)", ""},
    {"pop1", "addtomp3", "添加选中至预备(&A)   键Enter", ""},
    {"pop1", "Addall", "添加全部歌曲(&L)", ""},
    {"pop1", "-", "", ""},
    {"pop1", "Savethelist", "列表保存为...", ""},
    {"pop1", "-", "", ""},
    {"pop1", "musicon", "试听歌曲    (双击)", ""},
    {"pop1", "stopit", "停止试听", ""},
    {"pop1", "checkthefile", "查看歌曲详细信息...(&C)", ""},
    {"pop1", "-", "", ""},
    {"pop1", "DelfileReal", "物理删除此文件   Ctrl+Del", ""},
    {"pop1", "-", "", ""},
    {"pop1", "mnudel", "删除选中记录   键Del", ""},
    {"pop1", "mnuclear", "列表清除(&Q)", ""},
    {"pop1", "-", "", ""},
    {"pop1", "selopsite", "反向选择(&P)", ""},
    {"pop1", "-", "", ""},
    {"pop1", "SearchMusic", "在结果中搜索歌曲...(&S)", ""},
    {"pop3", "LRCget", "为此歌曲匹配歌词", "Ctrl+L"},
    {"pop3", "-", "", ""},
    {"pop3", "MP3DEL", "删除播放器上选中歌曲", ""},
    {"pop3", "Delall", "删除所有歌曲", ""},
    {"pop3", "-", "", ""},
    {"pop3", "back", "将全部歌曲同步回硬盘...", ""},
    {"pop3", "-", "", ""},
    {"pop3", "Checkthemp3inmp3", "查看歌曲详细信息...(&C)", ""},
    {"pop3", "fresh", "重新从播放器中加载", ""},
    {"pop2", "delsel", "删除选中命令           Del键", ""},
    {"pop2", "Clearall", "清除所有命令(&Q)", ""},
    {"pop2", "-", "", ""},
    {"pop2", "reCalc", "重新判断播放器容量", ""},
    {"pop2", "-", "", ""},
    {"pop2", "gotheorder", "确认执行所有", ""},
};

TEST(Form1Tree, MenusHoldEveryItemInOrderWithCaptionAndShortcut)
{
    Form1 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quavermoor"));
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    QMap<QString, int> position;
    // Items are grouped by menu in menu order, so a per-menu counter gives each entry's expected
    // index.
    for (const ItemCase &c : Items) {
        QMenu *menu = form.menu(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr) << c.menu;
        // Post-increment means i is this entry's index, and the map ends up holding each menu's
        // entry count.
        const int i = position[QString::fromLatin1(c.menu)]++;
        ASSERT_LT(i, menu->actions().size()) << c.menu;
        QAction *a = menu->actions()[i];
        if (QByteArray(c.name) == "-") {
            EXPECT_TRUE(a->isSeparator()) << c.menu << " item " << i;
            continue;
        }
        EXPECT_EQ(a->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
        // Looking the item up by name must give the very action placed in the menu.
        EXPECT_EQ(form.action(QString::fromLatin1(c.name)), a) << c.name;
    }
    // This count check catches extra actions past the table's last entry for a menu.
    for (auto it = position.begin(); it != position.end(); ++it)
        EXPECT_EQ(form.menu(it.key())->actions().size(), it.value()) << qPrintable(it.key());
}

TEST(Form1Tree, MenuBarHoldsFourMenusAndNotTheContextMenus)
{
    Form1 form;
    QStringList bar;
    for (QAction *a : form.menuBar()->actions())
        bar << a->text();
    // These four reach the menubar; the context menus are not on it, but they are reached through
    // Form1::menu and keep the titles checked below.
    EXPECT_EQ(bar, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("同步(&N)"), QStringLiteral("工具(&T)"),
                                QStringLiteral("关于(&H)")}));
    EXPECT_EQ(form.menu(QStringLiteral("pop1"))->title(), QStringLiteral("pop"));
    EXPECT_EQ(form.menu(QStringLiteral("pop2"))->title(), QStringLiteral("pop2"));
    EXPECT_EQ(form.menu(QStringLiteral("pop3"))->title(), QStringLiteral("pop3"));
}

TEST(Form1Tree, ToolbarHasThirteenKeyedButtonsWithSeparators)
{
    Form1 form;
    // A null key marks a separator; the 13 slots are the whole toolbar, buttons and separators
    // alike.
    const struct { const char *key; const char *caption; const char *tip; } buttons[13] = {
        {"key_openfile", "", "添加单个或多个音乐文件"}, {"Opendir", "", "添加文件夹"}, {nullptr, nullptr, nullptr},
        {"go", "传输  ", "执行传输命令"}, {nullptr, nullptr, nullptr},
        {"ejet", "", "解锁并弹出可移动存储器"}, {"searchdisk", "", "寻找可管理设备"},
        {"changedir", "", "更改传输目的"}, {nullptr, nullptr, nullptr}, {"about", "", "关于软件"},
        {"quit", "", "关闭软件"}, {nullptr, nullptr, nullptr}, {"info", "", "显示当前播放器磁盘信息"},
    };
    ASSERT_EQ(form.toolbar()->actions().size(), 13);
    for (int i = 0; i < 13; ++i) {
        // toolbarButton counts from 1, so slot i is button i + 1.
        QAction *a = form.toolbarButton(i + 1);
        if (!buttons[i].key) {
            EXPECT_TRUE(a->isSeparator()) << i + 1;
            continue;
        }
        EXPECT_EQ(a->property("key").toString(), QString::fromLatin1(buttons[i].key));
        EXPECT_EQ(a->text(), QString::fromUtf8(buttons[i].caption));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(buttons[i].tip));
    }
    // The eject button shows an eject sign, not the preview's stop square.
    const QImage eject = form.action(QStringLiteral("ejet"))->icon().pixmap(24, 24).toImage();
    // Both icons are rendered at 24 by 24 and converted to ARGB32, so only the pixels, not the
    // image formats, decide the inequality.
    const QImage stop = form.style()->standardIcon(QStyle::SP_MediaStop).pixmap(24, 24).toImage();
    EXPECT_FALSE(eject.isNull());
    EXPECT_NE(eject.convertToFormat(QImage::Format_ARGB32), stop.convertToFormat(QImage::Format_ARGB32));
    // The pixel checks apply only when no theme supplies media-eject: (12, 10) and (12, 19) must
    // have alpha above zero, and (4, 5) must have zero alpha.
    if (!QIcon::hasThemeIcon(QStringLiteral("media-eject"))) {
        // The drawn sign: its top row is empty in the middle above a filled triangle.
        const QImage drawn = eject.convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(qAlpha(drawn.pixel(12, 10)), 0);
        EXPECT_EQ(qAlpha(drawn.pixel(4, 5)), 0);
        EXPECT_GT(qAlpha(drawn.pixel(12, 19)), 0);
    }
}

TEST(Form1Tree, EveryDesignControlIsFoundByName)
{
    Form1 form;
    // Design names, including indexed ones such as "Label1(0)", are used unchanged as object
    // names.
    for (const char *name : {"Toolbar", "Picture1", "TabStrip1", "Label1(0)", "Picture2", "Picture3", "Picture4",
                             "picGreenbar", "Labelpanfu", "ListView1", "ListView2", "ListView3", "Labelmp3",
                             "Lbl_SignReady", "PBarToUp", "Label7", "imgMusicON(0)", "imgMusicON(1)", "Slider1",
                             "lblTime", "lblmuiscinfo", "lblHz_Bit", "tbr", "LblFiletoUp", "LblTotalSize",
                             "isButton", "ProBarU", "lblMBinMp3", "Labelallspace", "Labelused", "Labelfree",
                             "Labelcipan", "lblInfo", "lblInfo2"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    // The player buttons are looked up as actions, not as widgets.
    for (const char *key : {"Play", "pause", "stop"})
        EXPECT_NE(form.action(QString::fromLatin1(key)), nullptr) << key;
    // Timer fires every 500 ms and Timer1 every 300 ms.
    EXPECT_EQ(form.Timer()->interval(), 500);
    EXPECT_EQ(form.Timer1()->interval(), 300);
    // With no player chosen, the usage bar shows its not-set text in text style 3 and theme 7, and
    // the drive label is empty.
    EXPECT_EQ(form.ProBarU()->Text(), QStringLiteral("未设置可插拔磁盘"));
    EXPECT_EQ(form.ProBarU()->TextStyle(), 3);
    EXPECT_EQ(form.ProBarU()->Theme(), 7);
    EXPECT_EQ(form.label(QStringLiteral("Labelpanfu"))->text(), QString());
}

// The device services write the player's figures through the controls the window hands them:
// each is the window's own control of that design name, and they are let go with the window.
TEST(Form1Tree, ThePlayersFiguresGoToTheWindowsOwnControls)
{
    // Held in a unique_ptr so the window can be destroyed mid-test, to check that PlayerControls
    // forgets it.
    auto form = std::make_unique<Form1>();
    const PlayerControls c = PlayerControls::main();
    EXPECT_EQ(c.window, form.get());
    // Each handed-out control, paired with the design name it must carry.
    const std::pair<QObject *, const char *> controls[] = {
        {c.Labelallspace, "Labelallspace"}, {c.Labelfree, "Labelfree"}, {c.Labelused, "Labelused"},
        {c.Labelcipan, "Labelcipan"},       {c.Labelpanfu, "Labelpanfu"}, {c.Lbl_SignReady, "Lbl_SignReady"},
        {c.lblMBinMp3, "lblMBinMp3"},       {c.lblInfo, "lblInfo"},       {c.lblInfo2, "lblInfo2"},
        {c.info, "info"},                   {c.ProBarU, "ProBarU"},       {c.PBarToUp, "PBarToUp"}};
    for (const auto &[control, name] : controls) {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->objectName(), QLatin1String(name));
        QObject *owner = control;
        // Walks up the parent chain, so ownership at any ancestor level counts, and reaching null
        // means the control is not the window's.
        while (owner && owner != form.get())
            owner = owner->parent();
        EXPECT_EQ(owner, form.get()) << name;
    }
    // info is the toolbar action, the same QAction the window finds by that name.
    EXPECT_EQ(c.info, form->action(QStringLiteral("info")));
    form.reset();
    // After the window is destroyed, main() reports no window.
    EXPECT_EQ(PlayerControls::main().window, nullptr);
}

TEST(Form1Tree, ListsAreViewsOnTheirKeyedModels)
{
    Form1 form;
    EXPECT_EQ(form.ListView1()->objectName(), QStringLiteral("ListView1"));
    EXPECT_EQ(form.ListView1()->model(), form.localModel());
    EXPECT_EQ(form.ListView2()->model(), form.orderModel());
    EXPECT_EQ(form.ListView3()->model(), form.playerModel());
    // Column counts are 12 for local, 7 for order and 11 for player; the order model's OrderName
    // column sits at index 2.
    EXPECT_EQ(form.localModel()->columnCount(), 12);
    EXPECT_EQ(form.orderModel()->columnCount(), 7);
    EXPECT_EQ(form.playerModel()->columnCount(), 11);
    EXPECT_EQ(form.orderModel()->columnIndex(QStringLiteral("OrderName")), 2);
    // Each list lives on its own panel.
    EXPECT_EQ(form.ListView1()->parentWidget()->objectName(), QStringLiteral("Picture2"));
    EXPECT_EQ(form.ListView2()->parentWidget()->objectName(), QStringLiteral("Picture3"));
    EXPECT_EQ(form.ListView3()->parentWidget()->objectName(), QStringLiteral("Picture4"));
}

TEST(Form1Tree, TabsCarryTheirKeysAndCaptions)
{
    Form1 form;
    QTabBar *bar = form.TabStrip1()->tabBar();
    ASSERT_EQ(bar->count(), 3);
    // Keys are stored as tab data and captions as tab text, in tab order.
    const char *keys[] = {"localfile", "order", "player"};
    const char *captions[] = {"本地", "同步列表", "播放器"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->tabData(i).toString(), QString::fromLatin1(keys[i]));
        EXPECT_EQ(bar->tabText(i), QString::fromUtf8(captions[i]));
    }
    // The first tab, localfile, is the one selected on creation.
    EXPECT_EQ(form.selectedTabKey(), QStringLiteral("localfile"));
}

} // namespace
