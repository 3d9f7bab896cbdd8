#pragma once
#include <QWidget>

class QLabel;
class PropertyBag;

// A label shown twice, a back copy (ForeColor1) and a front copy (ForeColor2) one pixel
// (15 twips) apart in the diagonal direction chosen by Phase. Only the front copy reports
// the mouse. Colours are 0x00BBGGRR or system colours (top bit set).
class Label3D : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinTwips = 100;

    explicit Label3D(QWidget *parent = nullptr);

    // Enabled and Font are the widget's own (setEnabled, setFont); both copies follow them.
    bool Enabled() const;
    QFont Font() const;
    void Refresh();
    unsigned ForeColor1() const { return m_foreColor1; }
    void setForeColor1(unsigned colour);
    unsigned ForeColor2() const { return m_foreColor2; }
    void setForeColor2(unsigned colour);
    QString Caption() const;
    void setCaption(const QString &caption);
    int Alignment() const { return m_alignment; }
    bool setAlignment(int alignment);   // 0 left, 1 right, 2 centred; false refuses others
    int Phase() const { return m_phase; }
    bool setPhase(int phase);           // 0 … 255; false refuses others (overflow)
    unsigned BackColor() const { return m_backColor; }
    void setBackColor(unsigned colour);
    int BorderStyle() const { return m_borderStyle; }
    bool setBorderStyle(int style);     // 0 none, 1 single line; false refuses others

    // The stored properties, read and written in the control's orders.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    QLabel *backCopy() const { return m_label1; }
    QLabel *frontCopy() const { return m_label2; }

    // Places the copies by the phase after enforcing the 100-twip minimum.
    void Layout();

signals:
    // A stored property changed (the holding window saves it).
    void PropertyChanged(const QString &name);
    void Click();
    void DblClick();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X and Y in twips.
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFont holderFont() const;
    void applyColour(QLabel *label, unsigned colour);

    QLabel *m_label1;
    QLabel *m_label2;
    unsigned m_foreColor1;
    unsigned m_foreColor2;
    unsigned m_backColor = 0x8000000Fu;
    int m_alignment = 0;
    int m_borderStyle = 0;
    int m_phase = 0;
    bool m_pressed = false;
};
