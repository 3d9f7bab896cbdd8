/*
 * Turns the seek slider's values into pixel places on its surface and back, for the thumb, the
 * rail groove and the value tip. Vertical places count from the top, so there a larger value
 * stands higher up.
 */
#include "playback/SliderGeometry.h"
#include "core/Helpers.h"

#include <cmath>

namespace {
int evenRound(double v)
{
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(v));
}
} // namespace

double SliderGeometry::travel() const
{
    return horizontal ? surface.width() - thumb.width() : surface.height() - thumb.height();
}

double SliderGeometry::placeOf(int v) const
{
    if (range == 0)
        return horizontal ? 0 : travel();
    const double share = travel() * (v - min) / range;
    // Vertical shares are taken from the bottom: with a travel of 100, Min 0 and range 10, v = 3
    // puts the thumb's top at 70.
    return horizontal ? share : travel() - share;
}

double SliderGeometry::clampPlace(double p) const
{
    if (p < 0)
        return 0;
    return p > travel() ? travel() : p;
}

int SliderGeometry::valueAt(double place) const
{
    const double t = travel();
    if (t == 0)
        return 0;
    const double share = horizontal ? place / t : (t - place) / t;
    // For example, horizontal, with a travel of 100 and a range of 10: place 25 gives 2.5, which
    // rounds to 2.
    return evenRound(share * range + min);
}

QRect SliderGeometry::railRect() const
{
    const double w = thumb.width(), h = thumb.height();
    if (horizontal) {
        const int top = evenRound((h - 4) / 2);
        const int left = evenRound(w / 2 - 2);
        const int right = evenRound(surface.width() + (w / 2 - 2) - w + 4);
        return QRect(QPoint(left, top), QPoint(right - 1, top + 4 - 1));
    }
    const int top = evenRound(h / 2 - 2);
    const int bottom = evenRound(surface.height() + (h / 2 - 2) - h + 4);
    const int left = evenRound((w - 4) / 2);
    return QRect(QPoint(left, top), QPoint(left + 4 - 1, bottom - 1));
}

QPoint SliderGeometry::tipPosition(QPoint corner, double left, double top, QSize label) const
{
    const double lw = label.width(), lh = label.height();
    if (horizontal)
        return {evenRound(corner.x() + left + (thumb.width() - lw - 4) / 2), evenRound(corner.y() + top - lh - 5)};
    return {evenRound(corner.x() + left - lw - 6), evenRound(corner.y() + top + (thumb.height() - lh - 4) / 2)};
}

QString SliderGeometry::tipText(int value, double lengthSeconds)
{
    return FormatTime(value * lengthSeconds);
}
