#pragma once
#include "SongInfo.h"
#include "TagEdits.h"
#include "TagSaveError.h"
#include <QString>
#include <memory>

// The tag library: one song is current at a time; every reader and writer acts on it.
// Readers of a file that cannot be opened give empty texts and zero figures.
class TagLibrary
{
public:
    static TagLibrary &instance();

    void DllEnterPoint(int start); // 1 start, 0 stop
    bool isStarted() const;

    // Reads the song's tags and figures once; the readers give what was read, and the values
    // recorded by the writers since are forgotten.
    void OpenMusicFile(const QString &path);

    QString GetMusic_Title() const;
    QString GetMusic_Artist() const;
    QString GetMusic_Album() const;
    QString GetMusic_Year() const;
    QString GetMusic_Track() const;
    QString GetMusic_Comment() const;
    int GetMusic_BitRate() const;     // kbit/s
    int GetMusic_SampleRate() const;  // Hz
    int GetMusic_Duration() const;    // ms
    int GetMusic_Channels() const;

    void SetMusic_Title(const QString &text);
    void SetMusic_Artist(const QString &text);
    void SetMusic_Album(const QString &text);
    void SetMusic_Track(const QString &text);
    void SetMusic_Year(const QString &text);
    void SetMusic_Comment(const QString &text);

    // Writes the values recorded since the last open into the file; false when it could not be
    // written, and then the file is as it was. Into the song last opened, a value equal to what
    // was read is left as the file holds it. reach, when given, is the path the file is written
    // through (the same song reached through a checked folder handle).
    bool SaveMusicFile(const QString &path, const QString &reach = QString());
    // Why the last SaveMusicFile failed.
    TagSaveError lastSaveError() const;

    // State-free and safe from any thread: what OpenMusicFile reads, and what SaveMusicFile
    // writes (only the fields set in edits).
    static SongInfo readInfo(const QString &path);
    // The same for a file whose name does not tell its kind ("mp3", "flac", …).
    static SongInfo readInfoAs(const QString &path, const QString &kind);
    static bool writeTags(const QString &path, const TagEdits &edits, TagSaveError *error = nullptr);

    ~TagLibrary();

private:
    TagLibrary();
    struct Private;
    std::unique_ptr<Private> d;
};
