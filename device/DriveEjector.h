#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;
class UDisksClient;

// Asks udisks2 to take a drive away: up to four tries 300 ms apart while the device is busy.
// Nothing waits on the window's thread: the requests are answered and the tries timed from the
// event loop, and finished comes from there once.
class DriveEjector : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ejected = false;
        bool refused = false; // the service refused (the text says why)
        bool busy = false;    // the last refusal was for a device in use
        QString refusal;
        QString refusalName; // the refusal's D-Bus error name
        int tries = 0;
        // Why no request could be made although the drive is mounted (no udisks2, drive unknown
        // to it); empty otherwise.
        QString problem;
    };

    static constexpr int MaxTries = 4;
    static constexpr int RetryDelayMs = 300;

    explicit DriveEjector(QObject *parent = nullptr);
    ~DriveEjector() override;

    // Starts taking the drive at root away.
    void start(const QString &root);
    bool isRunning() const { return m_running; }

    // What the message box says of a result that took nothing away: the dialog's own failure
    // text, a Chinese explanation of the common refusals, and the service's text after them.
    static QString failureText(const Result &result);

signals:
    // Each request, as it is made.
    void attempted(int tries);
    void finished(const DriveEjector::Result &result);

private:
    void attempt();
    void end();

    std::unique_ptr<UDisksClient> m_client;
    QTimer m_retry;
    Result m_result;
    bool m_running = false;
};

// Ejects the drive at root; when every try was refused, the refusal is shown in a message box
// over parent, and so is the reason when no request could be made for a mounted drive (the
// user must not take a still-mounted disk for a removed one). done(true) when it was taken
// away; it runs from the event loop, and not at all once parent is gone.
void EjectDrive(const QString &root, QWidget *parent, std::function<void(bool ejected)> done);
