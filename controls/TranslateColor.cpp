/*
 * Converts stored colour numbers to QColor. A number with the top bit set picks a system colour by
 * its low byte; any other number is read as blue, green and red bytes. TranslateColorValue packs
 * the result back into the same byte order, or returns -1 for an unknown system colour.
 */
#include "controls/TranslateColor.h"

#include <QApplication>
#include <QPalette>

namespace {
QColor fromBgr(unsigned bgr)
{
    // Red is the low byte, so 0x00FF0000 gives pure blue.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// System colours 0 … 30: the palette where it has a role, else the classic scheme.
QColor systemColour(unsigned index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 5: return pal.color(QPalette::Base);
    case 8: return pal.color(QPalette::Text);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);
    case 16: return pal.color(QPalette::Dark);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: break;
    }
    // Indices without a palette role use this table, held in the same 0x00BBGGRR order.
    static const unsigned classic[31] = {
        0x00C8D0D4, 0x00A56E3A, 0x006A240A, 0x00808080, 0x00C8D0D4, 0x00FFFFFF, 0x00000000, 0x00000000,
        0x00000000, 0x00FFFFFF, 0x00C8D0D4, 0x00C8D0D4, 0x00808080, 0x006A240A, 0x00FFFFFF, 0x00C8D0D4,
        0x00808080, 0x00808080, 0x00000000, 0x00C8D0D4, 0x00FFFFFF, 0x00404040, 0x00C8D0D4, 0x00000000,
        0x00E1FFFF, 0x00B5B5B5, 0x00800000, 0x00F0CAA6, 0x00C0C0C0, 0x00D77800, 0x00F0F0F0,
    };
    // An index above 30, such as the one in 0x80000040, yields an invalid colour.
    return index <= 30 ? fromBgr(classic[index]) : QColor();
}
} // namespace

QColor TranslateColor(unsigned value)
{
    // 0x8000000F, for instance, becomes index 15, the palette's Button colour.
    if (value & 0x80000000u)
        return systemColour(value & 0xFFu);
    return fromBgr(value & 0x00FFFFFFu);
}

long long TranslateColorValue(unsigned value)
{
    const QColor c = TranslateColor(value);
    if (!c.isValid())
        return -1;
    return (long long)(unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16));
}
