#pragma once
#include <QImage>
#include <QWidget>

class PropertyBag;
class QLabel;

// A panel painted with vertical colour gradients: an optional header strip with a caption,
// the body below it and a one-pixel border. Its surface works in pixels and keeps its drawing.
// Colours are 0x00BBGGRR or system colours (top bit set).
class XPContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HeaderHeight = 23;

    explicit XPContainer(QWidget *parent = nullptr);

    unsigned BackDarkColor() const { return m_backDark; }
    void setBackDarkColor(unsigned colour);
    unsigned BackLightColor() const { return m_backLight; }
    void setBackLightColor(unsigned colour);
    unsigned BorderColor() const { return m_border; }
    void setBorderColor(unsigned colour);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    unsigned HeaderDarkColor() const { return m_headerDark; }
    void setHeaderDarkColor(unsigned colour);
    unsigned HeaderLightColor() const { return m_headerLight; }
    void setHeaderLightColor(unsigned colour);
    // 0 with the header strip, any other value without.
    int Style() const { return m_style; }
    void setStyle(int style);
    unsigned TextColor() const { return m_textColor; }
    void setTextColor(unsigned colour);
    // 0 … 11 name the presets; other values are kept but set no colour.
    int Theme() const { return m_theme; }
    void setTheme(int theme);

    void ApplyTheme();
    void Layout();
    void PaintPanel();

    // The state of a control newly placed on a window: preset 0, no painting.
    void InitProperties();
    // Straight into the state, no preset applied and nothing painted.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // The six colours of a preset (header light, header dark, back light, back dark, border,
    // text); false for a number that names none.
    static bool presetColours(int theme, unsigned out[6]);

    // The gradient rule: rows y0 … yLast, light on y0 and dark n − 1 rows below; lines from
    // column 0 to w. False, with nothing drawn, when a colour cannot be translated.
    static bool paintGradient(QImage &image, unsigned light, unsigned dark, int n, int y0, int yLast, int w);

    QWidget *Picture1() const;
    QLabel *Label1() const { return m_label; }
    QWidget *Picture2() const { return m_body; }
    const QImage &surface() const { return m_surface; }
    const QImage &headerSurface() const { return m_header; }
    int repaintCount() const { return m_repaints; }

signals:
    // A stored property changed (the holding window saves it).
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setColour(unsigned &member, unsigned colour, const char *name);
    bool PaintHeader();
    bool PaintBody();
    bool PaintBorder();

    QLabel *m_strip;
    QLabel *m_label;
    QWidget *m_body;
    QImage m_surface;
    QImage m_header;
    unsigned m_headerLight = 0;
    unsigned m_headerDark = 0;
    unsigned m_backLight = 0;
    unsigned m_backDark = 0;
    unsigned m_border = 0;
    unsigned m_textColor = 0;
    QString m_caption;
    int m_style = 0;
    int m_theme = 0;
    int m_repaints = 0;
};
