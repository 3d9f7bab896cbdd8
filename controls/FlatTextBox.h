#pragma once
#include <QImage>
#include <QWidget>

class PropertyBag;
class QLineEdit;

// A flat single-line text box: a borderless inner box on a plain surface framed by a one-pixel
// line in BorderColor. Colours are 0x00BBGGRR or system colours (top bit set). Places and sizes
// of the surface are twips.
class FlatTextBox : public QWidget
{
    Q_OBJECT
public:
    explicit FlatTextBox(QWidget *parent = nullptr);

    // The control's height in twips.
    int Height() const;
    void setHeight(int twips);
    unsigned BackColor() const { return m_backColor; }
    void setBackColor(unsigned colour);
    unsigned BorderColor() const { return m_borderColor; }
    void setBorderColor(unsigned colour);
    unsigned ForeColor() const { return m_foreColor; }
    void setForeColor(unsigned colour);
    // The stored flag; the control itself stays enabled so that its surface still reports clicks.
    bool Enabled() const { return m_enabled; }
    void setEnabledFlag(bool on);
    // The font is the widget's own (setFont); the inner box follows it.
    QFont Font() const { return font(); }
    int BackStyle() const { return m_backStyle; }
    void setBackStyle(int style);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    void Refresh();
    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on);
    bool PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(bool on);
    QString Text() const;
    void setText(const QString &text);

    // The state of a control newly placed on a window.
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    void DrawFrame();
    void ApplyEnabledState();

    QLineEdit *txtSearchText() const { return m_text; }
    // The surface as last drawn.
    const QImage &surface() const { return m_surface; }

signals:
    void Click();
    void DblClick();
    // A stored property changed (the holding window saves it).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QFont holderFont() const;
    void applyInnerColours();
    void fitInnerWidth();

    QLineEdit *m_text;
    QImage m_surface;
    unsigned m_backColor;
    unsigned m_borderColor;
    unsigned m_foreColor;
    bool m_enabled = true;
    int m_backStyle = 0;
    int m_borderStyle = 0;
    bool m_autoRedraw = true;
    bool m_popupMenu = true;
    bool m_pressed = false;
};
