#pragma once
#include "app/WaterRipple.h"

#include <QDialog>

class QTimer;
class Label3D;

// The About box: its picture ripples under the mouse.
class Form4 : public QDialog
{
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    WaterRipple &ripple() { return m_ripple; }
    QTimer *Timer1() const { return m_timer; }

    // The picture the ripple starts from.
    static QImage sourcePicture(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    WaterRipple m_ripple;
    QTimer *m_timer;
    Label3D *m_label3D;
};
