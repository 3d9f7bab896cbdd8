#pragma once
#include <QColor>

// A colour value 0x00BBGGRR, or with the top bit set a system colour by its low byte, as a
// QColor; an invalid QColor for a system index that cannot be translated (above 30).
QColor TranslateColor(unsigned value);
// The translated colour as 0x00BBGGRR; -1 when it cannot be translated.
long long TranslateColorValue(unsigned value);
