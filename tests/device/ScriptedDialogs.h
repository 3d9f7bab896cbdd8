/*
 * A dialog provider for tests that installs itself when built and uninstalls itself when
 * destroyed, so code that asks the installed provider for a dialog meanwhile reaches this one.
 * Each file, folder and colour request gets an empty answer or nullopt, deletion is always
 * declined, and message boxes pile up in messages in the order they were shown.
 */
#pragma once
#include "app/DialogProvider.h"

#include <QList>

// Answers no dialog; records every message box.
class ScriptedDialogs : public DialogProvider
{
public:
    struct Message
    {
        QMessageBox::Icon icon;
        QString title, text;
    };
    QList<Message> messages;

    ScriptedDialogs() { install(this); }
    ~ScriptedDialogs() override { install(nullptr); }

    QString existingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages.append({icon, title, text});
    }
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return false; }
};
