#pragma once
#include <QString>

class DialogProvider;
class QWidget;

// What the local list's commands need from the main window.
class LibraryHost
{
public:
    virtual ~LibraryHost() = default;
    virtual QWidget *dialogParent() = 0;
    // The open, save and message dialogs.
    virtual DialogProvider &dialogs() = 0;
    // The shared folder browser and yes/no window; empty text or false when cancelled.
    virtual QString browseForFolder(const QString &startFolder, const QString &title) = 0;
    virtual bool confirmDelete(const QString &question, const QString &fileText) = 0;
    // The loading splash with one line of text, shown without blocking.
    virtual void showSplash(const QString &text) = 0;
    virtual void closeSplash() = 0;
    // Lets pending window events run once.
    virtual void letEventsRun() = 0;
    // The count label under the list.
    virtual void setCountText(const QString &text) = 0;
    // Rows were appended: a sorted list puts them in their places.
    virtual void rowsAdded() {}
};
