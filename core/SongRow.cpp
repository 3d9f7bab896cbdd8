/*
 * Keeps a row's texts and a short list of column figures. setFigure replaces a column's existing
 * figure instead of adding a second one.
 */
#include "core/SongRow.h"

#include <algorithm>

void SongRow::resize(int columns)
{
    m_cells.resize(columns);
    m_figures.removeIf([columns](const Figure &f) { return f.column >= columns; });
}

void SongRow::set(int column, const QString &text, qint64 value)
{
    m_cells[column] = text;
    setFigure(column, value);
}

void SongRow::setFigure(int column, qint64 value)
{
    for (Figure &f : m_figures) {
        if (f.column == column) {
            f.value = value;
            return;
        }
    }
    m_figures.append({column, value});
}
