#pragma once
#include <QString>
#include <QVector>

class SongListModel;

// The keyword search of the local list over the ten texts of each row (the file name and
// columns 1 … 9), compared in upper case.
namespace SongSearch {

// The rows that match, visited from the last row to the first.
QVector<int> matchingRows(const SongListModel &model, const QString &keyword, bool exact);
// The keyword as the search takes it: without leading and trailing blanks.
QString keywordOf(const QString &typed);

} // namespace SongSearch
