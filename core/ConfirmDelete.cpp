/*
 * Passes the delete question to the installed dialog provider, so tests can answer it.
 */
#include "core/ConfirmDelete.h"
#include "core/DialogProvider.h"

bool ConfirmDelete(const QString &question, const QString &fileText, QWidget *owner)
{
    return DialogProvider::current().confirmDelete(owner, question, fileText);
}
