#include "app/ConfirmDelete.h"
#include "app/DialogProvider.h"
#include "app/SharedState.h"

bool ConfirmDelete(const QString &question, const QString &fileText, QWidget *owner)
{
    SharedState &state = SharedState::instance();
    state.ConfirmResult = false;
    state.ConfirmResult = DialogProvider::current().confirmDelete(owner, question, fileText);
    return state.ConfirmResult;
}
