#pragma once
#include <QStringList>

class DialogProvider;
class QWidget;

// One message for every song that did not arrive, so the user never takes a copy for whole:
// the intro, then the first twenty failures and, past those, how many there were in all.
void showFailureReport(DialogProvider &dialogs, QWidget *parent, const QString &title, const QString &intro,
                       const QStringList &failures);
