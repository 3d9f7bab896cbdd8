/*
 * Runs the main window's load and unload. FormLoad starts the tag library and the window's
 * subclass hook, then the audio engine; if audio fails, it shows an error, stops the tag library
 * and returns false before the window is shown. Otherwise it lays out, maximises and sets up the
 * lists, shows the window, searches for a player, then unlocks the controls. It also registers
 * FormUnload as the window's unload callback.
 */
#include "app/StartUp.h"
#include "core/CentreOnScreen.h"
#include "core/DialogProvider.h"
#include "app/Form1.h"
#include "app/ListSetup.h"
#include "core/LockControls.h"
#include "core/ProportionalLayout.h"
#include "core/SettingsKeys.h"
#include "core/SharedState.h"
#include "core/Subclasser.h"
#include "core/ThickFrame.h"
#include "controls/ProgressBar.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"

#include <QLabel>
#include <exception>
#include <QTreeView>

namespace StartUp {

const char *const AudioFailedText = "抱歉！无法启动您计算机的音频设备,程序退出.";
const char *const AudioFailedTitle = "错误";


bool FormLoad(Form1 &form)
{
    CentreOnScreen(&form);
    // Paired with DllEnterPoint(0) on the audio-failure path and in FormUnload.
    TagLibrary::instance().DllEnterPoint(1);

    auto *hook = new Subclasser(&form);
    hook->setObjectName(QStringLiteral("Subclasser"));
    form.setSubclasser(hook);

    if (!AudioEngine::instance().BASS_Init(-1, 44100)) {
        // No parent, because the window has not been shown.
        DialogProvider::current().message(nullptr, QMessageBox::Critical, QString::fromUtf8(AudioFailedTitle),
                                          QString::fromUtf8(AudioFailedText));
        TagLibrary::instance().DllEnterPoint(0);
        return false;
    }

    // Runs before maximising, so it sees the window's starting size.
    ProportionalLayout::SaveLayout(form.client());
    form.setWindowState(form.windowState() | Qt::WindowMaximized);

    for (QTreeView *list : {form.ListView1(), form.ListView2(), form.ListView3()})
        SetThickFrame(list, true);
    // Runs after the thick frames are set, then the row colours are applied to the same three
    // lists.
    ListSetup::SetupColumnHeaders(form.ListView1(), form.ListView2(), form.ListView3());
    for (QTreeView *list : {form.ListView1(), form.ListView2(), form.ListView3()})
        ListSetup::SetAlternateRowColors(list);
    // The theme is changed only when the setting holds a whole number.
    if (const std::optional<int> theme = Settings::read(Keys::BarTheme))
        form.ProBarU()->setTheme(*theme);

    form.show();
    form.ShowTabPage(form.selectedTabKey());
    if (QWidget *first = form.findChild<QWidget *>(QStringLiteral("imgMusicON(0)")))
        first->hide();

    // A failing search must not stop start-up: the window still gets its last steps.
    try {
        // The search runs only if one is set; any exception is logged and start-up goes on.
        if (form.GetDriveNum)
            form.GetDriveNum();
    } catch (const std::exception &e) {
        qWarning("player disk search failed: %s", e.what());
    } catch (...) {
        qWarning("player disk search failed");
    }

    SharedState::instance().ContinuousPlay = Settings::read(Keys::ContinuousPlay);

    LockControls(&form, false);
    // From now on, the window's unload runs FormUnload.
    form.setLoaded([&form] { FormUnload(form); });
    return true;
}

void FormUnload(Form1 &form)
{
    // The libraries stop first, then the hook ends, then listeners get unloading, and last the
    // child windows close.
    TagLibrary::instance().DllEnterPoint(0);
    AudioEngine::instance().BASS_Free();
    if (Subclasser *hook = form.subclasser())
        hook->Terminate();
    emit form.unloading();
    for (const char *name : {"FormSet", "frmSearch"})
        if (QWidget *w = form.findChild<QWidget *>(QString::fromLatin1(name))) {
            w->close();
            // Deleted later, so they are freed from the event loop and not inside this call.
            w->deleteLater();
        }
}

} // namespace StartUp
