#pragma once
#include <QRect>
#include <QRectF>
#include <cmath>

// Design places are in twips; 15 twips are one pixel.
namespace Twips {

constexpr double PerPixel = 15.0;

inline int toPx(double twips) { return int(std::lround(twips / PerPixel)); }
inline double fromPx(int px) { return px * PerPixel; }

// Pixel rectangle of a place given in twips; the edges are rounded, not the size, so that
// neighbouring controls keep touching.
inline QRect rect(double left, double top, double width, double height)
{
    const int l = toPx(left), t = toPx(top);
    return QRect(l, t, toPx(left + width) - l, toPx(top + height) - t);
}
inline QRect rect(const QRectF &twips) { return rect(twips.x(), twips.y(), twips.width(), twips.height()); }

} // namespace Twips
