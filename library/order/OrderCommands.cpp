/*
 * Wires the order list's commands to the main window. The constructor builds the capacity judge,
 * the list and the transfer run over the same order model, gives the run its window and player
 * hooks, and connects the named actions, the go button and the key filters. Editing commands ask
 * the operation guard first and then pass the selection of ListView1 or ListView2 to the list.
 * Matching again is skipped while a run has locked the list. Enter in the local list adds; Delete
 * in the order list removes.
 */
#include "library/order/OrderCommands.h"
#include "core/DialogProvider.h"
#include "core/MainWindow.h"
#include "core/Form3.h"
#include "core/OperationGuard.h"
#include "core/SongListModel.h"
#include "core/OrderState.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"
#include "device/PlayerControls.h"
#include "library/FailureReport.h"
#include "library/order/OrderCapacity.h"
#include "library/order/OrderList.h"
#include "library/player/PlayerSongCommands.h"
#include "library/order/TransferRun.h"
#include "controls/ProgressBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

OrderCommands::OrderCommands(MainWindow *window) : QObject(window->widget()), m_window(window)
{
    setObjectName(QStringLiteral("OrderCommands"));
    OrderDisplays displays{window->PBarToUp(), window->label(QStringLiteral("Lbl_SignReady")),
                           window->label(QStringLiteral("LblFiletoUp")), window->label(QStringLiteral("LblTotalSize"))};
    // m_capacity is declared before m_list and m_run, so it is destroyed after them. Both keep
    // references to it, and the run also keeps one to the list.
    m_capacity = std::make_unique<OrderCapacity>(*window->orderModel(), displays);
    m_list = std::make_unique<OrderList>(*window->orderModel(), *m_capacity);

    TransferHooks hooks;
    hooks.window = window->widget();
    hooks.playerChosen = [] { return ChosenPlayer::instance().isChosen(); };
    hooks.readDiskInfo = PlayerInfo::readDiskFigures;
    hooks.showDiskInfo = [](const QString &root, const PlayerInfo::DiskFigures &figures) {
        PlayerInfo::showDiskFigures(PlayerControls::main(), root, figures);
    };
    hooks.clearPlayerList = [window] { window->playerModel()->clear(); };
    // The run shows its own window, so the player list is reloaded without the splash.
    hooks.reloadPlayerSongs = [window](const QString &root) {
        // When no player commands are found for the window, the reload is skipped.
        if (PlayerSongCommands *player = PlayerSongCommands::of(*window))
            player->ReloadPlayerSongs(root);
    };
    hooks.reportFailures = [window](const QStringList &failures) {
        showFailureReport(DialogProvider::current(), window->widget(), QStringLiteral("传输失败"),
                          QStringLiteral("以下歌曲未能复制到播放器:\n"), failures);
    };
    m_run = std::make_unique<TransferRun>(*window->orderModel(), *m_list, *m_capacity, hooks);

    // Each entry pairs an action's object name with the member it triggers. A name the window has
    // no action for is skipped.
    const std::pair<const char *, void (OrderCommands::*)()> commands[] = {
        {"addtomp3", &OrderCommands::addtomp3},
        {"Addall", &OrderCommands::Addall},
        {"delsel", &OrderCommands::delsel},
        {"reCalc", &OrderCommands::reCalc},
    };
    for (const auto &[name, command] : commands)
        if (QAction *a = window->action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [this, command = command] { (this->*command)(); });
    if (QAction *a = window->action(QStringLiteral("Clearall")))
        connect(a, &QAction::triggered, this, [this] {
            // Clearall asks the guard here. The other editing commands ask inside their own
            // members.
            if (OperationGuard::instance().mayStart())
                m_list->Clearall();
        });
    TransferRun *run = m_run.get();
    // Both triggers start the same run. gotheorder itself refuses an empty list, no chosen player,
    // or a session already under way.
    for (const char *name : {"gotheorder", "MNU_GO"})
        if (QAction *a = window->action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [run] { run->gotheorder(); });
    // Nothing is connected when either the page Picture3 or its button is missing.
    if (QWidget *page = window->widget()->findChild<QWidget *>(QStringLiteral("Picture3")))
        if (auto *button = page->findChild<QPushButton *>(QStringLiteral("isButton")))
            connect(button, &QPushButton::clicked, this, [run] { run->gotheorder(); });

    // The filters let eventFilter see key presses in both views before the views handle them.
    window->ListView1()->installEventFilter(this);
    window->ListView2()->installEventFilter(this);
}

OrderCommands::~OrderCommands() = default;

void OrderCommands::addtomp3()
{
    if (!OperationGuard::instance().mayStart())
        return;
    QVector<int> rows;
    // This gives one index per selected row, in selection order. addSelected sorts them and drops
    // duplicates.
    const QModelIndexList selected = m_window->ListView1()->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    m_list->addSelected(*m_window->localModel(), rows);
}

void OrderCommands::Addall()
{
    // The locked list is checked here, before the splash is shown, because addAll would refuse
    // anyway.
    if (!OperationGuard::instance().mayStart() || m_list->isLocked())
        return;
    // The hold lasts to the end of the scope, which spans the processEvents call below.
    OperationGuard::Hold hold;
    Form3::showText(QStringLiteral("正在计算匹配并添加歌曲至预备..."));
    // Lets the splash text paint before the add blocks the event loop.
    QCoreApplication::processEvents();
    m_list->addAll(*m_window->localModel());
    Form3::unload();
}

void OrderCommands::delsel()
{
    if (!OperationGuard::instance().mayStart())
        return;
    QItemSelectionModel *selection = m_window->ListView2()->selectionModel();
    const QModelIndex current = selection->currentIndex();
    int row = -1;
    // The current row is used only when it is itself selected; otherwise the first selected row is
    // used. For example, with rows 2 and 5 selected and the current row 7 unselected, row 2 is
    // removed. With nothing selected, row stays -1 and delsel does nothing.
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        row = current.row();
    else if (!selection->selectedRows().isEmpty())
        row = selection->selectedRows().first().row();
    m_list->delsel(row);
}

void OrderCommands::reCalc()
{
    if (OperationGuard::instance().mayStart())
        matchToPlayer();
}

void OrderCommands::matchToPlayer()
{
    // No guard check here, so new player figures still trigger a rematch. Only a run's lock stops
    // it.
    if (!m_list->isLocked())
        m_capacity->MatchOrderToCapacity();
}

void OrderCommands::markNoPlayer()
{
    // A run addresses its rows by position and state; it empties the list when it ends.
    if (m_list->isLocked())
        return;
    SongListModel &orders = *m_window->orderModel();
    orders.beginBulkUpdate();
    for (int row = 0; row < orders.count(); ++row)
        OrderStatus::set(orders, row, OrderState::NoPlayer);
    orders.endBulkUpdate();
}

bool OrderCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed even without a chosen player, so the view never acts on it. In that
        // case nothing is added.
        if (watched == m_window->ListView1() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (PlayerInfo::isPlayerChosen())
                addtomp3();
            return true;
        }
        // Delete is consumed even when delsel finds no row to remove.
        if (watched == m_window->ListView2() && key == Qt::Key_Delete) {
            delsel();
            return true;
        }
    }
    // Other events and keys go on to the views unchanged.
    return QObject::eventFilter(watched, event);
}
