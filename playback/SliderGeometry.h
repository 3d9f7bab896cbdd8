#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The seek slider's pixel maths: where a value's thumb stands, which value a thumb place
// stands for, the rail groove and where the value tip goes. All in pixels of the surface.
struct SliderGeometry
{
    bool horizontal = true;
    QSize surface;  // the control's drawing surface
    QSize thumb;    // W × H
    int min = 0;
    int range = 10; // Max − Min

    // TW or TH: how far the thumb travels.
    double travel() const;
    // Left (horizontal) or Top (vertical) of the thumb at value v.
    double placeOf(int v) const;
    // A drag's pointer coordinate less the grab offset, kept within the travel.
    double clampPlace(double p) const;
    // The value of a thumb place, halves to the even number; 0 when the travel is 0.
    int valueAt(double place) const;
    // The groove, 4 pixels thick, from 2 before the thumb's centre at Min to 2 past it at Max.
    QRect railRect() const;
    // The tip's top-left on the screen for a surface at screenCorner and the thumb at
    // (left, top), with the tip's label of labelSize.
    QPoint tipPosition(QPoint screenCorner, double left, double top, QSize labelSize) const;
    // The tip's size around its label.
    static QSize tipSize(QSize labelSize) { return {labelSize.width() + 4, labelSize.height() + 3}; }
    // The tip's text: the time at the thumb of a song lengthSeconds long, when Max is 1000.
    static QString tipText(int value, double lengthSeconds);
};
