#pragma once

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

} // namespace SongKinds
