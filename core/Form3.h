#pragma once
#include <QWidget>

class QLabel;

// The loading splash: no border, above every other window, not in the task bar, one line of
// the caller's text. Callers use showText() before long work and unload() after it.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    // Loads the splash when needed, writes the text into Label1 and shows it without blocking.
    static Form3 *showText(const QString &text);
    // Closes and deletes the splash; nothing when none is shown.
    static void unload();
    // The splash now shown, or nullptr.
    static Form3 *current();

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Form3();
    ~Form3() override;
    QLabel *m_label;
};
