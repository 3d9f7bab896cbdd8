/*
 * Stores each marked control's geometry in twips as text in its "Tag" property, and the surface's
 * size in two numeric properties. ResizeLayout divides the current size by that stored size to get
 * two ratios, then places each control by scaling its record. SaveLayout has to run first; until
 * it does, hasLayout is false and resizing changes nothing.
 */
#include "core/ProportionalLayout.h"
#include "core/Twips.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace ProportionalLayout {

namespace {
const char ControlProperty[] = "qmControl";
const char TagProperty[] = "Tag";
const char BaseW[] = "LayoutBaseW";
const char BaseH[] = "LayoutBaseH";

QString number(double v)
{
    // Fifteen significant digits, so twip values that are not whole survive the trip through text.
    return QString::number(v, 'g', 15);
}
} // namespace

void markControl(QWidget *control)
{
    control->setProperty(ControlProperty, true);
}

bool isControl(const QWidget *widget)
{
    return widget->property(ControlProperty).toBool();
}

void SaveLayout(QWidget *surface)
{
    // nearbyint under the default rounding mode sends halves to the even neighbour.
    surface->setProperty(BaseW, std::nearbyint(Twips::fromPx(surface->width())));
    surface->setProperty(BaseH, std::nearbyint(Twips::fromPx(surface->height())));
    const auto children = surface->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (!isControl(w))
            continue;
        const QRect g = w->geometry();
        // Each of the four numbers ends in a blank, for example "120 240 1500 300 ". scaledPlace
        // splits with SkipEmptyParts, so the trailing blank adds no fifth part.
        w->setProperty(TagProperty, number(Twips::fromPx(g.x())) + QLatin1Char(' ')
                                        + number(Twips::fromPx(g.y())) + QLatin1Char(' ')
                                        + number(Twips::fromPx(g.width())) + QLatin1Char(' ')
                                        + number(Twips::fromPx(g.height())) + QLatin1Char(' '));
    }
}

bool hasLayout(const QWidget *surface)
{
    // Both sizes must be positive, which also keeps the divisions in ResizeLayout away from zero.
    return surface->property(BaseW).toDouble() > 0 && surface->property(BaseH).toDouble() > 0;
}

bool scaledPlace(const QString &tag, double rw, double rh, QRectF *place)
{
    const QStringList parts = tag.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok)
            return false;
    }
    *place = QRectF(v[0] * rw, v[1] * rh, v[2] * rw, v[3] * rh);
    return true;
}

void ResizeLayout(QWidget *surface)
{
    if (!hasLayout(surface))
        return;
    // Example: a base width of 9000 twips and a current width of 13500 give rw = 1.5, so a control
    // recorded at left 600 moves to 900 twips.
    const double rw = Twips::fromPx(surface->width()) / surface->property(BaseW).toDouble();
    const double rh = Twips::fromPx(surface->height()) / surface->property(BaseH).toDouble();
    const auto children = surface->findChildren<QWidget *>();
    for (QWidget *w : children) {
        QRectF place;
        // Unmarked widgets and controls whose tag is missing or malformed keep their present
        // geometry.
        if (!isControl(w) || !scaledPlace(w->property(TagProperty).toString(), rw, rh, &place))
            continue;
        w->setGeometry(Twips::rect(place));
    }
}

} // namespace ProportionalLayout
