#pragma once
#include <QObject>

// The main window's hook for the system's device-change notice. The device watcher connects
// its signal to deliver(); the device subsystem's handler connects to deviceChange(), which
// is emitted after the window has handled the event itself (queued). Terminate() ends it.
class Subclasser : public QObject
{
    Q_OBJECT
public:
    explicit Subclasser(QObject *parent = nullptr);

    void Terminate();
    bool isActive() const { return m_active; }

public slots:
    void deliver();

signals:
    void deviceChange();

private:
    bool m_active = true;
};
