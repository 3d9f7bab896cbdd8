#pragma once
#include "playback/SliderGeometry.h"
#include "playback/frmValueTip.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class PropertyBag;

// The program's own slider: a rail and a thumb picture standing for a whole-number Value
// between Min and Max, horizontal or vertical. While the thumb is dragged, a tip beside it
// shows the time at the thumb. Its Enabled is the widget's own enabled state.
class SeekSlider : public QWidget
{
    Q_OBJECT
public:
    explicit SeekSlider(QWidget *parent = nullptr);
    ~SeekSlider() override;

    unsigned BackColor() const { return m_backColor; }
    void setBackColor(unsigned colour);
    // Max, Min and Value keep 16-bit numbers; a setter refuses (false, nothing changed) a
    // value outside its rule: Max above Min, Min below Max, Value within Min … Max.
    int Max() const { return m_max; }
    bool setMax(int max);
    int Min() const { return m_min; }
    bool setMin(int min);
    int Value() const { return m_value; }
    bool setValue(int value);
    // 0 horizontal, 1 vertical.
    int Orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    // 0 … 4 an edge, 99 the rail picture, any other none.
    int RailStyle() const { return m_railStyle; }
    void setRailStyle(int style);
    QPixmap SliderIcon() const { return m_sliderIcon; }
    void setSliderIcon(const QPixmap &picture);
    QPixmap RailPicture() const { return m_railPicture; }
    void setRailPicture(const QPixmap &picture);
    bool ShowValueTip() const { return m_showValueTip; }
    void setShowValueTip(bool show);
    // The length of the song the slider stands for, which the tip's time is a share of.
    void setSongLengthSec(double seconds) { m_songLengthSec = seconds; }

    // The stored properties, in the control's read and store orders.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // The thumb's place on the surface, and the maths behind it.
    QPointF thumbPlace() const { return {m_left, m_top}; }
    SliderGeometry geometryNow() const;
    bool isDragging() const { return m_dragging; }
    // The tip while the thumb is dragged; nullptr otherwise.
    frmValueTip *valueTip() const { return m_tip; }

    // The thumb built into the control: a 16 × 16 raised, hatched button.
    static QPixmap builtInThumb();
    static constexpr unsigned ButtonFace = 0x8000000Fu;

signals:
    void Click();
    void ArrivedFirst();
    void ArrivedLast();
    void ValueChanged();
    void MouseDown(int shift);
    void MouseUp(int shift);
    // The holding window's note that a stored property changed.
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutControl();
    void moveTo(QPointF pos);
    void placeValueTip();
    void closeTip();
    bool horizontal() const { return m_orientation == 0; }
    bool railPictureRail() const { return !m_railPicture.isNull() && m_railStyle == 99; }
    static int shiftOf(Qt::KeyboardModifiers modifiers);

    unsigned m_backColor = ButtonFace;
    int m_max = 10;
    int m_min = 0;
    int m_value = 0;
    int m_orientation = 1;
    int m_railStyle = 0;
    QPixmap m_sliderIcon;
    QPixmap m_railPicture;
    bool m_showValueTip = true;
    double m_songLengthSec = 0;
    int m_valueRange = 10;
    int m_lastValue = 0;
    bool m_dragging = false;
    double m_grabX = 0;
    double m_grabY = 0;
    double m_left = 0;
    double m_top = 0;
    bool m_inLayout = false;
    QPointer<frmValueTip> m_tip;
};
