#pragma once
#include <QWidget>

class PropertyBag;
class QLabel;

// The program's own check box: a 16 × 16 picture and a caption; a click on either turns it over.
// It takes focus by Tab, and Space turns it over as a click on the caption does. Always 255
// twips (17 pixels) high.
class CheckMark : public QWidget
{
    Q_OBJECT
public:
    explicit CheckMark(QWidget *parent = nullptr);

    // Shows the on picture for 1, hides it for 0, leaves it for any other value.
    void CheckValue();

    QString Caption() const;
    void setCaption(const QString &text);
    int Checked() const { return m_checked; }
    void setChecked(int value);

    // The stored properties of the holding window: "Checked" (default 0), "Caption" ("Check Box").
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    QSize sizeHint() const override;

signals:
    void Click();
    // The holding window's note that a stored property changed.
    void PropertyChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Part { None, OffPicture, OnPicture, Caption };
    Part partAt(const QPoint &pos) const;
    void clickCaption();

    QLabel *m_off;
    QLabel *m_on;
    QLabel *m_caption;
    int m_checked = 0;
    Part m_pressed = Part::None;
    bool m_spacePressed = false;
};
