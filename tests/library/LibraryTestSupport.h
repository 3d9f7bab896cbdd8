/*
 * Shared fixture for local-list tests. LibraryTest makes a fresh settings file in a temporary
 * folder, resets shared state, and wires a LocalSongLibrary to a model, a selection and a
 * RecordingHost. The host's ScriptedDialogs answers each dialog from queues the test fills
 * beforehand and records what was asked. Tests run commands on library, then read the model and
 * the host's records. factsFromName builds each filled row's facts from its file name;
 * halfOfAKilledSave forks a child that dies mid-write.
 */
#pragma once
#include "core/DialogProvider.h"
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "library/LibraryHost.h"
#include "library/local/LocalSongLibrary.h"
#include "device/ChosenPlayer.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// What a tag save of song killed midway (kill -9, a power cut) leaves beside it: the temporary
// file with half the song's bytes, made by the program's own write path. Its name, or empty.
inline QString halfOfAKilledSave(const QString &song)
{
    // Names in the folder beforehand, so the new file can be told apart afterwards.
    const QStringList before = QDir(QFileInfo(song).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    const pid_t child = fork();
    // The child writes half the song through SafeFile, then dies by SIGKILL so no close or cleanup
    // runs; any failed step exits normally instead.
    if (child == 0) {
        QFile in(song);
        SafeFile out(song);
        // At least one byte is written: a 1-byte song gives 1/2 = 0, raised to 1; a 1000-byte song
        // gives 500.
        if (in.open(QIODevice::ReadOnly) && out.open() && out.write(in.read(qMax<qint64>(in.size() / 2, 1))))
            ::raise(SIGKILL);
        // _exit skips the exit handlers and buffered output the forked child inherited.
        _exit(1);
    }
    int status = 0;
    // Empty unless the child was really killed by a signal; a normal exit means a step failed.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        return QString();
    QStringList after = QDir(QFileInfo(song).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : before)
        after.removeOne(name);
    // Exactly one new name is the half file; none or several give empty.
    return after.size() == 1 ? after.first() : QString();
}

// Scripted answers to the dialogs, and a record of what was asked.
struct ScriptedDialogs : DialogProvider
{
    std::deque<QString> folders, openNames, saveNames;
    std::deque<QStringList> fileLists;
    std::deque<bool> confirms;
    struct Asked { QString kind, title, folder; QStringList filters; };
    QVector<Asked> asked;
    QStringList messages; // "title|text"
    QStringList confirmTexts; // "question|file"

    // An empty queue answers with a default value: an empty string or list, read by callers as
    // cancelled, or false for a confirm.
    template <typename T> static T next(std::deque<T> &q)
    {
        if (q.empty())
            return T();
        T v = q.front();
        q.pop_front();
        return v;
    }
    // Each dialog records its kind, title and start folder before answering, so tests can check
    // what would have been shown.
    QString existingDirectory(QWidget *, const QString &title, const QString &start) override
    {
        asked.append({QStringLiteral("folder"), title, start, {}});
        return next(folders);
    }
    QStringList openFileNames(QWidget *, const QString &title, const QString &folder, const QStringList &filters) override
    {
        asked.append({QStringLiteral("files"), title, folder, filters});
        return next(fileLists);
    }
    QString openFileName(QWidget *, const QString &title, const QString &folder, const QStringList &filters) override
    {
        asked.append({QStringLiteral("open"), title, folder, filters});
        return next(openNames);
    }
    QString saveFileName(QWidget *, const QString &title, const QString &folder, const QStringList &filters) override
    {
        asked.append({QStringLiteral("save"), title, folder, filters});
        return next(saveNames);
    }
    // Never answers with a colour.
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        // Kept as "title|text" so one comparison checks both.
        messages << title + QLatin1Char('|') + text;
    }
    bool confirmDelete(QWidget *, const QString &question, const QString &fileText) override
    {
        confirmTexts << question + QLatin1Char('|') + fileText;
        return next(confirms);
    }
};

// The main window's part, recorded.
struct RecordingHost : LibraryHost
{
    ScriptedDialogs scripted;
    QStringList splashes;
    // Incremented per show and set to 0 on close, so 0 after a command means the splash ended
    // closed.
    int splashOpen = 0;
    int eventRuns = 0;
    QString countText;
    // Called at every event run, so a test can stop or change things mid-walk.
    std::function<void()> onEvents;

    QWidget *dialogParent() override { return nullptr; }
    DialogProvider &dialogs() override { return scripted; }
    // The folder choice goes through the scripted dialogs, so addFolder's queued answer is what
    // the command gets.
    QString browseForFolder(const QString &start, const QString &title) override
    {
        return scripted.existingDirectory(nullptr, title, start);
    }
    bool confirmDelete(const QString &question, const QString &fileText) override
    {
        return scripted.confirmDelete(nullptr, question, fileText);
    }
    void showSplash(const QString &text) override { splashes << text; ++splashOpen; }
    void closeSplash() override { splashOpen = 0; }
    void letEventsRun() override
    {
        ++eventRuns;
        if (onEvents)
            onEvents();
    }
    void setCountText(const QString &text) override { countText = text; }
};

// Facts made from the file itself, so tests can tell which file a row was filled from.
inline SongInfo factsFromName(const QString &path)
{
    SongInfo f;
    const QString base = QFileInfo(path).completeBaseName();
    // Title T-<base name>, artist A-<base name>: A.MP3 fills as T-A.
    f.title = QStringLiteral("T-") + base;
    f.artist = QStringLiteral("A-") + base;
    f.album = QStringLiteral("Al");
    f.year = QStringLiteral("2001");
    f.bitRate = 128;
    f.sampleRate = 44100;
    f.durationMs = 61500;
    return f;
}

// A temporary folder, a settings file in it, and a local list with its commands.
class LibraryTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    SongListModel model{ListColumns::localColumns()};
    QItemSelectionModel selection{&model};
    RecordingHost host;
    std::unique_ptr<LocalSongLibrary> library;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Settings go to a fresh file per test, so no test sees another's flags.
        Settings::setFilePath(tmp.filePath(QStringLiteral("QuavermoorSet.ini")));
        SharedState::reset();
        ChosenPlayer::reset();
        // Built last, after the model, selection and host it is given.
        library = std::make_unique<LocalSongLibrary>(model, selection, host, factsFromName);
    }
    // Clears the settings path so nothing writes into the removed temporary folder.
    void TearDown() override { Settings::setFilePath(QString()); }

    QString path(const QString &rel) const { return tmp.filePath(rel); }
    QString makeFile(const QString &rel, qint64 size = 100) const
    {
        const QString p = tmp.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the length; the content is zero bytes.
        f.resize(size);
        return p;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < model.count(); ++i)
            out << model.cell(i, c);
        return out;
    }
    // Paths of the rows, relative to the temporary folder.
    QStringList relPaths() const
    {
        QStringList out;
        for (const QString &p : column(ListColumns::LDirTemp))
            out << QDir(tmp.path()).relativeFilePath(p);
        return out;
    }
    void setFlag(const char *section, const char *key, bool on)
    {
        Settings::write(QLatin1String(section), QLatin1String(key), on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Turns all eight kind flags off, then the named ones on; an empty list leaves every kind off.
    void onlyKinds(std::initializer_list<const char *> keys)
    {
        for (const char *k : {"TypeMp3", "TypeWma", "TypeWav", "TypeApe", "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"})
            setFlag("TypeSelect", k, false);
        for (const char *k : keys)
            setFlag("TypeSelect", k, true);
    }
    // Queues the dialog's answer and runs the add-folder command; an empty folder acts as a
    // cancelled dialog.
    void addFolder(const QString &folder)
    {
        host.scripted.folders.push_back(folder);
        library->MNU_OPENJia();
    }
};
