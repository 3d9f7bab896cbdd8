#include "SongFile.h"
#include "TagFields.h"
#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/xiphcomment.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

using namespace TagLib;

namespace {

constexpr auto Style = AudioProperties::Average;

File *byKind(IOStream *s, const QString &suffix)
{
    ID3v2::FrameFactory *factory = ID3v2::FrameFactory::instance();
    if (suffix == QLatin1String("mp3"))
        return new MPEG::File(s, factory, true, Style);
    if (suffix == QLatin1String("wma"))
        return new ASF::File(s, true, Style);
    if (suffix == QLatin1String("wav"))
        return new RIFF::WAV::File(s, true, Style);
    if (suffix == QLatin1String("ape"))
        return new APE::File(s, true, Style);
    if (suffix == QLatin1String("ogg"))
        return new Ogg::Vorbis::File(s, true, Style);
    if (suffix == QLatin1String("flac"))
        return new FLAC::File(s, factory, true, Style);
    if (suffix == QLatin1String("aiff") || suffix == QLatin1String("aif"))
        return new RIFF::AIFF::File(s, true, Style);
    return nullptr;
}

// MPEG last: its frame sync turns up by chance inside other kinds.
File *byContent(IOStream *s)
{
    ID3v2::FrameFactory *factory = ID3v2::FrameFactory::instance();
    if (RIFF::WAV::File::isSupported(s)) return new RIFF::WAV::File(s, true, Style);
    if (RIFF::AIFF::File::isSupported(s)) return new RIFF::AIFF::File(s, true, Style);
    if (FLAC::File::isSupported(s)) return new FLAC::File(s, factory, true, Style);
    if (Ogg::Vorbis::File::isSupported(s)) return new Ogg::Vorbis::File(s, true, Style);
    if (Ogg::FLAC::File::isSupported(s)) return new Ogg::FLAC::File(s, true, Style);
    if (Ogg::Opus::File::isSupported(s)) return new Ogg::Opus::File(s, true, Style);
    if (ASF::File::isSupported(s)) return new ASF::File(s, true, Style);
    if (APE::File::isSupported(s)) return new APE::File(s, true, Style);
    if (MP4::File::isSupported(s)) return new MP4::File(s, true, Style);
    if (MPEG::File::isSupported(s)) return new MPEG::File(s, factory, true, Style);
    return nullptr;
}

// A file without a stream TagLib can measure is damaged or of another kind.
bool usable(const File *file)
{
    return file && file->isValid() && file->audioProperties() && file->audioProperties()->sampleRate() > 0;
}

} // namespace

std::unique_ptr<File> SongFile::open(IOStream *stream, const QString &suffix)
{
    std::unique_ptr<File> file(byKind(stream, suffix.toLower()));
    if (usable(file.get()))
        return file;
    file.reset();
    stream->clear();
    stream->seek(0);
    file.reset(byContent(stream));
    if (!usable(file.get()))
        file.reset();
    return file;
}

QList<Tag *> SongFile::tags(File *file)
{
    QList<Tag *> list;
    auto add = [&](bool present, Tag *tag) {
        if (present && tag)
            list.append(tag);
    };
    if (auto *f = dynamic_cast<MPEG::File *>(file)) {
        add(f->hasID3v2Tag(), f->ID3v2Tag());
        add(f->hasAPETag(), f->APETag());
        add(f->hasID3v1Tag(), f->ID3v1Tag());
    } else if (auto *f = dynamic_cast<RIFF::WAV::File *>(file)) {
        add(f->hasID3v2Tag(), f->ID3v2Tag());
        add(f->hasInfoTag(), f->InfoTag());
    } else if (auto *f = dynamic_cast<RIFF::AIFF::File *>(file)) {
        add(f->hasID3v2Tag(), f->tag());
    } else if (auto *f = dynamic_cast<FLAC::File *>(file)) {
        add(f->hasXiphComment(), f->xiphComment());
        add(f->hasID3v2Tag(), f->ID3v2Tag());
        add(f->hasID3v1Tag(), f->ID3v1Tag());
    } else if (auto *f = dynamic_cast<APE::File *>(file)) {
        add(f->hasAPETag(), f->APETag());
        add(f->hasID3v1Tag(), f->ID3v1Tag());
    } else {
        add(true, file->tag());
    }
    return list;
}

void SongFile::read(File *file, SongInfo *info)
{
    for (Tag *tag : tags(file))
        TagFields::readMissing(tag, info);
    if (const AudioProperties *p = file->audioProperties()) {
        info->bitRate = p->bitrate();
        info->sampleRate = p->sampleRate();
        info->durationMs = p->lengthInMilliseconds();
        info->channels = p->channels();
    }
}

bool SongFile::save(File *file, const TagEdits &edits)
{
    // The main tag of each kind is created when missing; the others are kept in step only
    // where the file already holds them.
    Tag *main = nullptr;
    bool id3v23 = true;
    if (auto *f = dynamic_cast<MPEG::File *>(file))
        main = f->ID3v2Tag(true);
    else if (auto *f = dynamic_cast<RIFF::WAV::File *>(file))
        main = f->ID3v2Tag();
    else if (auto *f = dynamic_cast<RIFF::AIFF::File *>(file))
        main = f->tag();
    else if (auto *f = dynamic_cast<FLAC::File *>(file))
        main = f->xiphComment(true), id3v23 = false;
    else if (auto *f = dynamic_cast<APE::File *>(file))
        main = f->APETag(true);
    else
        main = file->tag();
    QList<Tag *> all = tags(file);
    if (main && !all.contains(main)) {
        // A new main tag starts with what the file showed, so the fields not edited stay.
        SongInfo shown;
        for (Tag *tag : all)
            TagFields::readMissing(tag, &shown);
        TagFields::write(main, TagFields::allOf(shown), id3v23);
        all.prepend(main);
    }
    if (auto *f = dynamic_cast<RIFF::WAV::File *>(file); f && !all.contains(f->InfoTag()))
        all.append(f->InfoTag()); // WAV keeps both its tags
    for (Tag *tag : all)
        TagFields::write(tag, edits, id3v23);

    if (auto *f = dynamic_cast<MPEG::File *>(file))
        return f->save(MPEG::File::AllTags, File::StripNone, ID3v2::v3, File::DoNotDuplicate);
    if (auto *f = dynamic_cast<RIFF::WAV::File *>(file))
        return f->save(RIFF::WAV::File::AllTags, File::StripNone, ID3v2::v3);
    if (auto *f = dynamic_cast<RIFF::AIFF::File *>(file))
        return f->save(ID3v2::v3);
    return file->save();
}
