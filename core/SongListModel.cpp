/*
 * Keeps each row's texts, icon number and figure bitmask in m_rows, and each figured column's
 * values in m_figures. A column's figure vector stays empty until the column first gets a figure,
 * then is sized to the row count. Every insert, removal, clear and sort edits both stores in step,
 * so a figure's index always equals its row's index. Cell and icon writes notify views one cell at
 * a time unless a bulk update is open; endBulkUpdate then sends one change for the whole table.
 * Sorting moves rows and figures by the same permutation and remaps persistent indexes to match.
 */
#include "core/SongListModel.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

// Only the first min(column count, FigureColumns) columns get a figure slot, matching the 32 bits
// of Row::figured; all slots start empty.
SongListModel::SongListModel(QVector<ListColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_figures(qMin(int(m_columns.size()), FigureColumns))
{
}

void SongListModel::putFigure(int row, int column, qint64 value)
{
    // Columns past the figure slots keep their text only; the figure is dropped.
    if (column >= m_figures.size())
        return;
    QVector<qint64> &figures = m_figures[column];
    // The first figure of a column allocates a value for every row; rows without a figure keep 0
    // there, and their bit stays clear.
    if (figures.isEmpty())
        figures.resize(count());
    figures[row] = value;
    m_rows[row].figured |= quint32(1) << column;
}

void SongListModel::growFigures()
{
    // Empty columns stay unallocated, so rows added before a column's first figure cost nothing
    // for it.
    for (QVector<qint64> &figures : m_figures)
        if (!figures.isEmpty())
            figures.resize(count());
}

int SongListModel::columnIndex(const QString &key) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].key == key)
            return i;
    return -1;
}

int SongListModel::appendRow(const QString &mainText, int icon)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    // Every row holds exactly one cell per column, so cell() and data() can index cells directly.
    r.cells.resize(m_columns.size());
    r.cells[0] = mainText;
    r.icon = icon;
    m_rows.append(std::move(r));
    // Figure vectors grow before endInsertRows, so a view reading the new row already finds figure
    // storage of the right length.
    growFigures();
    endInsertRows();
    return row;
}

void SongListModel::appendRows(const QVector<QVector<QString>> &rows, int icon)
{
    if (rows.isEmpty())
        return;
    const int first = count();
    // For example, two rows added to five existing ones are announced as rows 5 to 6.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (const auto &cells : rows) {
        Row r;
        r.cells = cells;
        // Shorter inputs are padded with empty cells and longer ones are cut to the column count.
        r.cells.resize(m_columns.size());
        r.icon = icon;
        m_rows.append(std::move(r));
    }
    growFigures();
    endInsertRows();
}

void SongListModel::appendRows(QVector<SongRow> rows, int icon)
{
    if (rows.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (SongRow &cells : rows) {
        Row r;
        // Only the texts are moved out; the SongRow keeps its figures, which the loop below still
        // reads.
        r.cells = cells.takeCells();
        r.cells.resize(m_columns.size());
        r.icon = icon;
        m_rows.append(std::move(r));
    }
    // Figures are written only after every row exists and storage has grown, because putFigure
    // indexes by row.
    growFigures();
    for (int i = 0; i < int(rows.size()); ++i)
        for (const SongRow::Figure &f : rows[i].figures())
            if (f.column < m_columns.size())
                putFigure(first + i, f.column, f.value);
    endInsertRows();
}

void SongListModel::removeRowAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    // The same index is removed from each allocated figure column to keep figures aligned with
    // rows.
    for (QVector<qint64> &figures : m_figures)
        if (!figures.isEmpty())
            figures.removeAt(row);
    endRemoveRows();
}

void SongListModel::removeRowList(QVector<int> rows)
{
    // Sorting and removing duplicates groups neighbouring indices into runs. For example, {7, 2,
    // 3, 4, 9} becomes {2, 3, 4, 7, 9} and is removed as 9, then 7, then 2 to 4, in three
    // notifications.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last run of neighbouring rows to the first, so earlier indices stay valid.
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        const int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1) {
            --i;
            --first;
        }
        --i;
        // A run that reaches outside the current rows is skipped as a whole.
        if (first < 0 || last >= count())
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        for (QVector<qint64> &figures : m_figures)
            if (!figures.isEmpty())
                figures.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void SongListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    // Cleared figure columns return to the unallocated state, as in a fresh model.
    for (QVector<qint64> &figures : m_figures)
        figures.clear();
    endResetModel();
}

QString SongListModel::cell(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return QString();
    return m_rows[row].cells[column];
}

void SongListModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return;
    // Only the text changes; the cell's figure and its bit stay as they were.
    m_rows[row].cells[column] = text;
    // Inside a bulk update no per-cell signal goes out; endBulkUpdate covers the change.
    if (m_bulkDepth == 0) {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

void SongListModel::setCell(int row, int column, const QString &text, qint64 value)
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return;
    m_rows[row].cells[column] = text;
    // Text and figure are written together, and the signal names both roles.
    putFigure(row, column, value);
    if (m_bulkDepth == 0) {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at, {Qt::DisplayRole, ValueRole});
    }
}

QVariant SongListModel::value(int row, int column) const
{
    // A cell has a figure only if its column has a slot and the row's bit is set. A stored figure
    // of 0 is still a valid value.
    if (row < 0 || row >= count() || column < 0 || column >= m_figures.size()
        || !(m_rows[row].figured & (quint32(1) << column)))
        return {};
    return QVariant::fromValue<qlonglong>(m_figures[column][row]);
}

qint64 SongListModel::number(int row, int column) const
{
    const QVariant v = value(row, column);
    // Both a missing figure and a figure of 0 give 0 here; use value() to tell them apart.
    return v.isValid() ? v.toLongLong() : 0;
}

int SongListModel::icon(int row) const
{
    return (row >= 0 && row < count()) ? m_rows[row].icon : 0;
}

void SongListModel::setIcon(int row, int icon)
{
    if (row < 0 || row >= count())
        return;
    m_rows[row].icon = icon;
    if (m_bulkDepth == 0) {
        // The icon is shown only in column 0, so only that cell is announced.
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {Qt::DecorationRole});
    }
}

void SongListModel::setIcons(const QVector<QIcon> &icons)
{
    m_icons = icons;
    // This signal is sent even inside a bulk update, covering column 0 of every row.
    if (count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DecorationRole});
}

void SongListModel::beginBulkUpdate()
{
    ++m_bulkDepth;
}

void SongListModel::endBulkUpdate()
{
    // Bulk updates nest: only the end matching the outermost begin signals, and an end with no
    // open begin is ignored. The empty role list marks every role as changed.
    if (m_bulkDepth > 0 && --m_bulkDepth == 0 && count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
}

void SongListModel::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size() || m_rows.size() < 2)
        return;
    // The list view compares texts without regard to case; Chinese names sort by pinyin.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each text is collated once into a key, so the sort does not collate again on each
    // comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_rows.size());
    for (const Row &r : m_rows)
        keys.push_back(collator.sortKey(r.cells[column]));
    std::vector<int> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    // The stable sort keeps rows with equal texts in their previous order, in both directions.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = keys[a].compare(keys[b]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read before any row moves, while their rows still name the old
    // positions.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newPos(m_rows.size());
    // newPos inverts the permutation. For example, texts "b", "a", "c" ascending give perm {1, 0,
    // 2}, so old row 0 moves to row 1 and old row 1 moves to row 0.
    for (int i = 0; i < int(perm.size()); ++i)
        newPos[perm[i]] = i;
    QVector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int from : perm)
        sorted.append(std::move(m_rows[from]));
    m_rows = std::move(sorted);
    // Each allocated figure column is permuted exactly like the rows.
    for (QVector<qint64> &figures : m_figures) {
        if (figures.isEmpty())
            continue;
        QVector<qint64> permuted;
        permuted.reserve(figures.size());
        for (int from : perm)
            permuted.append(figures[from]);
        figures = std::move(permuted);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &idx : before)
        after.append(index(newPos[idx.row()], idx.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int SongListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

int SongListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SongListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &r = m_rows[index.row()];
    if (role == Qt::DisplayRole)
        return r.cells[index.column()];
    if (role == ValueRole)
        return value(index.row(), index.column());
    // Icon numbers are 1-based. Icon 2 shows m_icons[1], and a number beyond the icons set shows
    // nothing.
    if (role == Qt::DecorationRole && index.column() == 0 && r.icon > 0 && r.icon <= m_icons.size())
        return m_icons[r.icon - 1];
    return {};
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    // Vertical headers and other roles fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}
