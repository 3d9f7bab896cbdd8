/*
 * Answers every dialog while a test runs. It installs itself as the dialog provider when built,
 * and when destroyed it installs unexpectedDialogs() again. A test sets folderAnswer and
 * confirmAnswer beforehand and reads messages and folderStarts afterwards. File and colour pickers
 * answer as if cancelled.
 */
#pragma once
#include "common/DialogGuard.h"

#include <QStringList>

// Answers every dialog from a script and records the messages; installed for its lifetime.
class ScriptedDialogs : public DialogProvider
{
public:
    ScriptedDialogs() { DialogProvider::install(this); }
    ~ScriptedDialogs() override { DialogProvider::install(&unexpectedDialogs()); }

    struct Message
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    QList<Message> messages;
    QString folderAnswer;
    QStringList folderStarts;
    bool confirmAnswer = false;

    // Records where each folder picker would have opened, in call order, and answers folderAnswer,
    // which is empty unless the test set it.
    QString existingDirectory(QWidget *, const QString &, const QString &startFolder) override
    {
        folderStarts << startFolder;
        return folderAnswer;
    }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages.append({icon, title, text});
    }
    // Every delete prompt gets the same answer, false unless the test set confirmAnswer.
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return confirmAnswer; }
};
