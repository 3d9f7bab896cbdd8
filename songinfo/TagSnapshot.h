#pragma once
#include "TagEdits.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Everything the tags of a song file hold, read from the file's bytes by a reader of each tag
// form (ID3v2 frames, ID3v1 fields, FLAC and Ogg comments and pictures, ASF attributes in the
// order readers take them, RIFF INFO fields, AIFF text chunks, APE items), not from what TagLib made
// of them: a save is checked against it, so that it loses nothing the user did not edit.
class TagSnapshot
{
public:
    // kind: the file name's suffix ("mp3", …).
    static TagSnapshot of(const QString &path, const QString &kind);

    // What after lacks or holds otherwise of what this snapshot held and the edits do not
    // replace, and what a tag the save made anew lacks of what the old tags showed: the
    // user's names for it, in the order found. Empty when the save kept everything.
    QStringList lostIn(const TagSnapshot &after, const TagEdits &edits) const;
    // The six texts as the tags show them (the first tag that holds a field gives it), with
    // the edits in place of the fields they set: what a tag made anew carries.
    TagEdits shown(const TagEdits &edits) const;
    QString shownGenre() const;
    // The tags whose bytes could not be understood: a save cannot be checked against them.
    const QStringList &unreadable() const { return m_unreadable; }

    enum class Field { None, Title, Artist, Album, Year, Track, Comment, OriginalYear, Genre };
    struct Item
    {
        QString tag;       // "ID3v2", "ID3v1", …
        QByteArray key;    // frame id, field or attribute name
        Field field = Field::None;
        std::function<bool(const TagEdits &)> replaced; // when set, decides instead of field
        bool isText = false;
        QStringList texts; // text values, compared by value
        QByteArray bytes;  // anything else, compared byte for byte
        QString shown;     // the text the field reads as, for a field
    };
    const QList<Item> &items() const { return m_items; }

    void add(Item item) { m_items.append(std::move(item)); }
    void addUnreadable(const QString &tag) { m_unreadable.append(tag); }

private:
    QList<Item> m_items;
    QStringList m_unreadable;
};
