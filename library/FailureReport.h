#pragma once
#include <QStringList>

class DialogProvider;
class QWidget;

// One message for every song that did not arrive, so the user never takes a copy for whole:
// the intro, then the first twenty failures and, past those, how many there were in all.
void showFailureReport(DialogProvider &dialogs, QWidget *parent, const QString &title, const QString &intro,
                       const QStringList &failures);

// The songs a walk or a choice of files left out because no row could reach them again (their
// path is not valid UTF-8), named in one message with their count; nothing when there are none.
void showUnreachableReport(DialogProvider &dialogs, QWidget *parent, const QStringList &paths);
