#pragma once
#include "core/MainWindow.h"
#include "device/PlayerControls.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class ProgressBar;
class SongListModel;
class Subclasser;

// The main window. It holds the widget tree and forwards events; the logic lives in the
// plain classes it calls.
//
// How other subsystems plug in (they see the window only as the MainWindow interface):
// - Every control carries its design name as objectName (findChild<QLabel *>("Labelmp3")).
//   Control arrays keep their index in the name: "Label1(0)", "imgMusicON(0)".
// - Every menu item is a QAction named as the item ("MNU_OPEN", "addtomp3"); the command's
//   owner connects to its triggered signal (action("MNU_OPEN")). The three context menus are
//   the QMenus "pop1", "pop2", "pop3".
// - The buttons of Toolbar are QActions whose objectName and "key" property are the button's
//   key; ToolbarButtonClick dispatches a key to the menu item it stands for, so connecting to
//   the menu item serves both. The preview toolbar "tbr" has the keyed actions "Play",
//   "pause" and "stop"; their owner connects to them directly.
// - The device-change hook is subclasser(); the player-disk search of start-up is the
//   GetDriveNum hook, set through setDriveSearch; unloading() is emitted when the window unloads.
// - A subsystem that brings its own widget for a placeholder (the seek slider "Slider1")
//   puts it in with replaceControl, which keeps the place and the layout record.
class Form1 : public QMainWindow, public MainWindow
{
    Q_OBJECT
public:
    // The status text while quitting waits for the running work to stop.
    static constexpr const char *QuittingText = "正在停止当前操作,完成后程序将关闭...";

    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    QWidget *widget() override { return this; }
    using MainWindow::widget;

    // The three song lists: local (page "localfile"), order ("order"), player ("player").
    QTreeView *ListView1() const override { return m_views[0]; }
    QTreeView *ListView2() const override { return m_views[1]; }
    QTreeView *ListView3() const override { return m_views[2]; }
    SongListModel *localModel() const override { return m_models[0]; }
    SongListModel *orderModel() const override { return m_models[1]; }
    SongListModel *playerModel() const override { return m_models[2]; }

    // A menu item, toolbar button or context menu by its design name; nullptr when unknown.
    QAction *action(const QString &name) const override;
    QMenu *menu(const QString &name) const;
    QLabel *label(const QString &name) const override;
    ProgressBar *ProBarU() const { return m_proBarU; }
    ProgressBar *PBarToUp() const override { return m_pBarToUp; }
    QToolBar *toolbar() const { return m_toolbar; }
    QTabWidget *TabStrip1() const { return m_tabStrip; }
    QTimer *Timer() const override { return m_timer; }
    QTimer *Timer1() const override { return m_timer1; }
    // The surface holding every laid-out control (the design's client area).
    QWidget *client() const { return m_client; }

    // Runs the button's action, as the toolbar control's ButtonClick does.
    void ToolbarButtonClick(int btnIndex, const QString &sKey);
    // Toolbar buttons by 1-based index (separators count): option 1 sets the caption,
    // option 9 the pressed state (0 = normal).
    void ChangeBtnProperty(int intOption, int intI, const QVariant &newValue);
    QAction *toolbarButton(int index) const;

    // The page rule: description, left 60 or 87 twips, page in front.
    void ShowTabPage(const QString &key);
    QString selectedTabKey() const;
    QWidget *page(const QString &key) const;

    // The local list's header click: one shared order, flipped by every click.
    void ColumnClick(int column);
    bool localSorted() const override { return m_sorted; }
    Qt::SortOrder localSortOrder() const { return m_sortOrder; }
    // Sorts the local list again by the current key (after rows were added while sorted).
    void resortLocalList() override;

    // The mouse-button release over one of the three lists (1, 2 or 3).
    void ListMouseUp(int list, Qt::MouseButton button, const QPoint &globalPos);

    // Puts a subsystem's own widget where the placeholder named name stands.
    void replaceControl(const QString &name, QWidget *replacement) override;

    Subclasser *subclasser() const override { return m_subclasser; }
    void setSubclasser(Subclasser *hook) { m_subclasser = hook; }

    // The device subsystem's player-disk search, which start-up runs once the window is shown.
    std::function<void()> GetDriveNum;
    void setDriveSearch(std::function<void()> search) override { GetDriveNum = std::move(search); }

    // Set once start-up has finished, with the shut-down that closing the window then runs
    // once. Closing while an operation runs stops it first and closes the window once it has
    // ended.
    void setLoaded(std::function<void()> unload) { m_unload = std::move(unload); }
    bool isLoaded() const { return bool(m_unload); }

signals:
    void unloading();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildPages();
    void buildLists();
    void connectCommands();
    void Form_Resize();

    QWidget *m_client = nullptr;
    QToolBar *m_toolbar = nullptr;
    QTabWidget *m_tabStrip = nullptr;
    QTreeView *m_views[3] = {};
    SongListModel *m_models[3] = {};
    ProgressBar *m_proBarU = nullptr;
    ProgressBar *m_pBarToUp = nullptr;
    PlayerControls m_figures; // the controls that show the player
    QTimer *m_timer = nullptr;
    QTimer *m_timer1 = nullptr;
    Subclasser *m_subclasser = nullptr;
    bool m_sorted = false;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::function<void()> m_unload;
};
