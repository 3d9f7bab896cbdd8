#pragma once
#include "TagEdits.h"
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

// An ID3v2.3 or 2.4 tag as its bytes hold it: the frames walked by their sizes and kept as the
// file has them, so a save writes back unchanged every frame the user did not edit, also one
// that TagLib cannot decode or would write in another form.
class RawId3v2Tag
{
public:
    struct Frame
    {
        QByteArray id;
        uchar status = 0, format = 0; // the header's two flag bytes, unsynchronisation taken off
        QByteArray body;              // without unsynchronisation; compressed data stays as it is
    };

    // The tag at the start of bytes (which hold at least the whole tag); version() 0 when none.
    static RawId3v2Tag parse(const QByteArray &bytes);
    // The bytes the tag at the start of head takes in the file (header, frames, padding,
    // footer), from its header alone; 0 when head does not start with a tag.
    static qsizetype sizeAt(const QByteArray &head);
    // A new 2.3 tag holding the texts of values and the genre.
    static RawId3v2Tag made(const TagEdits &values, const QString &genre);

    // The tag a save writes in place of old (the old tag's bytes, empty for none): the old one
    // with the edits, or a new one carrying the texts and the genre the file showed, edits
    // applied (carried); empty when there is nothing to write. None when old is not understood.
    static std::optional<QByteArray> saved(const QByteArray &old, const TagEdits &edits, const TagEdits &carried,
                                           const QString &genre);

    int version() const { return m_version; } // 2, 3 or 4; a 2.2 tag is not walked
    // Every byte of the tag was understood: frames up to the padding or the end.
    bool isComplete() const { return m_complete; }
    qsizetype sizeInFile() const { return m_size; }
    const QList<Frame> &frames() const { return m_frames; }

    // The edits in place: the frames they replace go, each new text stands where the first
    // of its old frames stood.
    void apply(const TagEdits &edits);
    // The tag as 2.3 when every frame has its place there, else as 2.4; sizes written right and
    // no unsynchronisation. Padded out to room when it fits.
    QByteArray render(qsizetype room) const;

    // Whether an edit replaces the frame: TIT2 for the title, the user's comments (not other
    // programs' data) for the comment, the dates for the year (the original release too when
    // the year is cleared, as it would be read in its place).
    static bool replacedBy(const Frame &frame, const TagEdits &edits);
    // The frame kind both versions share: TYER is TDRC, TORY is TDOR.
    static QByteArray kindOf(const QByteArray &id);
    // The texts of a frame that holds text (T..., COMM, USLT, by its encoding; COMM and USLT
    // give language, description and text); false for other frames.
    static bool texts(const Frame &frame, QStringList *out);

private:
    int m_version = 0;
    bool m_complete = false;
    qsizetype m_size = 0;
    QList<Frame> m_frames;
};
