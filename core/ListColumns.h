#pragma once
#include <QString>
#include <QVector>

// The keyed columns of the three song lists. Widths are twips; a width of 0 hides a column.
struct ListColumn
{
    QString key;
    QString header;
    int widthTwips = 0;
};

namespace ListColumns {

// Local list ListView1: twelve columns, 0 … 11.
enum Local { LDirAndFile, LMusicName, LArtist, LFileType, LSize, LAlbum, LYear, LKbps, LCaiyang,
             LLastfor, LDirTemp, LSizeOri, LocalCount };
// Order list ListView2: seven columns.
enum Order { ODirAndFile, OMusicDetail, OOrderName, ODir, OSize, OYesOrNo, OSizeOri, OrderCount };
// Player list ListView3: the local list's columns 0 … 10.
constexpr int PlayerCount = 11;

// Headers and keys; the local and player widths 0 … 9 come from the settings at start-up.
QVector<ListColumn> localColumns();
QVector<ListColumn> orderColumns();
QVector<ListColumn> playerColumns();

} // namespace ListColumns
