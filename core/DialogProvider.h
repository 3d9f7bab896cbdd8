#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QColor;

// Every standard dialog the program asks goes through here, so tests can answer with a script.
class DialogProvider
{
public:
    virtual ~DialogProvider() = default;

    // Empty when cancelled.
    virtual QString existingDirectory(QWidget *parent, const QString &title, const QString &startFolder) = 0;
    // Empty when cancelled. filters are Qt filter strings ("MP3 文件 (*.mp3)").
    virtual QStringList openFileNames(QWidget *parent, const QString &title, const QString &folder,
                                      const QStringList &filters) = 0;
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QStringList &filters) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QStringList &filters) = 0;
    virtual std::optional<unsigned> color(QWidget *parent, unsigned initialBgr) = 0; // 0x00BBGGRR
    virtual void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
    // The yes/no window for deleting a file: true for yes.
    virtual bool confirmDelete(QWidget *parent, const QString &question, const QString &fileText) = 0;

    // The provider in use; the real Qt dialogs unless a test installed another.
    static DialogProvider &current();
    // Installs a provider (not owned); nullptr goes back to the real dialogs.
    static void install(DialogProvider *provider);
};
