#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class ProgressBar;

// The progress window of the transfer run and the copy back: shown without blocking, one at
// a time, above the main window. Its cancel button (and its close box) asks the running loop
// to stop before the next song; the song being copied always completes.
class Form6 : public QWidget
{
    Q_OBJECT
public:
    // Loads the window with its design values and shows it; the one already shown otherwise.
    // While shown it stays above owner's window (it has no taskbar entry of its own).
    static Form6 *showWindow(QWidget *owner = nullptr);
    // Closes and deletes the window; nothing when none is shown.
    static void unload();
    static Form6 *current();

    ProgressBar *PBar() const { return m_pBar; }
    QLabel *Label1() const { return m_label1; }
    QLabel *lblFile() const { return m_lblFile; }
    QLabel *lblNumOfOrder() const { return m_lblNumOfOrder; }
    QPushButton *BTcancel() const { return m_btCancel; }

    void setFileText(const QString &text);
    void BTcancel_Click();

signals:
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Form6();
    ~Form6() override;
    void keepAbove(QWidget *owner);

    ProgressBar *m_pBar;
    QLabel *m_label1;
    QLabel *m_lblFile;
    QLabel *m_lblNumOfOrder;
    QPushButton *m_btCancel;
    QPointer<QWidget> m_owner;
    bool m_unloading = false;
    // Repaints handed to the display at most once a frame.
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintLater;
    bool m_repaintDue = false;
};
