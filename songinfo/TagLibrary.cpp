#include "TagLibrary.h"
#include "AdtsSong.h"
#include "SafeReplace.h"
#include "SongFile.h"
#include "TagText.h"
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>

struct TagLibrary::Private
{
    bool started = false;
    SongInfo current;
    TagEdits edits;
};

TagLibrary::TagLibrary() : d(std::make_unique<Private>()) {}
TagLibrary::~TagLibrary() = default;

TagLibrary &TagLibrary::instance()
{
    static TagLibrary library;
    return library;
}

void TagLibrary::DllEnterPoint(int start)
{
    d->started = start == 1;
    if (d->started)
        TagText::installHandlers();
    d->current = {};
    d->edits = {};
}

bool TagLibrary::isStarted() const { return d->started; }

void TagLibrary::OpenMusicFile(const QString &path)
{
    d->current = readInfo(path);
    d->edits = {};
}

QString TagLibrary::GetMusic_Title() const { return d->current.title; }
QString TagLibrary::GetMusic_Artist() const { return d->current.artist; }
QString TagLibrary::GetMusic_Album() const { return d->current.album; }
QString TagLibrary::GetMusic_Year() const { return d->current.year; }
QString TagLibrary::GetMusic_Track() const { return d->current.track; }
QString TagLibrary::GetMusic_Comment() const { return d->current.comment; }
int TagLibrary::GetMusic_BitRate() const { return d->current.bitRate; }
int TagLibrary::GetMusic_SampleRate() const { return d->current.sampleRate; }
int TagLibrary::GetMusic_Duration() const { return d->current.durationMs; }
int TagLibrary::GetMusic_Channels() const { return d->current.channels; }

void TagLibrary::SetMusic_Title(const QString &text) { d->edits.title = text; }
void TagLibrary::SetMusic_Artist(const QString &text) { d->edits.artist = text; }
void TagLibrary::SetMusic_Album(const QString &text) { d->edits.album = text; }
void TagLibrary::SetMusic_Track(const QString &text) { d->edits.track = text; }
void TagLibrary::SetMusic_Year(const QString &text) { d->edits.year = text; }
void TagLibrary::SetMusic_Comment(const QString &text) { d->edits.comment = text; }

bool TagLibrary::SaveMusicFile(const QString &path) { return writeTags(path, d->edits); }

namespace {

QString kindOf(const QString &path) { return QFileInfo(path).suffix().toLower(); }

// TagLib cannot open raw ADTS; a file named .aac that holds anything else goes to TagLib.
bool holdsAdts(TagLib::IOStream *stream, const QString &kind)
{
    return kind == QLatin1String("aac") && stream->isOpen() && AdtsSong::audioStart(stream) >= 0;
}

// The saved song must still be the same song: same stream, still readable.
bool sameSong(const SongInfo &before, const SongInfo &after)
{
    return after.sampleRate == before.sampleRate && after.channels == before.channels
           && (before.durationMs == 0 || after.durationMs > 0);
}

} // namespace

SongInfo TagLibrary::readInfo(const QString &path)
{
    TagText::installHandlers();
    SongInfo info;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return info; // a folder or a pipe named like a song would block or fail the readers
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return info;
    const QString kind = kindOf(path);
    if (holdsAdts(&stream, kind))
        AdtsSong::read(&stream, &info);
    else if (const std::unique_ptr<TagLib::File> file = SongFile::open(&stream, kind))
        SongFile::read(file.get(), &info);
    // Tags without a stream that plays are what is left of a damaged file, not a song.
    return info.sampleRate > 0 ? info : SongInfo();
}

bool TagLibrary::writeTags(const QString &path, const TagEdits &edits)
{
    TagText::installHandlers();
    const SongInfo before = readInfo(path);
    if (before.sampleRate <= 0)
        return false; // nothing there that is known to be a song
    const QString kind = kindOf(path);
    TagLib::FileStream probe(QFile::encodeName(path).constData(), true);
    const bool adts = holdsAdts(&probe, kind);
    return SafeReplace::replace(path, [&](const QString &temp) {
        bool written = false;
        if (adts) {
            written = AdtsSong::write(path, temp, edits);
        } else if (SafeReplace::copyFile(path, temp)) {
            TagLib::FileStream stream(QFile::encodeName(temp).constData(), false);
            const std::unique_ptr<TagLib::File> file = stream.isOpen() ? SongFile::open(&stream, kind) : nullptr;
            written = file && !file->readOnly() && SongFile::save(file.get(), edits);
        }
        return written && sameSong(before, readInfo(temp));
    });
}
