#pragma once
#include <QWidget>

class QLabel;

// The slider's time tip: a borderless window with one label and a thin 3-D frame, shown
// beside the thumb without taking the focus.
class frmValueTip : public QWidget
{
    Q_OBJECT
public:
    explicit frmValueTip(QWidget *parent = nullptr);

    QLabel *lblTip() const { return m_label; }
    // Gives the label the text, sized to it; returns the label's size.
    QSize setTipText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};
