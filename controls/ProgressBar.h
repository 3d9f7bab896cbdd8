#pragma once
#include <QColor>
#include <QPair>
#include <QWidget>

// The themed progress bar: a value out of a maximum, an optional text drawn over it
// (TextStyle 3) and one of ten colour themes.
class ProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    double Value() const { return m_value; }
    void setValue(double value);
    double Max() const { return m_max; }
    void setMax(double max);
    QString Text() const { return m_text; }
    void setText(const QString &text);
    int TextStyle() const { return m_textStyle; }
    void setTextStyle(int style);
    int Theme() const { return m_theme; }
    void setTheme(int theme); // 1 … 10; other values are ignored

    QSize sizeHint() const override;

    // The two colours of a theme (1 … 10): the bar runs from the first to the second.
    static QPair<QColor, QColor> themeColours(int theme);
    // The width in pixels of the filled part for the current value.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    double m_max = 100;
    QString m_text;
    int m_textStyle = 0;
    int m_theme = 7;
};
