/*
 * Finds the rows of the song list whose texts hold a keyword.
 */
#include "library/local/SongSearch.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"

namespace SongSearch {

QString keywordOf(const QString &typed)
{
    return TrimBlanks(typed);
}

QVector<int> matchingRows(const SongListModel &model, const QString &keyword, bool exact)
{
    // Both sides are upper-cased. An empty keyword is contained in every text, so a non-exact
    // search then matches every row.
    const QString key = keyword.toUpper();
    QVector<int> rows;
    for (int row = model.count() - 1; row >= 0; --row) {
        for (int column = ListColumns::LDirAndFile; column <= ListColumns::LLastfor; ++column) {
            const QString text = model.cell(row, column).toUpper();
            if (exact ? text == key : text.contains(key)) {
                rows.append(row);
                // A row is listed once, at its first matching column.
                break;
            }
        }
    }
    return rows;
}

} // namespace SongSearch
