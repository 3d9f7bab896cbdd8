#pragma once
#include <QString>

class QWidget;

// Asks the yes/no question about a file; true for yes. The answer is also kept in
// SharedState's ConfirmResult, which is reset to no before every question.
bool ConfirmDelete(const QString &question, const QString &fileText, QWidget *owner = nullptr);
