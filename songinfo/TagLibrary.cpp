#include "TagLibrary.h"
#include "AdtsSong.h"
#include "Lyrics3Block.h"
#include "ReadStream.h"
#include "SongFile.h"
#include "TagSnapshot.h"
#include "TagText.h"
#include "platform/SafeFile.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>

struct TagLibrary::Private
{
    bool started = false;
    QString currentPath;
    SongInfo current;
    TagEdits edits;
    TagSaveError lastError;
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
    d->currentPath = path;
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

bool TagLibrary::SaveMusicFile(const QString &path, const QString &reach)
{
    // The editor passes every value it shows; one that is what the file gave is no edit, and
    // writing it could clear or cut a copy the user never saw (an ID3v1 artist behind a newer
    // tag without one).
    TagEdits edits = d->edits;
    if (path == d->currentPath) {
        const SongInfo &c = d->current;
        const std::pair<std::optional<QString> *, const QString *> fields[] = {
            {&edits.title, &c.title}, {&edits.artist, &c.artist}, {&edits.album, &c.album},
            {&edits.year, &c.year},   {&edits.track, &c.track},   {&edits.comment, &c.comment}};
        for (const auto &[edit, read] : fields)
            if (*edit && **edit == *read)
                edit->reset();
    }
    return writeTags(reach.isEmpty() ? path : reach, edits, &d->lastError);
}

TagSaveError TagLibrary::lastSaveError() const { return d->lastError; }

namespace {

// The file name's last suffix, as QFileInfo::suffix() gives it, without building a QFileInfo
// for every song of the pass.
QString kindOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

// TagLib cannot open raw ADTS; a file named .aac that holds anything else goes to TagLib.
// Where its frames start, or -1.
long long adtsStart(TagLib::IOStream *stream, const QString &kind)
{
    return kind == QLatin1String("aac") && stream->isOpen() ? AdtsSong::audioStart(stream) : -1;
}

// The saved song must still be the same song: same stream, still readable.
bool sameSong(const SongInfo &before, const SongInfo &after)
{
    return after.sampleRate == before.sampleRate && after.channels == before.channels
           && (before.durationMs == 0 || after.durationMs > 0);
}

// The saved song shows each text the user set.
bool showsEdits(const SongInfo &after, const TagEdits &e)
{
    const std::pair<const std::optional<QString> *, const QString *> fields[] = {
        {&e.title, &after.title}, {&e.artist, &after.artist}, {&e.album, &after.album},
        {&e.year, &after.year},   {&e.track, &after.track},   {&e.comment, &after.comment}};
    for (const auto &[edit, shown] : fields)
        if (*edit && !(*edit)->trimmed().isEmpty() && (*edit)->trimmed() != shown->trimmed())
            return false;
    return true;
}

} // namespace

SongInfo TagLibrary::readInfo(const QString &path)
{
    return readInfoAs(path, kindOf(path));
}

SongInfo TagLibrary::readInfoAs(const QString &path, const QString &kind)
{
    TagText::installHandlers();
    SongInfo info;
    // A folder or a pipe named like a song would block or fail the readers. The headers are
    // read as other readers read them.
    ReadStream stream(QFile::encodeName(path), ReadStream::ReadingRepairs);
    if (!stream.isOpen())
        return info;
    const long long start = kind == QLatin1String("aac") ? AdtsSong::firstWholeFrame(&stream) : -1;
    if (start >= 0)
        AdtsSong::read(&stream, start, &info);
    else if (const std::unique_ptr<TagLib::File> file = SongFile::openForReading(&stream, kind))
        SongFile::read(file.get(), &info);
    // Tags without a stream that plays are what is left of a damaged file, not a song; a damaged
    // header can also give negative figures.
    if (info.sampleRate <= 0)
        return SongInfo();
    for (int *figure : {&info.bitRate, &info.durationMs, &info.channels})
        *figure = qMax(*figure, 0);
    return info;
}

namespace {

bool copyInto(const QByteArray &source, SafeFile &out)
{
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            out.fail(errno);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!(ok = out.write(chunk.constData(), n)))
            break;
    }
    ::close(in);
    return ok;
}

// TagLib does not check its writes; room reserved beyond the copy's end lets a grown tag be
// written in full, and a disk too full for that refuses the save before TagLib starts.
bool reserveRoom(SafeFile &out, off_t size)
{
    constexpr off_t TagRoom = 1 << 20;
    if (::fallocate(out.fd(), FALLOC_FL_KEEP_SIZE, 0, size + TagRoom) == 0 || (errno != ENOSPC && errno != EDQUOT))
        return true; // a file system without reservations is written as before
    out.fail(errno);
    return false;
}

// Why a song that reads as a song cannot be replaced, before anything is written.
TagSaveError refusal(const QByteArray &name)
{
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return TagSaveError::NotASong;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return TagSaveError::ReadOnlyFile; // even for root, whom access() lets write
    if (::access(name.constData(), W_OK) != 0)
        return errno == EROFS ? TagSaveError(TagSaveError::ReadOnlyDisk, EROFS) : TagSaveError(TagSaveError::ReadOnlyFile);
    return TagSaveError::None;
}

// The copy gets the header repairs the song was read with, so TagLib saves what was shown.
bool repairCopy(SafeFile &out, const QList<HeaderRepair::Patch> &repairs)
{
    if (HeaderRepair::apply(out.fd(), repairs))
        return true;
    out.fail(errno);
    return false;
}

// The temporary file is open for writing only; the block is read through a descriptor of its own.
bool updateLyrics3(SafeFile &out, const TagEdits &edits)
{
    const int fd = ::open(QFile::encodeName(out.temporaryPath()).constData(), O_RDWR | O_CLOEXEC);
    const bool ok = fd >= 0 && Lyrics3Block::update(fd, edits);
    if (!ok)
        out.fail(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

bool TagLibrary::writeTags(const QString &path, const TagEdits &edits, TagSaveError *error)
{
    TagSaveError ignored;
    TagSaveError &result = error ? *error : ignored;
    TagText::installHandlers();
    const SongInfo before = readInfo(path);
    if (before.sampleRate <= 0)
        return result = TagSaveError::NotASong, false; // nothing there that is known to be a song
    const QByteArray name = QFile::encodeName(path);
    if ((result = refusal(name)).cause() != TagSaveError::None)
        return false;
    struct stat st;
    const bool linked = ::stat(name.constData(), &st) == 0 && st.st_nlink > 1;
    const QString kind = kindOf(path);
    // What every tag holds, to check the saved copy against; a tag not understood cannot be.
    const TagSnapshot tags = TagSnapshot::of(path, kind);
    if (!tags.unreadable().isEmpty())
        return result = TagSaveError(TagSaveError::Unreadable, tags.unreadable()), false;
    ReadStream probe(name);
    const bool adts = adtsStart(&probe, kind) >= 0;

    SafeFile out(path);
    bool written = false;
    if (out.open()) {
        if (adts) {
            written = AdtsSong::write(path, out, edits, tags.shown(edits), tags.shownGenre());
        } else if (copyInto(name, out) && reserveRoom(out, st.st_size) && repairCopy(out, probe.repairs())) {
            TagLib::FileStream stream(QFile::encodeName(out.temporaryPath()).constData(), false);
            const std::unique_ptr<TagLib::File> file = stream.isOpen() ? SongFile::open(&stream, kind) : nullptr;
            written = file && !file->readOnly() && SongFile::save(file.get(), edits, tags);
        }
        written = written && updateLyrics3(out, edits);
    }
    // The saved song must still be the same song: same stream, still readable, showing what the
    // user set, and every tag still holding, unchanged and in order, each frame, field, value and
    // picture that the user did not edit.
    QStringList lost;
    const SongInfo after = written ? readInfoAs(out.temporaryPath(), kind) : SongInfo();
    const bool checked = written && sameSong(before, after) && showsEdits(after, edits)
                         && (lost = tags.lostIn(TagSnapshot::of(out.temporaryPath(), kind), edits)).isEmpty();
    if (!lost.isEmpty())
        return result = TagSaveError(TagSaveError::WouldLose, lost), false;
    // Several names share the file: replacing it would leave the others with the old one.
    if (checked && (linked ? out.commitInPlace() : out.commit()))
        return result = TagSaveError::None, true;
    result = out.error() ? TagSaveError::fromErrno(out.error()) : TagSaveError(TagSaveError::Other);
    return false;
}
