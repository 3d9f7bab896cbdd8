#pragma once
#include "LibraryTestSupport.h"
#include "common/TestPaths.h"
#include "library/player/PlayerListHost.h"
#include "library/player/PlayerSongList.h"
#include "device/ChosenPlayer.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// The main window's part for the player list, with every call recorded in order.
struct PlayerRecordingHost : PlayerListHost
{
    ScriptedDialogs scripted;
    QStringList calls;   // "splash:…", "hide", "close", "events", "lock:1", "disk", "match", "count:…"
    QString countText;

    QWidget *dialogParent() override { return nullptr; }
    DialogProvider &dialogs() override { return scripted; }
    QString browseForFolder(const QString &start, const QString &title) override
    {
        calls << QStringLiteral("browse");
        return scripted.existingDirectory(nullptr, title, start);
    }
    bool confirmDelete(const QString &question, const QString &fileText) override
    {
        return scripted.confirmDelete(nullptr, question, fileText);
    }
    void showSplash(const QString &text) override { calls << QStringLiteral("splash:") + text; }
    void closeSplash() override { calls << QStringLiteral("close"); }
    void hideSplash() override { calls << QStringLiteral("hide"); }
    void letEventsRun() override { calls << QStringLiteral("events"); }
    void setCountText(const QString &text) override
    {
        countText = text;
        calls << QStringLiteral("count:") + text;
    }
    void lockControls(bool locked) override { calls << (locked ? QStringLiteral("lock:1") : QStringLiteral("lock:0")); }
    void showDiskInfo() override { calls << QStringLiteral("disk"); }
    void matchOrderToCapacity() override { calls << QStringLiteral("match"); }

    // The calls without the event runs of the walks.
    QStringList steps() const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c != QLatin1String("events"))
                out << c;
        return out;
    }
};

// A temporary "player" disk beside the local list's fixture, and the player list on it.
class PlayerSongTest : public LibraryTest
{
protected:
    QString root; // the player's root, with its closing "/"
    SongListModel playerModel{ListColumns::playerColumns()};
    QItemSelectionModel playerSelection{&playerModel};
    PlayerRecordingHost player;

    void SetUp() override
    {
        LibraryTest::SetUp();
        root = path(QStringLiteral("PLAYER")) + QLatin1Char('/');
        QDir().mkpath(root);
        ChosenPlayer::instance().take(root);
        onlyKinds({"TypeMp3", "TypeWma", "TypeWav", "TypeApe", "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"});
    }

    // A copy of a real fixture song on the player.
    QString putSong(const char *fixture, const QString &rel) const
    {
        const QString p = root + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(QFile::copy(fixturePath(QLatin1String(fixture)), p));
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        return p;
    }
    // A file of the given length on the player (sparse for large sizes).
    QString putFile(const QString &rel, qint64 size = 10) const
    {
        return makeFile(QStringLiteral("PLAYER/") + rel, size);
    }
    QStringList playerColumn(int c) const
    {
        QStringList out;
        for (int i = 0; i < playerModel.count(); ++i)
            out << playerModel.cell(i, c);
        return out;
    }
    QStringList names() const { return playerColumn(ListColumns::LDirAndFile); }
    QVector<int> icons() const
    {
        QVector<int> out;
        for (int i = 0; i < playerModel.count(); ++i)
            out << playerModel.icon(i);
        return out;
    }
    void selectRow(int row)
    {
        playerSelection.setCurrentIndex(playerModel.index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// Makes a file impossible to delete for this process while it lives: the immutable flag when
// the process may set it, else a folder without write permission.
class Undeletable
{
public:
    explicit Undeletable(const QString &path) : m_path(path)
    {
        const QByteArray p = QFile::encodeName(path);
        const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        if (!m_immutable && ::geteuid() != 0) {
            m_folder = QFileInfo(path).absolutePath();
            m_readOnlyFolder = ::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0;
        }
    }
    ~Undeletable()
    {
        if (m_immutable) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (m_readOnlyFolder)
            ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    bool active() const { return m_immutable || m_readOnlyFolder; }
    // Whether the other files of the folder can still be deleted.
    bool othersDeletable() const { return m_immutable; }

private:
    QString m_path, m_folder;
    bool m_immutable = false;
    bool m_readOnlyFolder = false;
};
