#pragma once
#include <QString>
#include <QVector>

// One row of a song list on its way in: the texts from column 0, and beside some of them the
// figure the text shows (bytes, milliseconds, kbps, Hz, a row state). A text and its figure are
// written together, so they cannot drift apart.
class SongRow
{
public:
    struct Figure
    {
        int column;
        qint64 value;
    };

    SongRow() = default;
    explicit SongRow(int columns) : m_cells(columns) {}

    int size() const { return int(m_cells.size()); }
    // Fewer columns drop the figures of the columns cut off.
    void resize(int columns);

    QString &operator[](int column) { return m_cells[column]; }
    const QString &operator[](int column) const { return m_cells[column]; }
    QVector<QString> takeCells() { return std::move(m_cells); }
    const QVector<Figure> &figures() const { return m_figures; }

    // The text and the figure it shows.
    void set(int column, const QString &text, qint64 value);

private:
    void setFigure(int column, qint64 value);

    QVector<QString> m_cells;
    QVector<Figure> m_figures; // few per row, none for rows that show no figures
};
