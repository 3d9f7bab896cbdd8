/*
 * Builds the fixed column tables of the three song lists. The player table is the local table cut
 * short, so the two lists share keys and headers for columns 0 … 10.
 */
#include "core/ListColumns.h"

namespace ListColumns {

QVector<ListColumn> localColumns()
{
    // Entries follow the order of enum Local, so entry i is column i. Every width is 0 here, and
    // dirtemp and SizeOri have no header text.
    return {
        {QStringLiteral("dirAndfile"), QStringLiteral("音乐文件"), 0},
        {QStringLiteral("MusicName"), QStringLiteral("歌名/标题"), 0},
        {QStringLiteral("Artist"), QStringLiteral("艺术家"), 0},
        {QStringLiteral("FileType"), QStringLiteral("格式"), 0},
        {QStringLiteral("Size"), QStringLiteral("文件大小"), 0},
        {QStringLiteral("Album"), QStringLiteral("专辑"), 0},
        {QStringLiteral("Year"), QStringLiteral("年份"), 0},
        {QStringLiteral("Kbps"), QStringLiteral("均码率"), 0},
        {QStringLiteral("Caiyang"), QStringLiteral("采样"), 0},
        {QStringLiteral("Lastfor"), QStringLiteral("持续"), 0},
        {QStringLiteral("dirtemp"), QString(), 0},
        {QStringLiteral("SizeOri"), QString(), 0},
    };
}

QVector<ListColumn> orderColumns()
{
    // Entries follow enum Order. The widths are twips; dir and SizeOri have width 0, so they stay
    // hidden.
    return {
        {QStringLiteral("dirAndfile"), QStringLiteral("音乐文件"), 4000},
        {QStringLiteral("MusicDetail"), QStringLiteral("歌曲详细信息"), 3500},
        {QStringLiteral("OrderName"), QStringLiteral("可否同步"), 1500},
        {QStringLiteral("dir"), QString(), 0},
        {QStringLiteral("Size"), QStringLiteral("文件大小"), 1200},
        {QStringLiteral("YesOrNo"), QStringLiteral("已完成"), 800},
        {QStringLiteral("SizeOri"), QString(), 0},
    };
}

QVector<ListColumn> playerColumns()
{
    QVector<ListColumn> cols = localColumns();
    // Resizing to PlayerCount (11) keeps local entries 0 … 10, LDirAndFile to LDirTemp, and drops
    // entry 11, SizeOri.
    cols.resize(PlayerCount);
    return cols;
}

} // namespace ListColumns
