#pragma once
#include <QRectF>
#include <QString>

class QWidget;

// The proportional layout of a window: a record of every control's place in twips, taken once
// at the design size, from which every later size scales each control anew.
namespace ProportionalLayout {

// Marks a widget as one of the window's laid-out controls.
void markControl(QWidget *control);
bool isControl(const QWidget *widget);

// Writes each marked control's left, top, width and height (twips, each ended by a blank)
// into its "Tag" and keeps the surface's size in twips, rounded half to even, in
// "LayoutBaseW" and "LayoutBaseH".
void SaveLayout(QWidget *surface);
// Moves every recorded control to its record scaled by the surface's current size.
void ResizeLayout(QWidget *surface);
bool hasLayout(const QWidget *surface);

// The place of a record under the two ratios, in twips; false for a malformed record.
bool scaledPlace(const QString &tag, double rw, double rh, QRectF *place);

} // namespace ProportionalLayout
