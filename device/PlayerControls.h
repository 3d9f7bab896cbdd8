#pragma once
#include "controls/ProgressBar.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

// The main window's controls that show the player, under their design names, set where the
// window builds them (Form1). A control that was not set, or is gone, is skipped.
struct PlayerControls
{
    QPointer<QWidget> window; // the owner of the chooser
    QPointer<QLabel> Labelallspace, Labelfree, Labelused, Labelcipan, Labelpanfu;
    QPointer<QLabel> Lbl_SignReady, lblMBinMp3, lblInfo, lblInfo2;
    QPointer<QAction> info; // the toolbar's button 13
    QPointer<ProgressBar> ProBarU, PBarToUp;

    // The controls of the main window in use.
    static PlayerControls main();
    static void bindMain(const PlayerControls &controls);
    // Lets go of the main window's controls when they are window's.
    static void unbindMain(const QWidget *window);
};

// Writes the text of a control that may be missing.
template <class Control>
void setControlText(const QPointer<Control> &control, const QString &text)
{
    if (control)
        control->setText(text);
}
