/*
 * Runs a panel widget that draws into its own image, m_surface: a body gradient, a one-pixel
 * border, and, in style 0, a separate header strip whose gradient image and caption label are
 * repainted beside it. Every setter stores its value and then calls PaintPanel, which redraws the
 * whole surface. setTheme reaches the six colour setters through ApplyTheme. Layout runs on resize
 * and show; it sizes the strip and body from the widget size and then repaints. paintEvent only
 * copies the finished surface to the screen. InitProperties and ReadProperties fill the state
 * without painting, so the first picture comes from Layout.
 */
#include "controls/XPContainer.h"
#include "core/Fonts.h"
#include "controls/PropertyBag.h"
#include "controls/StoredProperty.h"
#include "controls/TranslateColor.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Header light, header dark, back light, back dark, border, text.
constexpr unsigned Presets[12][6] = {
    {16244947, 15582631, 16577775, 16443612, 14467501, 8072450},
    {15523027, 14334632, 16315119, 15853021, 14070944, 4925975},
    {14214600, 11651986, 15857131, 14805973, 11191944, 2177792},
    {14740200, 12768977, 16054519, 15200237, 12374989, 3295041},
    {15852488, 14993810, 16446955, 16116437, 14861448, 5585152},
    {14349027, 11920840, 15858421, 14939626, 11461571, 2381624},
    {13820669, 10995450, 15726078, 14543357, 10469626, 1455725},
    {14934998, 13224366, 16119280, 15395552, 12895398, 3750173},
    {15390687, 14004415, 16249331, 15720934, 13740473, 4595759},
    {14078715, 11446008, 15790078, 14736892, 10985207, 1906026},
    {15526633, 14276307, 16316407, 15855598, 14078671, 4867908},
    {15006460, 12185332, 15662333, 14481402, 9822698, 6739425},
};
// The one caption default, shared by the constructor, InitProperties, ReadProperties and
// WriteProperties.
const QString DefaultCaption = QStringLiteral("XPContainer");
// Listed in the same order as the Presets columns and the member tables in ReadProperties and
// WriteProperties; reordering any one of them pairs names with the wrong colours.
const char *const ColourNames[6] = {"HeaderLightColor", "HeaderDarkColor", "BackLightColor",
                                    "BackDarkColor", "BorderColor", "TextColor"};

int channel(float running)
{
    // Halves go to the even number; a value past the range (the row under the border) is held in it.
    return std::clamp(int(std::nearbyint(running)), 0, 255);
}
} // namespace

// m_label is a child of m_strip, so it moves with the header. The strip sits at (1,1), inside the
// border, with zero width until Layout gives it one.
XPContainer::XPContainer(QWidget *parent)
    : QWidget(parent), m_strip(new QLabel(this)), m_label(new QLabel(m_strip)), m_body(new QWidget(this))
{
    m_strip->setObjectName(QStringLiteral("Picture1"));
    m_strip->setGeometry(1, 1, 0, HeaderHeight);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = SongFont(9);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setText(DefaultCaption);
    m_label->adjustSize();
    // Centres the label in the 23-pixel strip; a 17-pixel-high label lands at y 3.
    m_label->move(10, (HeaderHeight - m_label->height()) / 2);
    m_body->setObjectName(QStringLiteral("Picture2"));
    // y 24 is just under the strip (1 + HeaderHeight). The body widget stays hidden because the
    // body is painted into m_surface instead.
    m_body->setGeometry(1, 24, 0, 0);
    m_body->hide();
    // Sets the colours to preset 0 without painting; the first paint comes from Layout on show or
    // resize.
    InitProperties();
}

QWidget *XPContainer::Picture1() const
{
    return m_strip;
}

bool XPContainer::presetColours(int theme, unsigned out[6])
{
    // The accepted range 0 … 11 matches the twelve rows of Presets.
    if (theme < 0 || theme > 11)
        return false;
    std::copy(std::begin(Presets[theme]), std::end(Presets[theme]), out);
    return true;
}

void XPContainer::InitProperties()
{
    // Pointers in the Presets column order, so column i lands in the member it describes.
    unsigned *members[6] = {&m_headerLight, &m_headerDark, &m_backLight, &m_backDark, &m_border, &m_textColor};
    for (int i = 0; i < 6; ++i)
        *members[i] = Presets[0][i];
    m_caption = DefaultCaption;
    m_style = 0;
    m_theme = 0;
}

// Shared by all six colour setters: store the colour, then redraw the whole panel.
void XPContainer::setColour(unsigned &member, unsigned colour, const char *name)
{
    setStoredProperty(*this, member, colour, name);
    PaintPanel();
}

void XPContainer::setBackDarkColor(unsigned colour) { setColour(m_backDark, colour, "BackDarkColor"); }
void XPContainer::setBackLightColor(unsigned colour) { setColour(m_backLight, colour, "BackLightColor"); }
void XPContainer::setBorderColor(unsigned colour) { setColour(m_border, colour, "BorderColor"); }
void XPContainer::setHeaderDarkColor(unsigned colour) { setColour(m_headerDark, colour, "HeaderDarkColor"); }
void XPContainer::setHeaderLightColor(unsigned colour) { setColour(m_headerLight, colour, "HeaderLightColor"); }
void XPContainer::setTextColor(unsigned colour) { setColour(m_textColor, colour, "TextColor"); }

void XPContainer::setCaption(const QString &caption)
{
    setStoredProperty(*this, m_caption, caption, "Caption");
    PaintPanel();
}

void XPContainer::setStyle(int style)
{
    setStoredProperty(*this, m_style, style, "Style");
    PaintPanel();
}

// An out-of-range theme is still stored; ApplyTheme then returns without changing any colour.
void XPContainer::setTheme(int theme)
{
    setStoredProperty(*this, m_theme, theme, "Theme");
    ApplyTheme();
}

// Each colour setter repaints, so applying one preset paints the panel six times and adds 6 to
// m_repaints.
void XPContainer::ApplyTheme()
{
    unsigned c[6];
    if (!presetColours(m_theme, c))
        return;
    setHeaderLightColor(c[0]);
    setHeaderDarkColor(c[1]);
    setBackLightColor(c[2]);
    setBackDarkColor(c[3]);
    setBorderColor(c[4]);
    setTextColor(c[5]);
}

// At width 0 the derived sizes would be negative, so only a repaint is done. For a 200 × 150
// widget the strip becomes 198 × 23 and the body 198 × 125, leaving the border column on each
// side. The label is recentred because a caption change may alter its height.
void XPContainer::Layout()
{
    if (width() != 0) {
        m_label->move(m_label->x(), (m_strip->height() - m_label->height()) / 2);
        m_strip->resize(width() - 2, m_strip->height());
        m_body->resize(m_strip->width(), height() - (m_strip->height() + 2));
    }
    PaintPanel();
}

// Red is the low byte of the 0x00BBGGRR value. The step is (light − dark) / (n − 1), subtracted
// once per row. For light red 200, dark 100 and n 5, the step is 25 and the rows get 200, 175,
// 150, 125, 100. Rows past n keep stepping and are held in range by channel.
bool XPContainer::paintGradient(QImage &image, unsigned light, unsigned dark, int n, int y0, int yLast, int w)
{
    const long long l = TranslateColorValue(light), d = TranslateColorValue(dark);
    if (l < 0 || d < 0)
        return false;
    const auto parts = [](long long c) { return std::array<float, 3>{float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF)}; };
    std::array<float, 3> running = parts(l);
    const std::array<float, 3> darkParts = parts(d);
    std::array<float, 3> step{};
    // With fewer than two rows there is no step: the area takes the light colour.
    if (n > 1)
        for (int i = 0; i < 3; ++i)
            step[i] = (running[i] - darkParts[i]) / float(n - 1);
    // Column w is inclusive, so w + 1 columns are filled, cut to the image's width.
    const int lastColumn = std::min(w, image.width() - 1);
    // Rows are clipped to the image. The colour advances only for rows that are drawn.
    for (int y = std::max(y0, 0); y <= yLast && y < image.height(); ++y) {
        const QRgb colour = qRgb(channel(running[0]), channel(running[1]), channel(running[2]));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x <= lastColumn; ++x)
            line[x] = colour;
        for (int i = 0; i < 3; ++i)
            running[i] -= step[i];
    }
    return true;
}

// Counts each call in m_repaints. The surface is kept at least 1 × 1 and reallocated only when the
// size changes. The window colour fills whatever the gradients leave uncovered. The border is
// drawn last so the body gradient cannot cover it. update() only schedules paintEvent.
void XPContainer::PaintPanel()
{
    ++m_repaints;
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_surface.size() != size)
        m_surface = QImage(size, QImage::Format_RGB32);
    m_surface.fill(palette().color(QPalette::Window));
    // The caption is refreshed here, but the label is recentred only in Layout.
    m_label->setText(m_caption);
    m_label->adjustSize();
    if (m_style != 0) {
        m_strip->hide();
    } else {
        m_strip->show();
        PaintHeader();
    }
    PaintBody();
    PaintBorder();
    update();
}

// The strip has its own image, filled over all its rows, so its last row gets the dark colour.
// When a colour cannot be translated, the method returns early and the strip keeps its old picture
// and text colour.
bool XPContainer::PaintHeader()
{
    const QSize size = m_strip->size().expandedTo(QSize(1, 1));
    if (m_header.size() != size)
        m_header = QImage(size, QImage::Format_RGB32);
    if (!paintGradient(m_header, m_headerLight, m_headerDark, m_strip->height(), 0, m_strip->height() - 1, m_strip->width()))
        return false;
    m_strip->setPixmap(QPixmap::fromImage(m_header));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, TranslateColor(m_textColor));
    m_label->setPalette(pal);
    return true;
}

// In style 0 the rows run from 24 to 24 + body height − 1, which is h − 2. For h 150 that is rows
// 24 … 148, with row 149 left to the border. Any other style spreads the gradient over the full
// height.
bool XPContainer::PaintBody()
{
    const int h = height(), w = width();
    if (m_style == 0)
        return paintGradient(m_surface, m_backLight, m_backDark, m_body->height(), 24, h - 1, m_body->width());
    return paintGradient(m_surface, m_backLight, m_backDark, h, 0, h - 1, w);
}

// An invalid colour leaves the surface without a frame. drawRect to size − 1 covers exactly the
// outermost ring of pixels.
bool XPContainer::PaintBorder()
{
    const QColor border = TranslateColor(m_border);
    if (!border.isValid())
        return false;
    QPainter p(&m_surface);
    p.setPen(border);
    p.drawRect(0, 0, m_surface.width() - 1, m_surface.height() - 1);
    return true;
}

// Missing keys fall back to preset 0 and the same defaults WriteProperties passes. The stored
// colours win over Theme, which is not applied here.
void XPContainer::ReadProperties(const PropertyBag &bag)
{
    unsigned *members[6] = {&m_headerLight, &m_headerDark, &m_backLight, &m_backDark, &m_border, &m_textColor};
    for (int i = 0; i < 6; ++i)
        *members[i] = bag.ReadProperty(QLatin1String(ColourNames[i]), Presets[0][i]).toUInt();
    m_caption = bag.ReadProperty(QStringLiteral("Caption"), DefaultCaption).toString();
    m_style = bag.ReadProperty(QStringLiteral("Style"), 0).toInt();
    m_theme = bag.ReadProperty(QStringLiteral("Theme"), 0).toInt();
}

// These defaults must stay equal to those in ReadProperties so that values round-trip.
void XPContainer::WriteProperties(PropertyBag &bag) const
{
    const unsigned members[6] = {m_headerLight, m_headerDark, m_backLight, m_backDark, m_border, m_textColor};
    for (int i = 0; i < 6; ++i)
        bag.WriteProperty(QLatin1String(ColourNames[i]), members[i], Presets[0][i]);
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, DefaultCaption);
    bag.WriteProperty(QStringLiteral("Style"), m_style, 0);
    bag.WriteProperty(QStringLiteral("Theme"), m_theme, 0);
}

void XPContainer::paintEvent(QPaintEvent *)
{
    // The surface is null only until the first PaintPanel.
    if (m_surface.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_surface);
}

void XPContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Relayout and repaint so the surface always matches the new size.
    Layout();
}

void XPContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Layout();
}
