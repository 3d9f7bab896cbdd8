#pragma once
#include <QObject>
#include <memory>

class MainWindow;
class OrderCapacity;
class OrderList;
class TransferRun;

// Puts the order list's commands on the main window: adding from the local list (menu items
// and Enter), removing, matching again, the transfer run's four triggers, the Del key of the
// order list, and its answers to the chosen player's changes.
class OrderCommands : public QObject
{
    Q_OBJECT
public:
    explicit OrderCommands(MainWindow *window);
    ~OrderCommands() override;

    OrderCapacity &capacity() { return *m_capacity; }
    OrderList &list() { return *m_list; }
    TransferRun &run() { return *m_run; }

    // The editing commands are refused while an operation runs.
    void addtomp3();
    void Addall();
    void delsel();
    void reCalc();

    // Judges the whole order list again against the player's free space, as reCalc does but
    // without asking the guard: the answer to new player figures, which come from the
    // choice or the player list's deletes. Nothing while a run copies, which reads the statuses.
    void matchToPlayer();
    // The player was forgotten: every row says it has no destination.
    void markNoPlayer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainWindow *m_window;
    std::unique_ptr<OrderCapacity> m_capacity;
    std::unique_ptr<OrderList> m_list;
    std::unique_ptr<TransferRun> m_run;
};
