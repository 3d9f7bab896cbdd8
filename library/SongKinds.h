#pragma once
#include "core/SettingsKeys.h"

#include <QStringList>

// The eight song kinds: the settings flag that enables each and the file pattern its walks
// look for, in the order every walk takes them and the settings dialog shows them.
namespace SongKinds {

struct Kind
{
    Settings::FlagKey key;
    const char *pattern;
};

inline constexpr Kind kinds[] = {
    {Keys::TypeMp3, "*.mp3"}, {Keys::TypeWma, "*.wma"},   {Keys::TypeWav, "*.wav"},
    {Keys::TypeApe, "*.ape"}, {Keys::TypeAAC, "*.aac"},   {Keys::TypeOGG, "*.ogg"},
    {Keys::TypeFLAC, "*.flac"}, {Keys::TypeAIFF, "*.AIFF"},
};

// The patterns of the kinds the settings enable, in the table's order: one walk finds them all.
inline QStringList enabledPatterns()
{
    QStringList patterns;
    for (const Kind &kind : kinds)
        if (Settings::read(kind.key))
            patterns.append(QLatin1String(kind.pattern));
    return patterns;
}

} // namespace SongKinds
