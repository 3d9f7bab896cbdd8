#include "core/OperationGuard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

const QString OperationGuard::BusyText = QStringLiteral("正在执行其他操作,请等其完成后再试。");

OperationGuard &OperationGuard::instance()
{
    static OperationGuard guard;
    return guard;
}

OperationGuard::Hold::Hold(std::function<void()> stop)
{
    OperationGuard &g = instance();
    ++g.m_depth;
    g.m_stops.push_back(std::move(stop));
    // Work started while a stop is pending stops at its first safe point too.
    if (g.m_stopRequested && g.m_stops.back())
        g.m_stops.back()();
}

OperationGuard::Hold::~Hold()
{
    OperationGuard &g = instance();
    g.m_stops.pop_back();
    if (--g.m_depth == 0)
        g.m_stopRequested = false;
}

bool OperationGuard::mayStart()
{
    if (!isHeld())
        return true;
    showStatus(BusyText);
    return false;
}

void OperationGuard::requestStop()
{
    if (!isHeld())
        return;
    m_stopRequested = true;
    // A copy: a stop may end work and so change the list.
    const std::vector<std::function<void()>> stops = m_stops;
    for (const auto &stop : stops)
        if (stop)
            stop();
}

void OperationGuard::whenIdle(QObject *context, std::function<void()> fn)
{
    QPointer<QObject> alive(context);
    // Queued, so fn never runs inside the handler that ended the work; checked again then,
    // because the loop that runs it may be one that other work lets run.
    QTimer::singleShot(0, context, [this, alive, fn = std::move(fn)]() mutable {
        if (!alive)
            return;
        if (isHeld()) {
            QTimer::singleShot(20, alive.data(), [this, alive, fn = std::move(fn)]() mutable {
                if (alive)
                    whenIdle(alive.data(), std::move(fn));
            });
            return;
        }
        fn();
    });
}

void OperationGuard::showStatus(const QString &text)
{
    if (m_status)
        m_status(text);
}
