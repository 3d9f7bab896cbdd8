#include "library/FileCopy.h"
#include "library/RunAside.h"
#include "platform/DurableStep.h"
#include "platform/SafeFile.h"
#include "platform/WriteBehind.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

FileCopy::Result failure(int err, bool reading)
{
    FileCopy::Result r;
    r.error = err;
    r.message = FileCopy::errorText(err, reading);
    return r;
}

FileCopy::Result failure(int err, const QString &message)
{
    FileCopy::Result r;
    r.error = err;
    r.message = message;
    return r;
}

const FileCopy::Result Success{true, 0, QString()};

// The characters of name that FAT, exFAT and NTFS do not allow in a file name, as the user's
// text; empty when it has none.
QString refusedCharacters(const QString &name)
{
    QString shown;
    bool control = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            control = true;
        } else if (QStringLiteral(":?*\"<>|\\").contains(c)) {
            const QString quoted = QStringLiteral("“") + c + QStringLiteral("”");
            if (!shown.contains(quoted))
                shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + quoted;
        }
    }
    if (control)
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("控制字符");
    return shown;
}

// Making the file failed: a name the disk's file system refuses is said as such.
FileCopy::Result notMade(int err, const QByteArray &name)
{
    const QString refused = refusedCharacters(QFile::decodeName(name));
    if (!refused.isEmpty() && (err == ENOENT || err == EINVAL || err == EILSEQ))
        return failure(err, QStringLiteral("文件名含有播放器不允许的字符: ") + refused);
    return failure(err, false);
}

// A named pipe or a device named like a song would block the copy or never end.
FileCopy::Result notRegular(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return failure(EISDIR, true);
    return failure(EINVAL, QStringLiteral("源文件不是普通文件"));
}

// How long the writer waits for the disk between event runs.
constexpr std::chrono::milliseconds DiskWaitStep{20};

// One step of at most step bytes from in to out: the bytes, 0 at the end, -1 with errno set
// (reading telling which side failed).
qint64 copyStep(int in, int out, qint64 step, bool &kernelCopy, bool first, std::vector<char> &buffer, bool &reading)
{
    for (;;) {
        if (kernelCopy) {
            const qint64 n = ::copy_file_range(in, nullptr, out, nullptr, size_t(step), 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Across file systems (the usual case for a player) the kernel copy is refused.
            if (n < 0 && first
                && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM || errno == ETXTBSY)) {
                kernelCopy = false;
                continue;
            }
            // The kernel copy does not say which side failed; the removable disk is the likely one.
            reading = false;
            return n;
        }
        const qint64 n = ::read(in, buffer.data(), size_t(step));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reading = true;
            return -1;
        }
        for (qint64 put = 0; put < n;) {
            const ssize_t w = ::write(out, buffer.data() + put, size_t(n - put));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                reading = false;
                return -1;
            }
            put += w;
        }
        return n;
    }
}

// Fills fd from in; false with errno set, reading telling which side failed. With a follower
// the writing keeps within its allowance of the disk, and ends once the disk is close behind.
bool copyData(int in, int out, qint64 total, const FileCopy::Progress &progress, bool &reading,
              WriteBehind *behind, int followed)
{
    bool kernelCopy = true;
    qint64 done = 0;
    // A slow disk makes each write wait for it; smaller steps keep the window answering.
    qint64 step = FileCopy::ChunkBytes;
    // A followed copy writes aside from the window: a step only sets how finely the disk is
    // followed, and fewer steps cost less.
    const qint64 largest = behind ? FileCopy::ChunkBytes * 4 : FileCopy::ChunkBytes;
    // The bar moves by whole steps of a followed copy: a small song takes a few of them, and on
    // a slow disk none takes it much longer than a tenth of a second.
    const auto followedStep = [&] {
        const qint64 speed = behind->bytesPerSecond();
        const qint64 most = std::min(total / 4, speed > 0 ? speed / 10 : largest);
        return std::clamp(most, FileCopy::SmallestStep, largest);
    };
    if (behind)
        step = std::min(step, followedStep());
    std::vector<char> buffer(static_cast<size_t>(largest));
    QElapsedTimer stepTime;
    for (;;) {
        // A step may not begin while a commit keeps the disk (through fuse, its daemon) busy.
        while (behind && !behind->beginStep())
            behind->waitForDisk(DiskWaitStep);
        stepTime.start();
        const qint64 n = copyStep(in, out, step, kernelCopy, done == 0, buffer, reading);
        if (behind)
            behind->written(followed, std::max<qint64>(n, 0));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
        const qint64 ms = stepTime.elapsed();
        if (ms > 20)
            step = std::max(FileCopy::SmallestStep, step / 2);
        else if (ms < 5)
            step = std::min(largest, step * 2);
        if (!behind) {
            if (progress)
                progress(done, total);
            continue;
        }
        step = std::min(step, followedStep());
        while (behind->farAhead())
            behind->waitForDisk(DiskWaitStep);
    }
    // The song is done once (nearly) all of it is on the disk: the bar has (nearly) reached the
    // end before the next song is shown, and its commit has little left to wait for. Nearly is
    // a small lead, and no more than a tenth of a second of the disk's speed.
    const auto nearlyAll = [&] {
        const qint64 left = done - behind->onDisk(followed);
        return left <= 0 || (behind->closeBehind() && left <= behind->bytesPerSecond() / 10);
    };
    while (behind && !nearlyAll())
        behind->waitForDisk(DiskWaitStep);
    if (done == 0 && progress)
        progress(0, total);
    return true;
}

} // namespace

bool FileCopy::Result::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

QString FileCopy::errorText(int err, bool reading)
{
    QString text;
    if (err == ENOSPC || err == EDQUOT)
        text = QStringLiteral("磁盘空间不足");
    else if (reading && err == ENOENT)
        text = QStringLiteral("找不到源文件");
    else if (reading)
        text = QStringLiteral("无法读取源文件");
    else
        text = QStringLiteral("无法写入目标文件");
    return text + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')');
}

FileCopy::FileCopy(const QString &from, const QString &to) : m_from(from), m_to(to) {}

FileCopy::~FileCopy()
{
    unfollow();
    if (m_in >= 0)
        ::close(m_in);
}

void FileCopy::unfollow()
{
    if (m_behind && m_followed >= 0)
        m_behind->release(m_followed.exchange(-1));
}

bool FileCopy::settled(SafeFile &file)
{
    if (!m_behind || m_followed < 0)
        return true;
    const int err = m_behind->settle(m_followed);
    unfollow();
    if (err)
        file.fail(err);
    return err == 0;
}

FileCopy::Result FileCopy::write(const Progress &progress)
{
    if (!m_behind || !progress)
        return writeHere(progress);
    // Written on a thread of its own while the progress comes here: on a slow disk each step
    // that reaches the file system (looking up the target, making the file, writing) may wait a
    // good part of a second for its journal or, through fuse, for its daemon busy flushing, and
    // the window answers meanwhile. The bar counts what has reached the disk.
    const qint64 total = QFileInfo(m_from).size();
    const Result result = runAside([this] { return writeHere({}); }, [&] { progress(onDisk(), total); }, DiskWaitStep);
    if (result.ok)
        progress(onDisk(), total);
    return result;
}

qint64 FileCopy::onDisk() const
{
    const int followed = m_followed;
    return followed >= 0 && m_behind ? m_behind->onDisk(followed) : 0;
}

void FileCopy::prepare()
{
    m_preparedResult = prepareHere();
    m_prepared = true;
}

FileCopy::Result FileCopy::writeHere(const Progress &progress)
{
    if (!std::exchange(m_prepared, false))
        m_preparedResult = prepareHere();
    const Fd in(std::exchange(m_in, -1));
    if (!m_preparedResult.ok)
        return m_preparedResult; // nothing was made, nothing is followed
    if (m_sameFile) {
        if (progress)
            progress(m_size, m_size);
        return Success;
    }
    bool reading = false;
    std::unique_ptr<SafeFile> file = std::move(m_file);
    if (!copyData(in.get(), file->fd(), m_size, progress, reading, m_behind.get(), m_followed)) {
        const int err = errno;
        file->fail(err);
        return failure(err, reading);
    }
    m_file = std::move(file);
    return Success;
}

FileCopy::Result FileCopy::prepareHere()
{
    m_file.reset();
    unfollow();
    if (m_in >= 0)
        ::close(std::exchange(m_in, -1));
    m_sameFile = false;
    const QByteArray source = QFile::encodeName(m_from);
    const QByteArray target = QFile::encodeName(QFileInfo(m_to).absoluteFilePath());

    // Look before opening, then check what was opened: an open never waits for a writer.
    struct stat st {};
    if (::stat(source.constData(), &st) != 0)
        return failure(errno, true);
    if (!S_ISREG(st.st_mode))
        return notRegular(st);
    Fd in(::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        return failure(errno, true);
    if (::fstat(in.get(), &st) != 0)
        return failure(errno, true);
    if (!S_ISREG(st.st_mode))
        return notRegular(st);
    ::fcntl(in.get(), F_SETFL, 0);

    const int slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    // Checked here, aside from the window, as everything this copy does on the disk.
    Fd folder(::open(slash <= 0 ? "/" : target.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        const int err = errno;
        return diskGone() ? failure(ENODEV, PlayerRoot::GoneText) : failure(err, false);
    }
    if (m_diskRequired && !m_disk.stillHolds(folder.get()))
        return failure(ENODEV, PlayerRoot::GoneText);

    struct stat existing {};
    if (::fstatat(folder.get(), name.constData(), &existing, 0) == 0) {
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
            // Source and target are one file: copying would only risk it.
            m_sameFile = true;
            m_size = st.st_size;
            return Success;
        }
        if (S_ISDIR(existing.st_mode))
            return failure(EISDIR, false);
    }

    auto file = std::make_unique<SafeFile>(folder.get(), name);
    if (!file->open())
        return notMade(file->error(), name);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (m_behind)
        m_followed = m_behind->follow(file->fd());
    m_file = std::move(file);
    m_size = st.st_size;
    m_in = in.release();
    return Success;
}

bool FileCopy::diskGone() const
{
    return m_diskRequired && !m_disk.isMounted();
}

FileCopy::Result FileCopy::finish()
{
    if (!m_file)
        return Success;
    const std::unique_ptr<SafeFile> file = std::move(m_file);
    if (!file->flush() || !settled(*file) || !file->commit())
        return failure(file->error(), false);
    return diskGone() ? failure(ENODEV, PlayerRoot::GoneText) : Success;
}

QVector<FileCopy::Result> FileCopy::finishTogether(const QVector<FileCopy *> &copies)
{
    QVector<Result> results = commitTogether(copies);
    // Copies onto a disk unmounted meanwhile went to no player; asked once for each disk.
    QVector<const PlayerRoot *> asked;
    QVector<bool> gone;
    for (int i = 0; i < copies.size(); ++i) {
        const PlayerRoot &disk = copies[i]->m_disk;
        if (!results[i].ok || !copies[i]->m_diskRequired)
            continue;
        int at = 0;
        while (at < asked.size() && !(asked[at]->path() == disk.path() && asked[at]->device() == disk.device()))
            ++at;
        if (at == asked.size()) {
            asked << &disk;
            gone << !disk.isMounted();
        }
        if (gone[at])
            results[i] = failure(ENODEV, PlayerRoot::GoneText);
    }
    return results;
}

QVector<FileCopy::Result> FileCopy::commitTogether(const QVector<FileCopy *> &copies)
{
    QVector<Result> results(copies.size(), Success);
    int anyFile = -1;
    for (FileCopy *c : copies)
        if (c->m_file && anyFile < 0)
            anyFile = ::fcntl(c->m_file->fd(), F_DUPFD_CLOEXEC, 0);
    if (anyFile < 0) {
        for (int i = 0; i < copies.size(); ++i)
            if (copies[i]->m_file)
                results[i] = copies[i]->finish();
        return results;
    }
    const Fd disk(anyFile);
    WriteBehind *behind = nullptr;
    for (FileCopy *c : copies)
        if (c->m_file && c->m_behind && !behind)
            behind = c->m_behind.get();
    const WriteBehind::HoldBack heldBack(behind);
    const bool eachFile = DurableStep::of(disk.get()) == DurableStep::SyncEachFile;
    // Reports a write-back error of any file on the disk since the first one was made.
    const int synced = eachFile || ::syncfs(disk.get()) == 0 ? 0 : errno;
    std::vector<std::unique_ptr<SafeFile>> renamed(size_t(copies.size()));
    for (int i = 0; i < copies.size(); ++i) {
        std::unique_ptr<SafeFile> file = std::move(copies[i]->m_file);
        if (!file)
            continue;
        if (synced != 0)
            file->fail(synced);
        // Where a syncfs stops short of the device, each file is flushed itself.
        if ((eachFile && !file->flush()) || !copies[i]->settled(*file) || !file->commitFlushedElsewhere())
            results[i] = failure(file->error(), false);
        else
            renamed[size_t(i)] = std::move(file);
    }
    if (!eachFile) {
        if (std::any_of(renamed.begin(), renamed.end(), [](const auto &f) { return bool(f); })
            && ::syncfs(disk.get()) != 0) {
            const int err = errno;
            for (Result &r : results)
                if (r.ok)
                    r = failure(err, false);
        }
        return results;
    }
    // Each folder's renames made durable once.
    for (size_t i = 0; i < renamed.size(); ++i) {
        if (!renamed[i])
            continue;
        const bool ok = renamed[i]->syncFolder();
        for (size_t j = i; j < renamed.size(); ++j) {
            if (!renamed[j] || (j != i && !renamed[j]->sameFolder(*renamed[i])))
                continue;
            if (!ok)
                results[int(j)] = failure(renamed[i]->error(), false);
            if (j != i)
                renamed[j].reset();
        }
        renamed[i].reset();
    }
    return results;
}

FileCopy::Result FileCopy::copy(const QString &from, const QString &to, const Progress &progress)
{
    FileCopy c(from, to);
    const Result written = c.write(progress);
    return written.ok ? c.finish() : written;
}
