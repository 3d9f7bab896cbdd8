#pragma once
#include <QWidget>

class PropertyBag;
class QLabel;
class QLineEdit;

// A caption on the left and a borderless, centred text field on an underline to its right.
// Its constituents keep their designed places whatever the control's size.
class MySpecialText : public QWidget
{
    Q_OBJECT
public:
    explicit MySpecialText(QWidget *parent = nullptr);

    QString Caption() const;
    void setCaption(const QString &caption);
    QString Text() const;
    void setText(const QString &text);

    // "Caption" into the caption, then "Text" into the field; written in the same order.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    QLabel *Label1() const { return m_label; }
    QLineEdit *Text1() const { return m_text; }

signals:
    // A stored property changed (the holding window saves it).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_text;
};
