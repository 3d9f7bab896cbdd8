/*
 * Wires the local list's menu actions and ListView1's Delete key to a LocalSongLibrary. The object
 * owns that library and also acts as its host, with "Labelmp3" as the count label. Commands that
 * change the list go through a wrapper that refuses to start while another operation runs and
 * holds the guard while they run. Commands that only read run directly. rowsAdded re-sorts the
 * list when it is shown sorted.
 */
#include "library/local/LocalListCommands.h"
#include "core/MainWindow.h"
#include "core/OperationGuard.h"
#include "library/local/LocalListKeyFilter.h"
#include "library/local/LocalSongLibrary.h"

#include <QAction>
#include <QTreeView>

LocalListCommands::LocalListCommands(MainWindow *window) : QObject(window->widget()), WindowHost(window, "Labelmp3")
{
    // The library takes this object as its host, so it must exist before the lambdas below capture
    // its raw pointer.
    m_library = std::make_unique<LocalSongLibrary>(*window->localModel(), *window->ListView1()->selectionModel(), *this);
    LocalSongLibrary *lib = m_library.get();
    using Command = void (LocalSongLibrary::*)();
    // Commands that change the list: refused while an operation runs, and an operation
    // themselves, since the walks and the information passes let events run.
    const auto guarded = [lib](Command command) {
        // The raw pointer stays valid because this object owns the library, and the connections
        // use this as their context, so they end when it is destroyed.
        return [lib, command] {
            if (!OperationGuard::instance().mayStart())
                return;
            OperationGuard::Hold hold;
            (lib->*command)();
        };
    };
    const std::pair<const char *, Command> changing[] = {
        {"MNU_OPENJia", &LocalSongLibrary::MNU_OPENJia},
        {"MNU_OPEN", &LocalSongLibrary::MNU_OPEN},
        {"OpenMusicList", &LocalSongLibrary::OpenMusicList},
        {"DelfileReal", &LocalSongLibrary::DelfileReal},
        {"mnudel", &LocalSongLibrary::mnudel},
        {"mnuclear", &LocalSongLibrary::mnuclear},
    };
    // An action name the window lacks is skipped without notice.
    for (const auto &[name, command] : changing)
        if (QAction *a = window->action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, guarded(command));
    // Two action names lead to the same save command.
    const std::pair<const char *, Command> reading[] = {
        {"SaveTheMusicList", &LocalSongLibrary::SaveTheMusicList},
        {"Savethelist", &LocalSongLibrary::SaveTheMusicList},
        {"selopsite", &LocalSongLibrary::selopsite},
        {"SearchMusic", &LocalSongLibrary::SearchMusic},
    };
    for (const auto &[name, command] : reading)
        if (QAction *a = window->action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [lib, command = command] { (lib->*command)(); });
    // Both key commands get the same guard as the menu items; the filter is parented to this
    // object.
    window->ListView1()->installEventFilter(new LocalListKeyFilter(
        guarded(&LocalSongLibrary::DelfileReal), guarded(&LocalSongLibrary::mnudel), this));
}

LocalListCommands::~LocalListCommands() = default;

void LocalListCommands::rowsAdded()
{
    if (m_window->localSorted())
        m_window->resortLocalList();
}
