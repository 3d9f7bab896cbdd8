/*
 * Out-of-line bodies of WindowHost's host calls, each forwarding to the main window, the current
 * DialogProvider, the folder browser, the delete confirmation, the Form3 splash or Qt's event
 * loop. The two explicit instantiations at the end fix the host types these bodies are compiled
 * for.
 */
#include "library/WindowHost.h"
#include "core/BrowseForFolder.h"
#include "core/ConfirmDelete.h"
#include "core/DialogProvider.h"
#include "app/Form1.h"
#include "core/Form3.h"

#include <QCoreApplication>
#include <QLabel>

template <typename Host>
QWidget *WindowHost<Host>::dialogParent()
{
    return m_window;
}

template <typename Host>
DialogProvider &WindowHost<Host>::dialogs()
{
    return DialogProvider::current();
}

template <typename Host>
QString WindowHost<Host>::browseForFolder(const QString &startFolder, const QString &title)
{
    QString start = startFolder;
    return BrowseForFolder(m_window, start, title);
}

template <typename Host>
bool WindowHost<Host>::confirmDelete(const QString &question, const QString &fileText)
{
    return ConfirmDelete(question, fileText, m_window);
}

template <typename Host>
void WindowHost<Host>::showSplash(const QString &text)
{
    Form3::showText(text);
}

template <typename Host>
void WindowHost<Host>::closeSplash()
{
    Form3::unload();
}

template <typename Host>
void WindowHost<Host>::letEventsRun()
{
    QCoreApplication::processEvents();
}

template <typename Host>
void WindowHost<Host>::setCountText(const QString &text)
{
    // The label is looked up by name on every call; when none matches, the text goes nowhere.
    if (QLabel *label = m_window->label(QLatin1String(m_countLabel)))
        label->setText(text);
}

// Only LibraryHost and PlayerListHost get these definitions compiled.
template class WindowHost<LibraryHost>;
template class WindowHost<PlayerListHost>;
