#include "Id3v2Frames.h"
#include <QByteArray>
#include <QSet>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tiostream.h>

using TagLib::ByteVector;

namespace {

// The frames TagLib leaves out when it writes ID3v2.3.
const char *const OnlyIn24[] = {"ASPI", "EQU2", "SEEK", "SIGN", "TDRL", "TDTG", "TMOO", "TPRO", "TSST"};

// One name for a frame kind in both versions: TagLib reads 2.3 dates as TDRC and writes them
// back as TYER, TDAT and TIME.
QByteArray kindOf(const QByteArray &id)
{
    if (id == "TYER" || id == "TDAT" || id == "TIME" || id == "TRDA")
        return "TDRC";
    if (id == "TORY")
        return "TDOR";
    if (id == "IPLS" || id == "TMCL")
        return "TIPL";
    return id;
}

// The kinds of the frames in the ID3v2.3 or 2.4 tag at the start of the stream; false for a tag
// of another version, which is not looked into.
bool frameKinds(TagLib::IOStream *stream, QSet<QByteArray> *kinds)
{
    stream->seek(0);
    const ByteVector header = stream->readBlock(10);
    if (header.size() < 10 || !header.startsWith("ID3"))
        return true;
    const int version = header[3];
    if (version != 3 && version != 4)
        return false;
    const unsigned tagSize = TagLib::ID3v2::SynchData::toUInt(header.mid(6, 4));
    ByteVector body = stream->readBlock(tagSize);
    if (version == 3 && (header[5] & 0x80))
        body = TagLib::ID3v2::SynchData::decode(body);
    unsigned at = 0;
    if ((header[5] & 0x40) && body.size() >= 4)
        at = version == 3 ? 4 + body.toUInt(0U, true) : TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4));
    while (at + 10 <= body.size() && body[at] != 0) {
        const ByteVector sizeBytes = body.mid(at + 4, 4);
        const unsigned size = version == 4 ? TagLib::ID3v2::SynchData::toUInt(sizeBytes) : sizeBytes.toUInt(0U, true);
        if (size > body.size() - at - 10)
            break;
        if (size > 0)
            kinds->insert(kindOf(QByteArray(body.data() + at, 4)));
        at += 10 + size;
    }
    return true;
}

// TagLib keeps a frame's header, with the flag that leaves it out of a save, to the frame
// classes; a pointer to the inherited member reaches it.
struct FrameAccess : TagLib::ID3v2::Frame
{
    static Header *headerOf(TagLib::ID3v2::Frame *frame) { return (frame->*(&FrameAccess::header))(); }
};

} // namespace

TagLib::ID3v2::Version Id3v2Frames::saveVersion(const TagLib::ID3v2::Tag *tag)
{
    for (const char *id : OnlyIn24)
        if (tag && !tag->frameListMap()[id].isEmpty())
            return TagLib::ID3v2::v4;
    return TagLib::ID3v2::v3;
}

void Id3v2Frames::keepAll(TagLib::ID3v2::Tag *tag)
{
    // TagLib has folded a 2.3 date's day and time into its TDRC frame, which it writes back.
    const bool dateFolded = !tag->frameListMap()["TDRC"].isEmpty();
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const ByteVector id = frame->frameID();
        if (dateFolded && (id == "TDAT" || id == "TIME"))
            continue;
        FrameAccess::headerOf(frame)->setTagAlterPreservation(false);
    }
}

bool Id3v2Frames::keptIn(TagLib::IOStream *original, TagLib::IOStream *saved, const TagEdits &edits)
{
    QSet<QByteArray> before, after;
    if (!frameKinds(original, &before) || !frameKinds(saved, &after))
        return true;
    const std::pair<const std::optional<QString> *, QList<QByteArray>> replaced[] = {
        {&edits.title, {"TIT2"}},  {&edits.artist, {"TPE1"}}, {&edits.album, {"TALB"}},
        {&edits.track, {"TRCK"}},  {&edits.year, {"TDRC", "TDRL", "TDOR"}},
        {&edits.comment, {"COMM", "TXXX"}}};
    for (const auto &[edit, ids] : replaced)
        if (*edit)
            for (const QByteArray &id : ids)
                before.remove(id);
    return after.contains(before);
}
