#pragma once
#include <QString>
#include <functional>

// Asks udisks2 to take a drive away: up to four tries 300 ms apart while the device is busy.
class DriveEjector
{
public:
    struct Result
    {
        bool ejected = false;
        bool refused = false; // the service refused (the text says why)
        QString refusal;
        int tries = 0;
        // Why no request could be made although the drive is mounted (no udisks2, drive unknown
        // to it); empty otherwise.
        QString problem;
    };

    static constexpr int MaxTries = 4;
    static constexpr int RetryDelayMs = 300;

    // The wait between tries; tests count it instead of sleeping.
    std::function<void(int ms)> wait;

    DriveEjector();
    Result eject(const QString &root);
};

// Ejects the drive at root; when every try was refused, the refusal is shown in a message box
// over parent, and so is the reason when no request could be made for a mounted drive (the
// user must not take a still-mounted disk for a removed one). True when it was taken away.
bool EjectDrive(const QString &root, class QWidget *parent = nullptr);
