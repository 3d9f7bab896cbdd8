#include "TagFields.h"
#include "TagText.h"
#include <cstring>
#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

using TagLib::String;

namespace {

QString q(const String &s) { return TagText::fromTagLib(s); }
String t(const QString &s) { return TagText::toTagLib(s); }
QString number(unsigned value) { return value ? QString::number(value) : QString(); }

// The frames of one id, looked up without adding an empty entry for a missing one (as the
// map's [] does, a node to allocate for every field a song lacks).
const TagLib::ID3v2::FrameList &framesOf(const TagLib::ID3v2::Tag *tag, const TagLib::ByteVector &id)
{
    static const TagLib::ID3v2::FrameList none;
    const TagLib::ID3v2::FrameListMap &map = tag->frameListMap();
    const auto it = map.find(id);
    return it == map.end() ? none : it->second;
}

QString frameText(const TagLib::ID3v2::Tag *tag, const TagLib::ByteVector &id)
{
    const TagLib::ID3v2::FrameList &frames = framesOf(tag, id);
    return frames.isEmpty() ? QString() : q(frames.front()->toString());
}

// iTunes, MusicMatch and others keep program data in comments named for it (iTunNORM holds
// volume figures, iTunSMPB gapless figures); such a comment is not the user's.
bool isProgramData(const String &description)
{
    return TagFields::isProgramComment(q(description));
}

// The comment frame that holds the user's comment: one without a description, else the first
// that is not program data.
TagLib::ID3v2::CommentsFrame *userCommentFrame(const TagLib::ID3v2::Tag *tag)
{
    TagLib::ID3v2::CommentsFrame *named = nullptr;
    static const TagLib::ByteVector comments("COMM");
    for (TagLib::ID3v2::Frame *frame : framesOf(tag, comments)) {
        auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame);
        if (!comment)
            continue;
        if (comment->description().isEmpty())
            return comment;
        if (!named && !isProgramData(comment->description()))
            named = comment;
    }
    return named;
}

// ffmpeg and some taggers keep the comment in a user text frame named "comment".
QString userComment(const TagLib::ID3v2::Tag *tag)
{
    static const TagLib::ByteVector userTexts("TXXX");
    for (TagLib::ID3v2::Frame *frame : framesOf(tag, userTexts)) {
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (user && user->description().upper() == "COMMENT" && user->fieldList().size() > 1)
            return q(user->fieldList()[1]);
    }
    return {};
}

QString asfText(const TagLib::ASF::AttributeList &list)
{
    if (list.isEmpty())
        return {};
    const TagLib::ASF::Attribute &a = list.front();
    if (a.type() == TagLib::ASF::Attribute::UnicodeType)
        return q(a.toString());
    if (a.type() == TagLib::ASF::Attribute::DWordType)
        return number(a.toUInt());
    return {};
}

// Without regard to the case of US-ASCII letters, as TagLib's upper() compares, but without
// making upper-case copies for every attribute of every song.
bool sameNameNoCase(const String &name, const char *n)
{
    const size_t length = std::strlen(n);
    if (name.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = name[i];
        const auto upper = [](wchar_t x) { return x >= L'a' && x <= L'z' ? wchar_t(x - L'a' + L'A') : x; };
        if (upper(c) != upper(wchar_t(static_cast<unsigned char>(n[i]))))
            return false;
    }
    return true;
}

// The names under which an ASF file may hold each field besides the one TagLib shows, the
// standard one first: ffmpeg writes lower-case copies and a second Author, and FFmpeg and
// other players read them. Compared without regard to case.
struct AsfNames
{
    const char *names[3];
};
constexpr AsfNames AsfTitle{{"title"}}, AsfArtist{{"Author", "artist"}}, AsfAlbum{{"WM/AlbumTitle", "album"}},
    AsfYear{{"WM/Year", "date", "year"}}, AsfTrack{{"WM/TrackNumber", "track", "WM/Track"}},
    AsfComment{{"Description", "comment"}};

bool isOneOf(const String &name, const AsfNames &names)
{
    for (const char *n : names.names)
        if (n && sameNameNoCase(name, n))
            return true;
    return false;
}

// The first text under one of the names; WM/Track counts from zero and is only removed.
QString asfText(const TagLib::ASF::Tag *tag, const AsfNames &names)
{
    for (const char *n : names.names)
        if (n && QLatin1String(n) != QLatin1String("WM/Track"))
            for (const auto &[name, list] : tag->attributeListMap())
                if (sameNameNoCase(name, n))
                    if (const QString text = asfText(list); !text.isEmpty())
                        return text;
    return {};
}

void removeAsf(TagLib::ASF::Tag *tag, const AsfNames &names)
{
    TagLib::StringList stale;
    for (const auto &[name, list] : tag->attributeListMap())
        if (isOneOf(name, names))
            stale.append(name);
    for (const String &name : stale)
        tag->removeItem(name);
}

void setId3v2Text(TagLib::ID3v2::Tag *tag, const char *id, const QString &text)
{
    tag->removeFrames(id);
    if (text.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, String::UTF16);
    frame->setText(t(text));
    tag->addFrame(frame);
}

void setId3v2Comment(TagLib::ID3v2::Tag *tag, const QString &text)
{
    // Every frame read as the comment goes; other programs' comments stay. A stale "comment"
    // user frame would contradict the new one.
    while (TagLib::ID3v2::CommentsFrame *comment = userCommentFrame(tag))
        tag->removeFrame(comment);
    for (TagLib::ID3v2::Frame *frame : TagLib::ID3v2::FrameList(tag->frameListMap()["TXXX"])) {
        auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (user && user->description().upper() == "COMMENT")
            tag->removeFrame(frame);
    }
    if (text.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::CommentsFrame(String::UTF16);
    frame->setLanguage("eng");
    frame->setText(t(text));
    tag->addFrame(frame);
}

void writeId3v2(TagLib::ID3v2::Tag *tag, const TagEdits &e, bool id3v23)
{
    if (e.title) setId3v2Text(tag, "TIT2", *e.title);
    if (e.artist) setId3v2Text(tag, "TPE1", *e.artist);
    if (e.album) setId3v2Text(tag, "TALB", *e.album);
    if (e.track) setId3v2Text(tag, "TRCK", *e.track);
    if (e.comment) setId3v2Comment(tag, *e.comment);
    if (e.year) {
        // TagLib cuts a TDRC date to four digits when it writes 2.3; TYER keeps the text. The
        // times the year is read from when TDRC is missing would bring the old year back.
        for (const char *id : {"TDRC", "TYER", "TDAT", "TIME", "TDRL", "TDOR", "TORY"})
            tag->removeFrames(id);
        setId3v2Text(tag, id3v23 ? "TYER" : "TDRC", *e.year);
    }
}

// Through the plain interface; year and track as numbers. ID3v1 texts are cut to the bytes
// their fields hold.
void writePlain(TagLib::Tag *tag, const TagEdits &e, bool id3v1)
{
    const auto fit = [id3v1](const QString &text, int bytes) { return t(id3v1 ? TagText::fitGb18030(text, bytes) : text); };
    if (e.title) tag->setTitle(fit(*e.title, 30));
    if (e.artist) tag->setArtist(fit(*e.artist, 30));
    if (e.album) tag->setAlbum(fit(*e.album, 30));
    if (e.comment) tag->setComment(fit(*e.comment, 28));
    if (e.year) tag->setYear(e.year->left(4).toUInt());
    if (e.track) tag->setTrack(e.track->section(QLatin1Char('/'), 0, 0).toUInt());
}

void setApe(TagLib::APE::Tag *tag, const char *key, const std::optional<QString> &text)
{
    if (!text)
        return;
    tag->removeItem(key);
    if (!text->isEmpty())
        tag->addValue(key, t(*text));
}

void setXiph(TagLib::Ogg::XiphComment *tag, const char *key, const std::optional<QString> &text)
{
    if (!text)
        return;
    tag->removeFields(key);
    if (!text->isEmpty())
        tag->addField(key, t(*text));
}

// Every copy of the field goes; the standard one takes the new text.
void setAsf(TagLib::ASF::Tag *tag, const AsfNames &names, const std::optional<QString> &text)
{
    if (!text)
        return;
    removeAsf(tag, names);
    if (!text->isEmpty())
        tag->setAttribute(names.names[0], TagLib::ASF::Attribute(t(*text)));
}

// Title, artist and comment stand in the content description, which TagLib shows.
void setAsfShown(TagLib::ASF::Tag *tag, void (TagLib::ASF::Tag::*set)(const String &), const AsfNames &copies,
                 const std::optional<QString> &text)
{
    if (!text)
        return;
    removeAsf(tag, copies);
    (tag->*set)(t(*text));
}

void setInfo(TagLib::RIFF::Info::Tag *tag, const char *id, const std::optional<QString> &text)
{
    if (text)
        tag->setFieldText(id, t(*text));
}

} // namespace

bool TagFields::read(const TagLib::Tag *tag, SongInfo *info)
{
    if (!tag)
        return false;
    info->title = q(tag->title());
    info->artist = q(tag->artist());
    info->album = q(tag->album());
    auto *id3v2 = dynamic_cast<const TagLib::ID3v2::Tag *>(tag);
    // An ID3v2 tag's comment is chosen below.
    if (!id3v2)
        info->comment = q(tag->comment());
    if (id3v2) {
        const TagLib::ID3v2::CommentsFrame *comment = userCommentFrame(id3v2);
        info->comment = comment ? q(comment->toString()) : QString();
        // Some taggers give only a release or original release time, or a 2.3 year in a 2.4
        // tag, which TagLib does not turn into a recording time there.
        // Frame ids made once: each made from text costs two allocations, for every song.
        static const TagLib::ByteVector years[] = {"TDRC", "TYER", "TDRL", "TDOR", "TORY"}, track("TRCK");
        for (const TagLib::ByteVector &id : years)
            if (info->year.isEmpty())
                info->year = frameText(id3v2, id);
        info->track = frameText(id3v2, track);
        if (info->comment.isEmpty())
            info->comment = userComment(id3v2);
    } else if (auto *ape = dynamic_cast<const TagLib::APE::Tag *>(tag)) {
        const TagLib::APE::ItemListMap &items = ape->itemListMap();
        const auto year = items.find("YEAR"), track = items.find("TRACK");
        info->year = year == items.end() ? QString() : q(year->second.toString());
        info->track = track == items.end() ? QString() : q(track->second.toString());
    } else if (auto *xiph = dynamic_cast<const TagLib::Ogg::XiphComment *>(tag)) {
        const TagLib::Ogg::FieldListMap &fields = xiph->fieldListMap();
        const auto year = fields.find("DATE"), track = fields.find("TRACKNUMBER");
        info->year = year == fields.end() || year->second.isEmpty() ? QString() : q(year->second.front());
        info->track = track == fields.end() || track->second.isEmpty() ? QString() : q(track->second.front());
    } else if (auto *asf = dynamic_cast<const TagLib::ASF::Tag *>(tag)) {
        for (auto [field, names] : {std::pair{&info->title, &AsfTitle}, {&info->artist, &AsfArtist},
                                    {&info->album, &AsfAlbum}, {&info->comment, &AsfComment}})
            if (field->isEmpty())
                *field = asfText(asf, *names);
        info->year = asfText(asf, AsfYear);
        info->track = asfText(asf, AsfTrack);
    } else if (auto *riff = dynamic_cast<const TagLib::RIFF::Info::Tag *>(tag)) {
        info->year = q(riff->fieldText("ICRD"));
        info->track = q(riff->fieldText("IPRT"));
        if (info->track.isEmpty())
            info->track = q(riff->fieldText("ITRK"));
    } else {
        info->year = number(tag->year());
        info->track = number(tag->track());
    }
    return !(info->title.isEmpty() && info->artist.isEmpty() && info->album.isEmpty()
             && info->year.isEmpty() && info->track.isEmpty() && info->comment.isEmpty());
}

void TagFields::readMissing(const TagLib::Tag *tag, SongInfo *info)
{
    SongInfo one;
    if (!read(tag, &one))
        return;
    for (auto [into, from] : {std::pair{&info->title, &one.title}, {&info->artist, &one.artist},
                              {&info->album, &one.album}, {&info->year, &one.year},
                              {&info->track, &one.track}, {&info->comment, &one.comment}})
        if (into->isEmpty())
            *into = *from;
}

void TagFields::write(TagLib::Tag *tag, const TagEdits &e, bool id3v23)
{
    if (auto *id3v2 = dynamic_cast<TagLib::ID3v2::Tag *>(tag)) {
        writeId3v2(id3v2, e, id3v23);
    } else if (dynamic_cast<TagLib::ID3v1::Tag *>(tag)) {
        writePlain(tag, e, true);
    } else if (auto *ape = dynamic_cast<TagLib::APE::Tag *>(tag)) {
        setApe(ape, "Title", e.title);
        setApe(ape, "Artist", e.artist);
        setApe(ape, "Album", e.album);
        setApe(ape, "Year", e.year);
        setApe(ape, "Track", e.track);
        setApe(ape, "Comment", e.comment);
    } else if (auto *xiph = dynamic_cast<TagLib::Ogg::XiphComment *>(tag)) {
        setXiph(xiph, "TITLE", e.title);
        setXiph(xiph, "ARTIST", e.artist);
        setXiph(xiph, "ALBUM", e.album);
        setXiph(xiph, "DATE", e.year);
        setXiph(xiph, "TRACKNUMBER", e.track);
        if (e.comment)
            xiph->removeFields("DESCRIPTION"); // read before COMMENT, so it would hide the new text
        setXiph(xiph, "COMMENT", e.comment);
    } else if (auto *asf = dynamic_cast<TagLib::ASF::Tag *>(tag)) {
        setAsfShown(asf, &TagLib::ASF::Tag::setTitle, AsfTitle, e.title);
        setAsfShown(asf, &TagLib::ASF::Tag::setArtist, AsfArtist, e.artist);
        setAsfShown(asf, &TagLib::ASF::Tag::setComment, AsfComment, e.comment);
        setAsf(asf, AsfAlbum, e.album);
        setAsf(asf, AsfYear, e.year);
        setAsf(asf, AsfTrack, e.track);
    } else if (auto *riff = dynamic_cast<TagLib::RIFF::Info::Tag *>(tag)) {
        setInfo(riff, "INAM", e.title);
        setInfo(riff, "IART", e.artist);
        setInfo(riff, "IPRD", e.album);
        setInfo(riff, "ICRD", e.year);
        setInfo(riff, "ICMT", e.comment);
        if (e.track) {
            riff->removeField("ITRK");
            setInfo(riff, "IPRT", e.track);
        }
    } else if (tag) {
        writePlain(tag, e, false);
    }
}

bool TagFields::isProgramComment(const QString &description)
{
    static const char *const owners[] = {"ITUN", "MUSICMATCH", "SONGS-DB", "CDDB", "MEDIAJUKEBOX", "ID3V2 MISC"};
    const QString name = description.trimmed().toUpper();
    for (const char *owner : owners)
        if (name.startsWith(QLatin1String(owner)))
            return true;
    return false;
}

TagEdits TagFields::allOf(const SongInfo &info)
{
    return {info.title, info.artist, info.album, info.year, info.track, info.comment};
}
