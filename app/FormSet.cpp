/*
 * Builds the settings dialog from twip rectangles and moves its values between the controls and
 * FormSetLogic. Five page widgets are created parked and hidden, and each buildPage method fills
 * its own page. The tab strip's currentChanged signal goes through TabStrip1Click to showPage,
 * which brings the chosen page to the visible position. formLoad runs last: it centres the dialog,
 * shows page 0, loads FormSetLogic and copies its values into the controls. The button handlers
 * change m_logic and refresh only their own controls, and "确定" copies the controls back with
 * takeValues before saving.
 */
#include "app/FormSet.h"
#include "core/CentreOnScreen.h"
#include "core/DialogProvider.h"
#include "app/FrameCommands.h"
#include "core/Settings.h"
#include "core/Twips.h"
#include "app/frmOpenDrive.h"
#include "controls/CheckMark.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

namespace {

// Pages that are not shown wait out of sight until their tab is chosen.
constexpr double PageLeft = 150, PageTop = 480, PageWidth = 7050, PageHeight = 6000;
// A parked page sits far past the right edge of the 7350-twip-wide dialog; showPage moves a page
// from here to PageLeft the first time it is chosen.
constexpr double ParkedLeft = 60000;

// One tab of the strip: the caption shown, the key stored as its tab data, and the index into
// m_pages of the page it opens.
struct Tab
{
    const char16_t *caption;
    const char *key;
    int page;
};
// Tab order is not page order: the third tab opens page 3 (columns and grid) and the fourth opens
// page 2 (colours and bar theme), so TabStrip1Click looks the page up by key instead of using the
// tab index.
const Tab Tabs[] = {
    {u"播放器支持格式", "setforauto", 0},
    {u"本地歌曲歌词同步", "setpass", 1},
    {u"主界面定制", "setother", 3},
    {u"界面元素", "Setme", 2},
    {u"其他选项", "otherC", 4},
};

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Makes control-array style object names, for example indexed("Picture1", 2) gives "Picture1(2)".
QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(index);
}

// A top-aligned, word-wrapped label at a twip rectangle; bold changes only this label's own copy
// of its font.
QLabel *addLabel(QWidget *parent, const QString &name, const QString &text, const QRect &twips,
                 bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(Twips::rect(twips));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// Names the widget and converts its twip rectangle to pixels, returning it with its own type so
// the callers can keep using the specific widget type.
template <class W>
W *place(W *widget, const QString &name, const QRect &twips)
{
    widget->setObjectName(name);
    widget->setGeometry(Twips::rect(twips));
    return widget;
}

QCheckBox *addCheckBox(QWidget *parent, const QString &name, const QString &caption, const QRect &twips)
{
    return place(new QCheckBox(caption, parent), name, twips);
}

QPushButton *addButton(QWidget *parent, const char *name, const QString &caption, const QRect &twips)
{
    auto *button = place(new QPushButton(caption, parent), QString::fromLatin1(name), twips);
    // Inside a QDialog a push button is an auto-default button unless told otherwise, so Enter
    // would press whichever button had focus.
    button->setAutoDefault(false);
    return button;
}

CheckMark *addCheckMark(QWidget *parent, const char *name, const QString &caption, const QRect &twips)
{
    auto *mark = place(new CheckMark(parent), QString::fromLatin1(name), twips);
    mark->setCaption(caption);
    return mark;
}

QLineEdit *addFolderBox(QWidget *parent, const char *name, const QRect &twips)
{
    auto *box = place(new QLineEdit(parent), QString::fromLatin1(name), twips);
    // Read only, so the folder text changes only through showValues and the browse handlers.
    box->setReadOnly(true);
    return box;
}

QGroupBox *addFrame(QWidget *parent, const char *name, const QString &title, const QRect &twips)
{
    return place(new QGroupBox(title, parent), QString::fromLatin1(name), twips);
}

// A twip rectangle in left, top, width, height order; place and addLabel convert it to pixels.
QRect tw(int left, int top, int width, int height)
{
    return QRect(left, top, width, height);
}

} // namespace

FormSet::FormSet(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("FormSet"));
    setWindowTitle(QStringLiteral("设置与配置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A fixed size keeps every twip position in the design valid, since nothing is laid out again.
    setFixedSize(Twips::toPx(7350), Twips::toPx(7260));

    m_tabs = place(new QTabBar(this), QStringLiteral("TabStrip1"), tw(60, 90, 7230, 390));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // The tabs are added before currentChanged is connected, so the signal a first addTab emits
    // cannot reach TabStrip1Click while the pages do not exist yet.
    for (const Tab &t : Tabs) {
        const int i = m_tabs->addTab(u16(t.caption));
        m_tabs->setTabData(i, QString::fromLatin1(t.key));
    }
    // The panel under the pages, as the tab strip's own client area.
    auto *panel = place(new QFrame(this), QStringLiteral("TabPanel"), tw(60, 420, 7230, 6180));
    panel->setFrameShape(QFrame::StyledPanel);

    // The pages are children of the dialog, not of the panel, and are created after it, so they
    // stack above it; m_front stays -1 until showPage runs.
    for (int i = 0; i < 5; ++i) {
        m_pages[i] = place(new QWidget(this), indexed("Picture1", i),
                           tw(int(ParkedLeft), int(PageTop), int(PageWidth), int(PageHeight)));
        m_pages[i]->setAutoFillBackground(true);
        m_pages[i]->hide();
    }
    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();

    auto *ok = addButton(this, "isButton1", QStringLiteral("确定"), tw(3720, 6735, 1080, 375));
    auto *cancel = addButton(this, "isButton2", QStringLiteral("取消"), tw(4920, 6735, 1080, 375));
    auto *help = addButton(this, "isButton3", QStringLiteral("帮助"), tw(6120, 6735, 1080, 375));
    connect(ok, &QPushButton::clicked, this, &FormSet::isButton1Click);
    // Cancel discards everything, including colours, theme and folders the handlers already wrote
    // into m_logic, because m_logic is saved only by isButton1Click.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { FrameCommands::open(FrameCommands::helpFileUrl()); });
    // Connected only now, after all five pages exist, because the handler moves m_pages entries.
    connect(m_tabs, &QTabBar::currentChanged, this, &FormSet::TabStrip1Click);

    // formLoad needs every control built above, so it must come last.
    formLoad();
}

void FormSet::buildPage0()
{
    QWidget *p = m_pages[0];
    addLabel(p, QStringLiteral("Label2"), QStringLiteral("设置您的音乐随身听支持的格式."), tw(180, 150, 6700, 270), true);
    addLabel(p, QStringLiteral("Label3"),
             QStringLiteral("设置您心爱的Mp(X)播放器支持的音乐文件格式,有以下的文件格式供您选择。配置好这个选项,"
                            "可以减少程序搜索音乐文件的时间,也可以使传输到播放器上的文件可以被您的播放器播放。"),
             tw(180, 480, 6700, 900));
    // The order of the captions must match SongKinds::kinds, because FormSetLogic loads
    // MusicSupport[i] from kinds[i].key.
    static const char16_t *const captions[FormSetLogic::KindCount] = {
        u"*.mp3(包含Mp3 Pro)",
        u"*.wma(Windows Media Audio)",
        u"*.wav(Wave 波形文件)",
        u"*.ape(Monkey's Audio)",
        u"*.AAC(Adpative audio coding,含AAC+)",
        u"*.ogg(OGG Vobis)",
        u"*.FLAC(Free Lossless Audio Codec)",
        u"*.AiFF(Audio Interchange File Format)",
    };
    // The rows are 315 twips apart from 1470, so the last box (i = 7) has its top at 1470 + 7 *
    // 315 = 3675 and its bottom at 3960, above Label4 at 4140.
    for (int i = 0; i < FormSetLogic::KindCount; ++i)
        m_musicSupport[i] = addCheckBox(p, indexed("ChkMusicSupport", i), u16(captions[i]),
                                        tw(450, 1470 + i * 315, 6000, 285));
    addLabel(p, QStringLiteral("Label4"), QStringLiteral("说明:"), tw(180, 4140, 660, 270), true);
    addLabel(p, QStringLiteral("Label5"),
             QStringLiteral("以上格式仅供参考,如果选择您的播放器不支持的音乐文件格式,Quavermoor也会将此格式的文件传输至"
                            "您的播放器,不会对您的播放器造成损害.您可以根据您的播放器支持的格式选择,比如MeiZu的E2、E3系列"
                            "不支持Ape、Flac格式,但MiniPlayer则支持。"),
             tw(840, 4140, 6040, 1620));
}

void FormSet::buildPage1()
{
    QWidget *p = m_pages[1];
    addLabel(p, QStringLiteral("Label6"), QStringLiteral("请设置默认情况下歌曲在传递到播放器的过程中遵守何规则。"),
             tw(180, 330, 6700, 270));
    m_musicDirExist = addCheckMark(p, "CheckMarkSelfDir", QStringLiteral("直接同步至\"/Music\"文件夹(无则建立)"),
                                   tw(270, 720, 5745, 255));
    m_option[0] = place(new QRadioButton(QStringLiteral("<根目录下>"), p), indexed("Option1", 0),
                        tw(270, 1035, 3600, 285));
    m_option[1] = place(new QRadioButton(QStringLiteral("<根目录下自定义文件夹>"), p), indexed("Option1", 1),
                        tw(270, 1335, 3600, 285));
    // The group belongs to the dialog and numbers the options 0 and 1; showValues turns its
    // exclusivity off while it sets both options.
    m_options = new QButtonGroup(this);
    m_options->addButton(m_option[0], 0);
    m_options->addButton(m_option[1], 1);
    m_selfDir = addFolderBox(p, "TxtSelfDir", tw(540, 1665, 5205, 330));
    // Kept as a member so that formLoad can disable it from the owner's Labelpanfu text.
    m_cmdSelfdir = addButton(p, "cmdSelfdir", QStringLiteral("浏览..."), tw(5820, 1650, 1050, 360));
    connect(m_cmdSelfdir, &QPushButton::clicked, this, &FormSet::cmdSelfdirClick);
    addLabel(p, QStringLiteral("Label7"),
             QStringLiteral("   说明:自定义的文件夹不存在的情况下,Quavermoor将默认还是传输至根目录下.并且,如果选择第一项,"
                            "则后两项失效。"),
             tw(180, 2085, 6700, 570));
    addLabel(p, QStringLiteral("Label8"), QStringLiteral("设置传输歌词选项"), tw(180, 2745, 6700, 270), true);
    addLabel(p, QStringLiteral("Label9"),
             QStringLiteral("   您可以选择传输歌曲文件的同时附带传输歌词文件(LRC),使用这项功能前,请先确定您的播放器支持显示"
                            "歌词功能(市面上大部分带屏Mp3播放器都支持此功能,少量早期无屏产品不支持)。"),
             tw(180, 3060, 6700, 900));
    m_lyrics = addCheckMark(p, "CheckMarkLRC", QStringLiteral("使用本地歌词同步传输功能"), tw(255, 4035, 2655, 255));
    addLabel(p, QStringLiteral("Label10"), QStringLiteral("选择您想Quavermoor自动在何处搜索本地歌词."),
             tw(270, 4395, 6600, 270));
    m_musicDir = addCheckBox(p, QStringLiteral("CheckLRC"), QStringLiteral("<歌曲所在文件夹>"), tw(450, 4695, 3600, 285));
    m_lrcDirSet = addCheckBox(p, QStringLiteral("CheckSelfDir"), QStringLiteral("自己定义的文件夹"),
                              tw(450, 4995, 3600, 285));
    m_lyricsDir = addFolderBox(p, "TextLYCDir", tw(720, 5325, 5025, 330));
    auto *browse = addButton(p, "cmdBrowse", QStringLiteral("浏览..."), tw(5820, 5310, 1050, 360));
    connect(browse, &QPushButton::clicked, this, &FormSet::cmdBrowseClick);
}

void FormSet::buildPage2()
{
    QWidget *p = m_pages[2];
    addFrame(p, "Frame1", QStringLiteral(" 颜色调配 "), tw(120, 120, 6810, 2760));
    addLabel(p, QStringLiteral("Label11"), QStringLiteral("  自定义程序列表框中的间隔的颜色."), tw(270, 480, 6500, 270));
    static const char16_t *const rowTexts[2] = {u"  第一间隔行", u"  第二间隔行"};
    for (int i = 0; i < 2; ++i) {
        const int top = 870 + i * 480;
        m_swatch[i] = place(new QLabel(p), indexed("Labelcolor", i), tw(450, top, 720, 330));
        m_swatch[i]->setFrameShape(QFrame::Box);
        m_swatch[i]->setAutoFillBackground(true);
        m_swatch[i]->setToolTip(QStringLiteral("单击更改颜色"));
        m_swatch[i]->setCursor(Qt::PointingHandCursor);
        // A click on a swatch reaches the dialog through eventFilter, which calls LabelcolorClick
        // with the swatch's index.
        m_swatch[i]->installEventFilter(this);
        addLabel(p, indexed("Label12", i), u16(rowTexts[i]), tw(1200, top + 30, 2400, 270));
        // Holds the number that "确定" saves.
        m_swatchValue[i] = place(new QLabel(p), indexed("Labelcolor1", i), tw(3600, top, 1200, 270));
        m_swatchValue[i]->hide();
    }
    auto *restore = addButton(p, "Command4", QStringLiteral("还原默认颜色"), tw(4860, 1770, 1860, 375));
    connect(restore, &QPushButton::clicked, this, &FormSet::Command4Click);
    addLabel(p, QStringLiteral("Label13"), QStringLiteral("说明:颜色设置将在重新启动程序后生效."), tw(270, 2400, 6500, 270));

    addLabel(p, QStringLiteral("Label14"), QStringLiteral("选择显示随身听容量条色彩搭配"), tw(180, 3150, 6700, 270));
    // A fixed 60-of-100 bar, so cycling with "配色切换(&H)" changes only the theme that is shown.
    m_preview = place(new ProgressBar(p), QStringLiteral("PBarView"), tw(270, 3510, 6600, 345));
    m_preview->setMax(100);
    m_preview->setValue(60);
    m_preview->setTextStyle(3);
    m_preview->setText(QStringLiteral("自定义方案预览"));
    auto *cycle = addButton(p, "Command7", QStringLiteral("配色切换(&H)"), tw(5010, 4035, 1860, 375));
    connect(cycle, &QPushButton::clicked, this, &FormSet::Command7Click);
}

void FormSet::buildPage3()
{
    QWidget *p = m_pages[3];
    addFrame(p, "Frame2", QStringLiteral(" 设置标头 "), tw(120, 120, 6810, 3480));
    addLabel(p, QStringLiteral("Label15"),
             QStringLiteral("  自定义你需要在主程序界面中显示的歌曲文件的信息项(须重启本程序生效)"), tw(270, 450, 6540, 570));
    static const char16_t *const captions[FormSetLogic::ColumnCount] = {
        u"音乐文件", u"歌曲标题", u"艺术家", u"格式", u"文件大小 ", u"专辑", u"年份", u"码率", u"采样", u"播放时长",
    };
    // Two columns of five: an index below 5 goes to the left column at 540, the rest to 3540, and
    // the row is i % 5; for example i = 7 has its top at 1110 + 2 * 330 = 1770 in the right
    // column.
    for (int i = 0; i < FormSetLogic::ColumnCount; ++i)
        m_columns[i] = addCheckBox(p, indexed("ChkCoum", i), u16(captions[i]),
                                   tw(i < 5 ? 540 : 3540, 1110 + (i % 5) * 330, 2700, 285));
    auto *restore = addButton(p, "Command5", QStringLiteral("恢复默认设置(&H)"), tw(4860, 3060, 1860, 375));
    connect(restore, &QPushButton::clicked, this, &FormSet::Command5Click);

    addFrame(p, "Frame3", QStringLiteral(" 显示网格 "), tw(120, 3780, 6810, 1290));
    m_grid = addCheckBox(p, QStringLiteral("ChkGrid"), QStringLiteral("显示网格"), tw(540, 4140, 3000, 285));
    addLabel(p, QStringLiteral("Label16"), QStringLiteral("勾选这个选项后,程序将在启动后自动显示网格"),
             tw(540, 4500, 6300, 270));
}

void FormSet::buildPage4()
{
    QWidget *p = m_pages[4];
    addLabel(p, QStringLiteral("Label17"), QStringLiteral("根据其他选项提示来配置您自己的Quavermoor"),
             tw(270, 360, 6600, 270));
    m_delLrc = addCheckMark(p, "CheckMarkDelLRC", QStringLiteral("从播放器删除歌曲时同时删除匹配的歌词"),
                            tw(450, 840, 3795, 255));
    m_noSubDir = addCheckMark(p, "CheckMarkNoSubDir", QStringLiteral("搜索本地歌曲文件夹时不包含其子目录"),
                              tw(450, 1110, 3975, 255));
    m_musicPlay = addCheckMark(p, "CheckMarkMusicplay", QStringLiteral("试听歌曲时按顺序连续播放"),
                               tw(450, 1380, 5085, 255));
}

void FormSet::formLoad()
{
    CentreOnScreen(this);
    showPage(0);
    // Without an owner, or when the owner has no Labelpanfu, the browse button keeps its enabled
    // state from construction.
    if (QWidget *owner = parentWidget())
        if (auto *panfu = owner->findChild<QLabel *>(QStringLiteral("Labelpanfu")))
            m_cmdSelfdir->setEnabled(FormSetLogic::selfDirButtonEnabled(panfu->text()));
    // Loaded before showValues, which only copies m_logic into the controls.
    m_logic.load();
    showValues();
}

void FormSet::showPage(int index)
{
    // Only the position changes here; the page size was set when the page was created.
    m_pages[index]->move(Twips::toPx(PageLeft), Twips::toPx(PageTop));
    m_pages[index]->show();
    m_pages[index]->raise();
    // A page behind the front one stays where it is but takes no keys, so the same
    // mnemonic on two pages reaches the page in front.
    if (m_front >= 0 && m_front != index)
        m_pages[m_front]->hide();
    // A page that was shown once stays at the page position while hidden and is never parked
    // again.
    m_front = index;
}

void FormSet::TabStrip1Click()
{
    // With no current tab, tabData gives an empty string; like any unknown key, it matches no Tab
    // and leaves the front page as it is.
    const QString key = m_tabs->tabData(m_tabs->currentIndex()).toString();
    for (const Tab &t : Tabs)
        if (key == QLatin1String(t.key)) {
            showPage(t.page);
            return;
        }
}

void FormSet::showValues()
{
    const FormSetLogic &v = m_logic;
    for (int i = 0; i < FormSetLogic::KindCount; ++i)
        m_musicSupport[i]->setChecked(v.MusicSupport[i]);
    for (int i = 0; i < FormSetLogic::ColumnCount; ++i)
        m_columns[i]->setChecked(v.Columns[i]);
    m_grid->setChecked(v.Grid);
    // Also puts the colour numbers into the hidden labels, so they match the swatches.
    showColours();
    m_lyrics->setChecked(v.Lyrics);
    m_musicDir->setChecked(v.MusicDir);
    m_lrcDirSet->setChecked(v.LrcDirSet);
    m_lyricsDir->setText(v.LyricsDir);
    m_preview->setTheme(v.Theme);
    m_delLrc->setChecked(v.DelLrc);
    m_musicDirExist->setChecked(v.MusicDirExist);
    // An exclusive group cannot show neither option selected.
    m_options->setExclusive(false);
    m_option[0]->setChecked(v.RootDir);
    m_option[1]->setChecked(v.SelfDirSelect);
    m_options->setExclusive(true);
    m_selfDir->setText(v.SelfDir);
    m_noSubDir->setChecked(v.NoSubDir);
    m_musicPlay->setChecked(v.MusicPlay);
}

// The swatch shows its colour through the Window role of its palette, which is painted because the
// swatch fills its background automatically.
void FormSet::showColours()
{
    for (int i = 0; i < 2; ++i) {
        QPalette pal = m_swatch[i]->palette();
        pal.setColor(QPalette::Window, m_logic.swatchColour(i));
        m_swatch[i]->setPalette(pal);
        m_swatchValue[i]->setText(m_logic.colourText(i));
    }
}

// Only the toggles are read back. Colour, Theme, LyricsDir and SelfDir are not taken from widgets,
// because their handlers already wrote them into m_logic.
void FormSet::takeValues()
{
    FormSetLogic &v = m_logic;
    for (int i = 0; i < FormSetLogic::KindCount; ++i)
        v.MusicSupport[i] = m_musicSupport[i]->isChecked();
    for (int i = 0; i < FormSetLogic::ColumnCount; ++i)
        v.Columns[i] = m_columns[i]->isChecked();
    v.Grid = m_grid->isChecked();
    v.Lyrics = m_lyrics->Checked();
    v.MusicDir = m_musicDir->isChecked();
    v.LrcDirSet = m_lrcDirSet->isChecked();
    v.DelLrc = m_delLrc->Checked();
    v.MusicDirExist = m_musicDirExist->Checked();
    v.RootDir = m_option[0]->isChecked();
    v.SelfDirSelect = m_option[1]->isChecked();
    v.NoSubDir = m_noSubDir->Checked();
    v.MusicPlay = m_musicPlay->Checked();
}

void FormSet::isButton1Click()
{
    // The controls are copied back first, so the save writes what the dialog shows.
    takeValues();
    if (m_logic.save()) {
        accept();
        return;
    }
    // Nothing the user set is thrown away: the dialog stays open to try again or cancel.
    DialogProvider::current().message(this, QMessageBox::Information, QStringLiteral("出现错误"),
                                      QStringLiteral("无法写入设置文件:\n%1\n请确认该文件可以写入。")
                                          .arg(Settings::filePath()));
}

// The box changes only when the logic accepted the folder, so a cancel or a refused folder leaves
// the old text.
void FormSet::cmdBrowseClick()
{
    if (m_logic.browseLyricsDir(this))
        m_lyricsDir->setText(m_logic.LyricsDir);
}

void FormSet::cmdSelfdirClick()
{
    // The chooser starts from the drive of the chosen player; an empty result means nothing was
    // chosen.
    frmOpenDrive chooser(this, parentWidget(), ChosenPlayer::instance().drive());
    chooser.exec();
    if (const std::optional<QString> chosen = chooser.result())
        if (m_logic.setSelfDir(*chosen, this))
            m_selfDir->setText(m_logic.SelfDir);
}

void FormSet::Command4Click()
{
    m_logic.restoreColours();
    showColours();
}

void FormSet::Command5Click()
{
    // Only the column boxes are refreshed; the other pages keep any edits that are not saved yet.
    m_logic.restoreColumns();
    for (int i = 0; i < FormSetLogic::ColumnCount; ++i)
        m_columns[i]->setChecked(m_logic.Columns[i]);
}

void FormSet::Command7Click()
{
    // The preview is updated straight away; the theme is saved only with "确定".
    m_logic.nextTheme();
    m_preview->setTheme(m_logic.Theme);
}

void FormSet::LabelcolorClick(int index)
{
    // The swatches are redrawn only when the colour dialog returned a colour.
    if (m_logic.chooseColour(index, this))
        showColours();
}

bool FormSet::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on one of the two swatches counts as a click; returning true
    // keeps that event from the label, and every other event goes on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        for (int i = 0; i < 2; ++i)
            if (watched == m_swatch[i]) {
                LabelcolorClick(i);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}
