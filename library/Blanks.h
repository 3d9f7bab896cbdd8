#pragma once
#include <QString>

// The text without leading and trailing blanks (spaces only; tabs stay), as the list file and
// the search trim their texts.
QString TrimBlanks(QStringView text);
