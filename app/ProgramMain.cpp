/*
 * Starts the program. start builds the main window and attaches each subsystem's commands.
 * connectLists then links the lists to the chosen-player signals, quit signals are routed to
 * CloseProgram, and the window's load runs. The window is handed to the caller only if the load
 * succeeds. loadDialogTranslation is separate and installs Qt's Chinese dialog texts.
 */
#include "app/ProgramMain.h"
#include "app/CloseProgram.h"
#include "app/Form1.h"
#include "app/FormSetCommands.h"
#include "app/FrameCommands.h"
#include "app/QuitSignals.h"
#include "app/StartUp.h"
#include "device/ChosenPlayer.h"
#include "device/DeviceCommands.h"
#include "device/PlayerCheck.h"
#include "library/local/LocalListCommands.h"
#include "library/order/OrderCommands.h"
#include "library/player/PlayerSongCommands.h"
#include "playback/PreviewCommands.h"
#include "songinfo/SongInfoCommands.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <SDL.h>

namespace ProgramMain {

bool loadDialogTranslation()
{
    // The translator's parent is the application, so it lives as long as the application; it is
    // deleted here only when neither folder holds the file.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_zh_CN");
    // Qt's own translations folder is tried first; the program's Support folder is tried only if
    // that fails.
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || translator->load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/Support"))) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

void connectLists(Form1 &form)
{
    ChosenPlayer *player = &ChosenPlayer::instance();
    // Looked up by object name among the form's children; if it is not found, that list's signals
    // stay unconnected.
    if (auto *order = form.findChild<OrderCommands *>(QStringLiteral("OrderCommands"))) {
        QObject::connect(player, &ChosenPlayer::figuresChanged, order, &OrderCommands::matchToPlayer);
        QObject::connect(player, &ChosenPlayer::forgotten, order, &OrderCommands::markNoPlayer);
    }
    if (PlayerSongCommands *songs = PlayerSongCommands::of(form)) {
        QObject::connect(player, &ChosenPlayer::chosen, songs, &PlayerSongCommands::LoadPlayerSongs);
        QObject::connect(player, &ChosenPlayer::forgotten, songs, &PlayerSongCommands::clearPlayerSongs);
    }
}

int start(std::unique_ptr<Form1> &window)
{
    auto form = std::make_unique<Form1>();
    // Each subsystem connects its commands to the window here.
    FrameCommands::attach(*form);
    DeviceCommands::attach(*form);
    FormSetCommands::attach(*form);
    new LocalListCommands(form.get());
    new OrderCommands(form.get());
    new PreviewCommands(form.get());
    new PlayerSongCommands(form.get());
    SongInfoCommands::attach(*form, PlayerCheck::identity);
    // Runs after the command objects above exist, since it looks them up on the form.
    connectLists(*form);
    // The quit signals close the window through its normal shut-down. SDL would put its own
    // handlers in their place when the audio starts, and nothing reads its quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto *quitSignals = new QuitSignals(form.get());
    Form1 *main = form.get();
    // The form is the context, so the connection ends when the form is destroyed.
    QObject::connect(quitSignals, &QuitSignals::received, main, [main] { CloseProgram(*main); });
    // On failure, the form is destroyed when this returns and window is left unchanged.
    if (!StartUp::FormLoad(*form))
        return 1;
    window = std::move(form);
    return 0;
}

} // namespace ProgramMain
