#include "SongFile.h"
#include "AiffSong.h"
#include "Id3v2Frames.h"
#include "RawId3v1Tag.h"
#include "RawId3v2Tag.h"
#include "RiffChunks.h"
#include "TagFields.h"
#include "TagSnapshot.h"
#include "TagText.h"
#include "WavSong.h"
#include <climits>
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
#include <taglib/oggpageheader.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

using namespace TagLib;

namespace {

constexpr auto Style = AudioProperties::Average;

// TagLib searches a whole MPEG file for its first frame, and FLAC and APE files for their
// header: minutes for a large file of zero bytes. A song has its first frame within a few
// megabytes of its start; beyond that the file is damaged.
constexpr long long FrameSearchBytes = 4 << 20;

// Bytes of an MPEG audio frame starting with header h, or 0 when h is no frame header.
int mpegFrameLength(const uchar *h, uint *form)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
    const int bitIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitIndex == 0 || bitIndex == 15 || rateIndex == 3)
        return 0;
    static const int kbps[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int layerIndex = 3 - layer; // 0: layer I
    const int bits = kbps[mpeg1 ? 0 : 1][layerIndex][bitIndex] * 1000;
    *form = uint(h[1] & 0xFE) << 8 | (h[2] & 0x0C) | (h[3] >> 6 == 3 ? 1 : 0);
    if (layerIndex == 0)
        return (12 * bits / rate + padding) * 4;
    return (layerIndex == 2 && !mpeg1 ? 72 : 144) * bits / rate + padding;
}

// Where bytes hold, starting before scanEnd, an MPEG frame followed by one of the same form,
// or one frame that ends where the audio ends (atEnd: bytes reach it); -1 when nowhere.
long framePairIn(const ByteVector &data, long scanEnd, bool atEnd)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const long size = long(data.size());
    for (long i = 0; i + 4 <= size && i < scanEnd; ++i) {
        uint form = 0, next = 0;
        const int length = bytes[i] == 0xFF ? mpegFrameLength(bytes + i, &form) : 0;
        if (length <= 0)
            continue;
        if (i + length + 4 > size) {
            if (atEnd && i + length == size)
                return i;
            continue;
        }
        if (mpegFrameLength(bytes + i + length, &next) > 0 && next == form)
            return i;
    }
    return -1;
}

constexpr long Overlap = 8192; // the longest frame is below 8 KiB

// Where MPEG frames start following each other within the first few megabytes after the
// ID3v2 tags; -1 when they do not.
long long mpegFramesNearStart(IOStream *s)
{
    long long at = 0;
    for (;;) { // some files hold several ID3v2 tags one after another
        s->seek(long(at));
        const ByteVector head = s->readBlock(10);
        if (head.size() < 10 || !head.startsWith("ID3"))
            break;
        at += 10 + ((long long)(head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F))
              + ((head[5] & 0x10) ? 10 : 0);
    }
    // Most songs start with a frame: a small first read finds it and the next.
    for (long long begin = at, Block = 4096; begin < at + FrameSearchBytes; begin += Block, Block = 65536) {
        s->seek(long(begin));
        const ByteVector data = s->readBlock(Block + Overlap);
        const bool atEnd = long(data.size()) < Block + Overlap;
        if (const long found = framePairIn(data, Block, atEnd); found >= 0)
            return begin + found;
        if (atEnd)
            return -1;
    }
    return -1;
}

// The same within the last few megabytes before the tags at the end (ID3v1, APE): TagLib
// searches back from there for the last frame, through all of a file whose end is zero bytes.
bool mpegFramesNearEnd(IOStream *s)
{
    long long end = s->length();
    s->seek(-128, IOStream::End);
    if (end >= 128 && s->readBlock(3) == "TAG")
        end -= 128;
    if (end >= 32) {
        s->seek(long(end - 32));
        const ByteVector footer = s->readBlock(32);
        if (footer.startsWith("APETAGEX"))
            end -= footer.toUInt(12, false) + ((footer.toUInt(20, false) & 0x80000000u) ? 32 : 0);
    }
    constexpr long Block = 65536;
    for (long long stop = end; stop > 0 && stop > end - FrameSearchBytes; stop -= Block) {
        const long long begin = qMax(0LL, stop - Block);
        s->seek(long(begin));
        const ByteVector data = s->readBlock(ulong(qMin<long long>(end, stop + Overlap) - begin));
        if (framePairIn(data, long(stop - begin), stop + Overlap >= end) >= 0)
            return true;
    }
    return false;
}

// A first frame that holds a Xing, Info or VBRI header gives TagLib the length: it does not
// search for the last frame.
bool hasLengthHeader(IOStream *s, long long firstFrame)
{
    s->seek(long(firstFrame));
    const ByteVector frame = s->readBlock(200);
    return frame.find("Xing") > 0 || frame.find("Info") > 0 || frame.find("VBRI") > 0;
}

bool mpegFramesNear(IOStream *s)
{
    const long long first = mpegFramesNearStart(s);
    return first >= 0 && (hasLengthHeader(s, first) || mpegFramesNearEnd(s));
}

File *byKind(IOStream *s, const QString &suffix)
{
    ID3v2::FrameFactory *factory = ID3v2::FrameFactory::instance();
    if (suffix == QLatin1String("mp3"))
        return mpegFramesNear(s) ? new MPEG::File(s, factory, true, Style) : nullptr;
    if (suffix == QLatin1String("wma"))
        return new ASF::File(s, true, Style);
    if (suffix == QLatin1String("wav"))
        return new WavSong(s, true, Style);
    if (suffix == QLatin1String("ape"))
        return APE::File::isSupported(s) ? new APE::File(s, true, Style) : nullptr;
    if (suffix == QLatin1String("ogg"))
        return Ogg::Vorbis::File::isSupported(s) ? new Ogg::Vorbis::File(s, true, Style) : nullptr;
    if (suffix == QLatin1String("flac"))
        return FLAC::File::isSupported(s) ? new FLAC::File(s, factory, true, Style) : nullptr;
    if (suffix == QLatin1String("aiff") || suffix == QLatin1String("aif"))
        return new AiffSong(s, true, Style);
    return nullptr;
}

// MPEG last: its frame sync turns up by chance inside other kinds.
File *byContent(IOStream *s)
{
    ID3v2::FrameFactory *factory = ID3v2::FrameFactory::instance();
    if (RIFF::WAV::File::isSupported(s)) return new WavSong(s, true, Style);
    if (RIFF::AIFF::File::isSupported(s)) return new AiffSong(s, true, Style);
    if (FLAC::File::isSupported(s)) return new FLAC::File(s, factory, true, Style);
    if (Ogg::Vorbis::File::isSupported(s)) return new Ogg::Vorbis::File(s, true, Style);
    if (Ogg::FLAC::File::isSupported(s)) return new Ogg::FLAC::File(s, true, Style);
    if (Ogg::Opus::File::isSupported(s)) return new Ogg::Opus::File(s, true, Style);
    if (ASF::File::isSupported(s)) return new ASF::File(s, true, Style);
    if (APE::File::isSupported(s)) return new APE::File(s, true, Style);
    if (MP4::File::isSupported(s)) return new MP4::File(s, true, Style);
    if (MPEG::File::isSupported(s) && mpegFramesNear(s)) return new MPEG::File(s, factory, true, Style);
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

std::unique_ptr<File> SongFile::openForReading(IOStream *stream, const QString &suffix)
{
    std::unique_ptr<File> file = open(stream, suffix);
    if (!file) {
        stream->clear();
        stream->seek(0);
        if (Ogg::FLAC::File::isSupported(stream))
            file.reset(new Ogg::FLAC::File(stream, true, Style));
        else if (stream->seek(0), Ogg::Speex::File::isSupported(stream))
            file.reset(new Ogg::Speex::File(stream, true, Style));
        if (!usable(file.get()))
            file.reset();
    }
    ID3v1::Tag *id3v1 = nullptr;
    if (auto *f = dynamic_cast<MPEG::File *>(file.get()); f && f->hasID3v1Tag())
        id3v1 = f->ID3v1Tag();
    else if (auto *f = dynamic_cast<FLAC::File *>(file.get()); f && f->hasID3v1Tag())
        id3v1 = f->ID3v1Tag();
    else if (auto *f = dynamic_cast<APE::File *>(file.get()); f && f->hasID3v1Tag())
        id3v1 = f->ID3v1Tag();
    if (id3v1) { // TagLib finds an ID3v1 tag only in the last 128 bytes
        file->seek(-128, File::End);
        TagText::mendId3v1Comment(id3v1, file->readBlock(128));
    }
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

namespace {

// An Ogg FLAC stream written to a pipe has no sample count in its stream information, which
// TagLib takes the length from; the granule position of the last page has it.
void measureOggFlac(Ogg::FLAC::File *file, SongInfo *info)
{
    const Ogg::PageHeader *last = file->lastPageHeader();
    const long long samples = last ? last->absoluteGranularPosition() : 0;
    if (samples <= 0 || info->sampleRate <= 0)
        return;
    info->durationMs = int(qMin<long long>(samples * 1000 / info->sampleRate, INT_MAX));
    info->bitRate = int(qMin<long long>(file->length() * 8LL * info->sampleRate / samples / 1000, INT_MAX));
}

} // namespace

void SongFile::read(File *file, SongInfo *info)
{
    for (Tag *tag : tags(file))
        TagFields::readMissing(tag, info);
    if (auto *wav = dynamic_cast<WavSong *>(file))
        wav->readOtherInfo(info);
    else if (auto *aiff = dynamic_cast<AiffSong *>(file))
        aiff->readNative(info);
    if (const AudioProperties *p = file->audioProperties()) {
        info->bitRate = p->bitrate();
        info->sampleRate = p->sampleRate();
        info->durationMs = p->lengthInMilliseconds();
        info->channels = p->channels();
    }
    if (auto *oggFlac = dynamic_cast<Ogg::FLAC::File *>(file); oggFlac && info->durationMs <= 0)
        measureOggFlac(oggFlac, info);
}

namespace {

QByteArray readAt(File *file, long long offset, qsizetype size)
{
    if (offset < 0 || size <= 0)
        return {};
    file->seek(long(offset));
    const ByteVector b = file->readBlock(ulong(size));
    return QByteArray(b.data(), qsizetype(b.size()));
}

QByteArray lastId3v1(File *file)
{
    const QByteArray b = readAt(file, file->length() - RawId3v1Tag::Size, RawId3v1Tag::Size);
    return RawId3v1Tag::isTag(b) ? b : QByteArray();
}

// TagLib writes an ID3v1 tag from its own reading (the 1.0 comment without the legacy rule);
// the old tag's bytes with only the edited fields changed go in its place.
bool keepId3v1(File *file, const QByteArray &old, const TagEdits &edits)
{
    if (old.isEmpty())
        return true;
    if (lastId3v1(file).isEmpty())
        return false;
    const QByteArray b = RawId3v1Tag::edited(old, edits);
    file->seek(-RawId3v1Tag::Size, File::End);
    file->writeBlock(ByteVector(b.constData(), uint(b.size())));
    return true;
}

ByteVector vector(const QByteArray &b) { return ByteVector(b.constData(), uint(b.size())); }

bool sameAsfValue(const ASF::Attribute &a, const TagSnapshot::Item &i)
{
    switch (a.type()) {
    case ASF::Attribute::UnicodeType:
        return i.isText && i.texts == QStringList{TagText::fromTagLib(a.toString())};
    case ASF::Attribute::BytesType:
    case ASF::Attribute::GuidType:
        return !i.isText && i.bytes == QByteArray(a.toByteVector().data(), qsizetype(a.toByteVector().size()));
    default:
        return i.isText && i.texts == QStringList{QLatin1Char('#') + QString::number(a.toULongLong())};
    }
}

// TagLib takes the values of a name in the order of the objects in the file and writes the
// first into one object and the rest into another, so they would come back in another order:
// each name's values go in the order other readers take them, which then stays.
void orderAsfLikeReaders(ASF::Tag *tag, const TagSnapshot &before)
{
    for (const auto &[name, values] : ASF::AttributeListMap(tag->attributeListMap())) {
        if (values.size() < 2)
            continue;
        ASF::AttributeList ordered, left = values;
        for (const TagSnapshot::Item &i : before.items()) {
            if (i.tag != QLatin1String("ASF") || i.key != QByteArray(name.toCString(true)))
                continue;
            for (auto it = left.begin(); it != left.end(); ++it)
                if (sameAsfValue(*it, i)) {
                    ordered.append(*it);
                    left.erase(it);
                    break;
                }
        }
        if (left.isEmpty())
            tag->setAttribute(name, ordered);
    }
}

} // namespace

bool SongFile::save(File *file, const TagEdits &edits, const TagSnapshot &before)
{
    const TagEdits carried = before.shown(edits);
    const QString genre = before.shownGenre();
    const QByteArray id3v1 = lastId3v1(file);
    // The ID3v2 tag of MPEG, WAV and AIFF is written from its frames as the file holds them.
    if (auto *f = dynamic_cast<MPEG::File *>(file)) {
        const QByteArray old = readAt(file, 0, RawId3v2Tag::sizeAt(readAt(file, 0, 10)));
        const std::optional<QByteArray> tag = RawId3v2Tag::saved(old, edits, carried, genre);
        if (!tag)
            return false;
        if (f->hasAPETag()) {
            TagFields::write(f->APETag(), edits, false);
            if (!f->save(MPEG::File::APE, File::StripNone, ID3v2::v3, File::DoNotDuplicate))
                return false;
        }
        if (!keepId3v1(file, id3v1, edits))
            return false;
        if (!tag->isEmpty() || !old.isEmpty())
            file->insert(vector(*tag), 0, ulong(old.size()));
        return true;
    }
    if (auto *f = dynamic_cast<WavSong *>(file)) {
        f->foldInfoLists();
        const QByteArray old = RiffChunks::id3v2(f);
        const std::optional<QByteArray> tag = RawId3v2Tag::saved(old, edits, carried, genre);
        if (!tag)
            return false;
        // A new INFO list would hold only what TagLib knows of the six texts, and players that
        // prefer it would show nothing else: one is made only for a song without an ID3v2 tag.
        if (f->hasInfoTag() || old.isEmpty()) {
            TagFields::write(f->InfoTag(), f->hasInfoTag() ? edits : carried, false);
            if (!f->save(RIFF::WAV::File::Info, File::StripNone))
                return false;
        }
        if (!tag->isEmpty())
            RiffChunks::setId3v2(f, *tag);
        return true;
    }
    if (auto *f = dynamic_cast<AiffSong *>(file)) {
        const QByteArray old = RiffChunks::id3v2(f);
        const std::optional<QByteArray> tag = RawId3v2Tag::saved(old, edits, carried, genre);
        if (!tag)
            return false;
        f->dropEditedNative(edits);
        if (!tag->isEmpty())
            RiffChunks::setId3v2(f, *tag);
        return true;
    }
    // The main tag of each other kind is created when missing; the others are kept in step
    // only where the file already holds them.
    Tag *main = nullptr;
    if (auto *f = dynamic_cast<FLAC::File *>(file))
        main = f->xiphComment(true);
    else if (auto *f = dynamic_cast<APE::File *>(file))
        main = f->APETag(true);
    else
        main = file->tag();
    if (auto *f = dynamic_cast<ASF::File *>(file))
        orderAsfLikeReaders(f->tag(), before);
    QList<Tag *> all = tags(file);
    if (main && !all.contains(main)) {
        // A new main tag starts with what the file showed, so the fields not edited stay.
        TagFields::write(main, carried, false);
        if (!genre.isEmpty())
            main->setGenre(TagText::toTagLib(genre));
        all.prepend(main);
    }
    for (Tag *tag : all)
        TagFields::write(tag, edits, false);
    if (auto *f = dynamic_cast<FLAC::File *>(file); f && f->hasID3v2Tag())
        Id3v2Frames::keepAll(f->ID3v2Tag()); // FLAC keeps an old ID3v2 tag as 2.4, TagLib's only form there
    return file->save() && keepId3v1(file, id3v1, edits);
}
