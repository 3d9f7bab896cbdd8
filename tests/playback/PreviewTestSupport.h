/*
 * Test doubles and file helpers shared by the preview tests. RecordedMessages takes the place of
 * the installed dialog provider: it captures every message and answers all other dialogs with an
 * empty value, nullopt or false. RecordingPanel stands in for the player's display and keeps
 * whatever it is given. The player also reads the panel's slider value back, so a test sets value
 * before a seek and reads it after a tick. Two helpers add a list row and write a silent WAV.
 */
#pragma once
#include "common/DialogGuard.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "common/TestPaths.h"
#include "common/WaitUntil.h"
#include "playback/PreviewPanel.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

// Records the messages; installed for its lifetime. onMessage runs inside the box, as the
// timers' ticks do while a real one is open.
class RecordedMessages : public DialogProvider
{
public:
    RecordedMessages() { DialogProvider::install(this); }
    // Puts unexpectedDialogs() back in place, so a dialog raised after the test no longer lands
    // here.
    ~RecordedMessages() override { DialogProvider::install(&unexpectedDialogs()); }
    // For example, CannotPlay is one entry.
    QStringList messages; // "title|text"
    QList<QMessageBox::Icon> icons;
    std::function<void()> onMessage;

    QString existingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    // The message is counted before onMessage runs, so a nested tick already sees it.
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages << title + QLatin1Char('|') + text;
        icons << icon;
        if (onMessage)
            onMessage();
    }
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return false; }
};

// What the player showed.
struct RecordingPanel : PreviewPanel
{
    int value = 0;
    // Matches Slider1's Max of 1000, so player arithmetic on value and max agrees with the real
    // slider.
    int max = 1000;
    QString time, song, rate;
    bool first = false;
    int frameShows = 0;

    int sliderValue() const override { return value; }
    int sliderMax() const override { return max; }
    void setSliderValue(int v) override { value = v; }
    double lengthSec = 0;
    void setSongLength(double seconds) override { lengthSec = seconds; }
    void setTimeText(const QString &text) override { time = text; }
    void setSongText(const QString &text) override { song = text; }
    void setRateText(const QString &text) override { rate = text; }
    bool firstFrameShown() const override { return first; }
    void showFrame(int frame) override
    {
        // Frame 0 sets first to true and any other frame sets it to false; frameShows counts every
        // call.
        first = frame == 0;
        ++frameShows;
    }
};

// A local list row as the folder scan fills it.
inline void addSong(SongListModel &list, const QString &path, const QString &title, const QString &artist)
{
    QVector<QString> cells(ListColumns::LocalCount);
    // The part after the last '/', for example "song.wav", is the text shown when the artist is
    // empty.
    cells[ListColumns::LDirAndFile] = path.section(QLatin1Char('/'), -1);
    cells[ListColumns::LMusicName] = title;
    cells[ListColumns::LArtist] = artist;
    cells[ListColumns::LKbps] = QStringLiteral("128Kbps");
    cells[ListColumns::LCaiyang] = QStringLiteral("44KHz");
    // The full path the player opens from, which PreviewPath later returns.
    cells[ListColumns::LDirTemp] = path;
    list.appendRows({cells});
}

// A silent mono WAV of the given length at 8000 Hz.
inline bool writeSilentWav(const QString &path, int seconds)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // 16-bit mono at 8000 Hz is 16000 bytes per second, so 200 s gives 3,200,000 bytes.
    const quint32 data = quint32(seconds) * 8000 * 2;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // 36 counts the 4-byte WAVE tag, the 24-byte fmt chunk and the 8-byte data header.
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: size 16, PCM format 1, one channel, 8000 Hz, 16000 bytes per second, 2-byte
    // blocks, 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    f.write(QByteArray(int(data), '\0'));
    return true;
}

