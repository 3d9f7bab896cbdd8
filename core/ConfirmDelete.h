#pragma once
#include <QString>

class QWidget;

// Asks the yes/no question about a file; true for yes.
bool ConfirmDelete(const QString &question, const QString &fileText, QWidget *owner = nullptr);
