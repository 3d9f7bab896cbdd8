#pragma once
#include <QIcon>
#include <QVector>

// The small icons of the player list: 1 a song, 2 a song with a lyric file.
QVector<QIcon> playerListIcons();
