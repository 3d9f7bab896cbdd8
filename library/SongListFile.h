#pragma once
#include <QByteArray>
#include <QString>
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

    static QByteArray encode(const SongListModel &model);
    // Lines end at CR LF, CR or LF; empty lines and lines without "|" are skipped. The name is
    // kept as it stands, the path loses its leading and trailing blanks.
    static QVector<Entry> decode(const QByteArray &bytes);
    static QString decodeText(const QByteArray &bytes);

    // The chosen name with ".Mp3List" appended unless it already ends exactly so.
    static QString withExtension(const QString &chosen);

    // Written to a temporary file that replaces the old one; false when it could not be written.
    static bool write(const QString &path, const SongListModel &model);
    // None when the file cannot be read or is far too large for a song list.
    static std::optional<QVector<Entry>> read(const QString &path);
};
