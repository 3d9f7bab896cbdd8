#pragma once
#include <QList>
#include <QString>

// One found lyric as the finder's list shows it.
struct LyricRow
{
    QString number; // the entry number, the row's main text
    QString artist, title, fileName, address;
    int icon = 2;   // 1 for a lyric file ending in "LRC", else 2
};

// What the lyrics finder needs of its window.
class LyricsFinderView
{
public:
    virtual ~LyricsFinderView() = default;
    virtual void setSearchEnabled(bool on) = 0;
    virtual void setDownloadEnabled(bool on) = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void clearRows() = 0;
    // Appends the rows in one batch: an answer may hold tens of thousands.
    virtual void addRows(const QList<LyricRow> &rows) = 0;
    virtual int rowCount() const = 0;
    // The main text of the selected row; empty when none is selected.
    virtual QString selectedNumber() const = 0;
    virtual void unload() = 0;
};
