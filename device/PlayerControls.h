#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class ProgressBar;

// The main window's controls that show the player, found by their objectNames: the labels,
// the toolbar's "info" action, the bars ProBarU and PBarToUp.
class PlayerControls
{
public:
    explicit PlayerControls(QWidget *window = nullptr) : m_window(window) {}

    QWidget *window() const { return m_window; }
    // Writes the text of a label, action or button; a missing control is skipped.
    void setText(const char *name, const QString &text) const;
    QString text(const char *name) const;
    ProgressBar *bar(const char *name) const;

    // The controls of the main window in use (bound once at start-up, and by tests).
    static PlayerControls main();
    static void bindMain(QWidget *window);

private:
    QObject *control(const char *name) const;
    QPointer<QWidget> m_window;
};
