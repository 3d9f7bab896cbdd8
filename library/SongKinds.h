#pragma once
#include "app/Settings.h"

#include <QStringList>

// The eight song kinds: the settings key of section TypeSelect that enables each, and the
// file pattern its walks look for, in the order every walk takes them.
namespace SongKinds {

struct Kind
{
    const char *key;
    const char *pattern;
};

inline constexpr Kind kinds[] = {
    {"TypeMp3", "*.mp3"}, {"TypeWma", "*.wma"}, {"TypeWav", "*.wav"}, {"TypeApe", "*.ape"},
    {"TypeAAC", "*.aac"}, {"TypeOGG", "*.ogg"}, {"TypeFLAC", "*.flac"}, {"TypeAIFF", "*.AIFF"},
};

// The patterns of the kinds the settings enable, in the table's order: one walk finds them all.
inline QStringList enabledPatterns()
{
    QStringList patterns;
    for (const Kind &kind : kinds)
        if (Settings::readFlag(QStringLiteral("TypeSelect"), QLatin1String(kind.key)))
            patterns.append(QLatin1String(kind.pattern));
    return patterns;
}

} // namespace SongKinds
