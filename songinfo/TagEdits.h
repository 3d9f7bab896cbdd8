#pragma once
#include <QString>
#include <optional>

// Tag values to write into a song file; a field left unset keeps what the file holds, an empty
// text removes the field.
struct TagEdits
{
    std::optional<QString> title, artist, album, year, track, comment;
};
