#pragma once
#include <QFont>

// 宋体: a Song-style CJK face when one is installed, else the default CJK face.
QFont SongFont(int pointSize);
