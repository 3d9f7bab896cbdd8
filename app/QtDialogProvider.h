/*
 * Declares the Qt-based DialogProvider that current() falls back to when no other provider is
 * installed. Each override opens a modal dialog and returns what the user chose: folder and file
 * names (filters given as a list), an optional colour as a packed BGR number, or the answer from
 * the program's yes/no delete window. message returns nothing.
 */
#pragma once
#include "core/DialogProvider.h"

// The real dialogs: Qt's standard dialogs, message boxes and the program's yes/no window.
class QtDialogProvider : public DialogProvider
{
public:
    QString existingDirectory(QWidget *parent, const QString &title, const QString &startFolder) override;
    QStringList openFileNames(QWidget *parent, const QString &title, const QString &folder,
                              const QStringList &filters) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QStringList &filters) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QStringList &filters) override;
    std::optional<unsigned> color(QWidget *parent, unsigned initialBgr) override;
    void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) override;
    bool confirmDelete(QWidget *parent, const QString &question, const QString &fileText) override;
};
