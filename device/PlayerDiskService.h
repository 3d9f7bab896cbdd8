#pragma once
#include "device/Form5.h"
#include "device/PlayerControls.h"

#include <QObject>
#include <QPointer>

// Choosing the player disk: the start-up probe, the search command, the device-change
// reaction and the chooser's select action, on the main window's controls. The choice goes to
// ChosenPlayer, whose signals the lists follow.
class PlayerDiskService : public QObject
{
    Q_OBJECT
public:
    explicit PlayerDiskService(QWidget *mainWindow, QObject *parent = nullptr);

    // Start-up: one candidate becomes the player, none or two to ten open the chooser (modal).
    void GetDriveNum();
    // Forgets the player and offers the removable drives in the chooser (modal); refused while
    // an operation runs.
    void Search();
    // The device-change message: refills the open chooser, or opens it while no player is
    // chosen (once the running operation has ended, when one runs).
    void iSubclass_WndProc();
    // The chooser while it is open (tests, the device-change handler).
    Form5 *chooser() const { return m_chooser; }

private:
    Form5 *loadChooser();
    void showChooser();
    void ListRemovableDrives();
    void fillAfterChange();
    void select(const QString &root);

    QPointer<QWidget> m_window;
    QPointer<Form5> m_chooser;
    QString m_chosen; // the root the chooser's select action chose
    bool m_changeWaiting = false;
};
