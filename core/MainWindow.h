#pragma once
#include <QString>
#include <functional>

class ProgressBar;
class QAction;
class QLabel;
class QTimer;
class QTreeView;
class QWidget;
class SongListModel;
class Subclasser;

// What the subsystems see of the main window. The window itself lives on the top floor and
// implements this, so a subsystem's command object reaches the window's controls without
// depending on the floor above it.
class MainWindow
{
public:
    // The window as a widget: the parent of command objects and dialogs.
    virtual QWidget *widget() = 0;
    const QWidget *widget() const { return const_cast<MainWindow *>(this)->widget(); }

    // The three song lists: local, order, player.
    virtual QTreeView *ListView1() const = 0;
    virtual QTreeView *ListView2() const = 0;
    virtual QTreeView *ListView3() const = 0;
    virtual SongListModel *localModel() const = 0;
    virtual SongListModel *orderModel() const = 0;
    virtual SongListModel *playerModel() const = 0;

    // A menu item, toolbar button or label by its design name; nullptr when unknown.
    virtual QAction *action(const QString &name) const = 0;
    virtual QLabel *label(const QString &name) const = 0;
    virtual ProgressBar *PBarToUp() const = 0;
    virtual QTimer *Timer() const = 0;
    virtual QTimer *Timer1() const = 0;

    // The local list is kept sorted after rows are added while a sort key is set.
    virtual bool localSorted() const = 0;
    virtual void resortLocalList() = 0;

    // Puts a subsystem's own widget where the placeholder named name stands.
    virtual void replaceControl(const QString &name, QWidget *replacement) = 0;
    // The device-change hook; nullptr before start-up has made it.
    virtual Subclasser *subclasser() const = 0;
    // The player-disk search that start-up runs once the window is shown.
    virtual void setDriveSearch(std::function<void()> search) = 0;

protected:
    ~MainWindow() = default;
};
