#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class SongListModel;

// The ".Mp3List" song list file: one line per row, the file name and the full path joined by
// "|", every line ended by CR LF and one empty line at the end. Written in UTF-8; a file that is
// not valid UTF-8 is read as GB18030.
class SongListFile
{
public:
    struct Entry
    {
        QString name;
        QString path;
    };

    // Far above any real library; a file with more rows is no song list.
    static constexpr int MaxRows = 1000000;
    // A name or path longer than the system's path limit is no song.
    static constexpr int MaxPathBytes = 4096;

    // A row whose name or path holds "|", CR or LF would come back split: it is left out, and
    // its path is added to leftOut.
    static QByteArray encode(const SongListModel &model, QStringList *leftOut = nullptr);
    // Lines end at CR LF, CR or LF; empty lines, lines without "|" and rows whose name or path
    // is longer than MaxPathBytes are skipped. The name is kept as it stands, the path loses its
    // leading and trailing blanks. None beyond MaxRows rows.
    static std::optional<QVector<Entry>> decode(const QByteArray &bytes);

    // The chosen name with ".Mp3List" appended unless it already ends exactly so.
    static QString withExtension(const QString &chosen);

    // Replaces the file through a checked temporary file; false when it could not be written
    // whole (the old file then stays as it was). Rows left out are added to leftOut.
    static bool write(const QString &path, const SongListModel &model, QStringList *leftOut = nullptr);
    // None when the file cannot be read, is not a regular file, or is far too large for a
    // song list.
    static std::optional<QVector<Entry>> read(const QString &path);
};
