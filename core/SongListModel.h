#pragma once
#include "core/ListColumns.h"
#include "core/SongRow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

// The rows of one song list: a main text and keyed cells per row, plus a small-icon index.
// Views show it; the subsystems read and write cells by column index or key. A cell that shows
// a figure (a size, a length, a row state) keeps the figure beside its text, under ValueRole:
// readers take the figure, never the text back.
class SongListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit SongListModel(QVector<ListColumn> columns, QObject *parent = nullptr);

    const QVector<ListColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &key) const; // -1 when there is no such key

    int count() const { return int(m_rows.size()); }
    // Appends a row whose main text (column 0) is given; returns its index.
    int appendRow(const QString &mainText, int icon = 0);
    // Appends many rows with one notification; each inner vector holds cells from column 0.
    void appendRows(const QVector<QVector<QString>> &rows, int icon = 0);
    // The same for rows that carry figures.
    void appendRows(QVector<SongRow> rows, int icon = 0);
    void removeRowAt(int row);
    // Removes the given rows (any order, duplicates ignored) with as few notifications as possible.
    void removeRowList(QVector<int> rows);
    void clear();

    QString cell(int row, int column) const;
    QString cell(int row, const QString &key) const { return cell(row, columnIndex(key)); }
    void setCell(int row, int column, const QString &text);
    void setCell(int row, const QString &key, const QString &text) { setCell(row, columnIndex(key), text); }
    // The text and the figure it shows, together. A text written alone keeps the figure.
    void setCell(int row, int column, const QString &text, qint64 value);

    // The cell's figure as a qlonglong; invalid when it has none.
    QVariant value(int row, int column) const;
    // The cell's figure; 0 when it has none.
    qint64 number(int row, int column) const;

    // Icon 0 is none; 1 … n show the n-th icon given to setIcons.
    int icon(int row) const;
    void setIcon(int row, int icon);
    void setIcons(const QVector<QIcon> &icons);

    // Between begin and end, cell writes send no signal; end sends one for every row.
    void beginBulkUpdate();
    void endBulkUpdate();

    // Stable sort of the rows by the column's text, compared as the list view compares it.
    void sortByColumn(int column, Qt::SortOrder order);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override { sortByColumn(column, order); }

private:
    struct Row
    {
        QVector<QString> cells;
        quint32 figured = 0; // bit c: column c has a figure
        int icon = 0;
    };
    // Columns beyond these keep texts only.
    static constexpr int FigureColumns = 32;
    void putFigure(int row, int column, qint64 value);
    // Every column that holds figures grows to the rows' count.
    void growFigures();

    QVector<ListColumn> m_columns;
    QVector<Row> m_rows;
    // By column, one per row once the column has a figure, so a row costs no extra allocation.
    QVector<QVector<qint64>> m_figures;
    QVector<QIcon> m_icons;
    int m_bulkDepth = 0;
};
