/*
 * Connects three named main-window actions to modal windows for the current row of a list: the
 * editor on the local or player list, and the lyrics finder on the player list. Each trigger asks
 * the operation guard whether work may start, takes the view's current row, and opens nothing for
 * a row outside the model. The player identity is looked up when the trigger fires, and a guard
 * hold lasts until the window closes.
 */
#include "songinfo/SongInfoCommands.h"
#include "core/MainWindow.h"
#include "core/OperationGuard.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "controls/FlatTextBox.h"
#include "core/RowSelection.h"
#include "songinfo/Form2.h"
#include "songinfo/LyricsLibrary.h"
#include "songinfo/TagLibrary.h"
#include "songinfo/frmLYC.h"

#include <QAction>
#include <QTreeView>
#include <memory>

namespace SongInfoCommands {

void openEditor(SongListModel &model, int row, bool fromLocalList, QWidget *parent, const PlayerRoot &player)
{
    // The editor's loop lets events run: its row and the player stay as they are until it closes.
    OperationGuard::Hold hold;
    Form2 form(TagLibrary::instance(), parent);
    form.fill(model, row, fromLocalList);
    // Only a player row is given a player; a local row's editor keeps its default one.
    if (!fromLocalList)
        form.setPlayer(player);
    form.exec();
}

void openLyricsFinder(SongListModel &playerModel, int row, LyricsLibrary &library, QWidget *parent,
                      const PlayerRoot &player)
{
    OperationGuard::Hold hold;
    frmLYC form(library, parent);
    form.setPlayerRow(&playerModel, row, player);
    form.TxtMusicname()->setText(playerModel.cell(row, ListColumns::LMusicName));
    form.TxtArtistName()->setText(playerModel.cell(row, ListColumns::LArtist));
    form.exec();
}

void attach(MainWindow &window, PlayerLookup player)
{
    MainWindow *w = &window;
    QWidget *owner = window.widget();
    // The editor and the finder write the song's files: not while an operation may change
    // the list their row belongs to.
    const auto rowOf = [](QTreeView *view) {
        // A refusal and an empty selection both give -1, which each caller's range check turns
        // into doing nothing.
        if (!OperationGuard::instance().mayStart())
            return -1;
        return view->selectionModel() ? RowSelection::currentRow(*view->selectionModel()) : -1;
    };
    // An action missing from the window leaves its command unconnected.
    if (QAction *a = window.action(QStringLiteral("checkthefile")))
        QObject::connect(a, &QAction::triggered, owner, [w, owner, rowOf] {
            const int row = rowOf(w->ListView1());
            if (row >= 0 && row < w->localModel()->count())
                openEditor(*w->localModel(), row, true, owner);
        });
    if (QAction *a = window.action(QStringLiteral("Checkthemp3inmp3")))
        QObject::connect(a, &QAction::triggered, owner, [w, owner, rowOf, player] {
            const int row = rowOf(w->ListView3());
            if (row >= 0 && row < w->playerModel()->count())
                openEditor(*w->playerModel(), row, false, owner, player());
        });
    if (QAction *a = window.action(QStringLiteral("LRCget"))) {
        // One library is made per attach, and the lambda's copy of the pointer keeps it alive, so
        // every finder opened from this action shares it.
        auto library = std::make_shared<LyricsLibrary>();
        QObject::connect(a, &QAction::triggered, owner, [w, owner, rowOf, library, player] {
            const int row = rowOf(w->ListView3());
            if (row >= 0 && row < w->playerModel()->count())
                openLyricsFinder(*w->playerModel(), row, *library, owner, player());
        });
    }
}

} // namespace SongInfoCommands
