#pragma once
#include <QString>
#include <functional>
#include <vector>

class QObject;

// The one "operation in progress" mark of the program. Work that lets window events run holds
// it for as long as it works (Hold). A command that would change a list, the player choice or a
// disk asks mayStart() first and is refused while the mark is held, so nothing started from
// inside those events runs against state the running work still uses. The running work's own
// cancel stays free; quitting asks it to stop at its next safe point (requestStop) and closes
// the program once it has ended (whenIdle).
class OperationGuard
{
public:
    // The status text of a refused command.
    static const QString BusyText;

    static OperationGuard &instance();

    // Held from construction to destruction. Holds nest: work started by the running work
    // itself (the player list reloaded at the end of a transfer) takes its own hold inside.
    class Hold
    {
    public:
        // stop asks the work to end at its next safe point; empty when it cannot be stopped.
        explicit Hold(std::function<void()> stop = {});
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    bool isHeld() const { return m_depth > 0; }
    // True when no work runs. Otherwise the status line gets BusyText and the answer is false.
    bool mayStart();
    // Asks every running work to stop at its next safe point; stays set until the last hold ends.
    void requestStop();
    bool stopRequested() const { return m_stopRequested; }
    // Runs fn from the event loop once no work runs: soon when none does, else after the last
    // hold has ended. Nothing when context is gone by then.
    void whenIdle(QObject *context, std::function<void()> fn);
    // Where refusals are told (the main window's status label); empty for nowhere.
    void setStatusLine(std::function<void(const QString &)> show) { m_status = std::move(show); }
    void showStatus(const QString &text);

private:
    int m_depth = 0;
    bool m_stopRequested = false;
    std::vector<std::function<void()>> m_stops;
    std::function<void(const QString &)> m_status;
};
