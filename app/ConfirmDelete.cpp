/*
 * Forwards the delete question to whichever dialog provider is current.
 */
#include "app/ConfirmDelete.h"
#include "app/DialogProvider.h"

bool ConfirmDelete(const QString &question, const QString &fileText, QWidget *owner)
{
    return DialogProvider::current().confirmDelete(owner, question, fileText);
}
