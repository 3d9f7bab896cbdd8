#pragma once
#include <QString>
#include <cstdint>

class AudioEngine;
class PreviewPanel;
class SongListModel;

// The preview player of the local song list: play, pause, stop, seek, the position display
// and continuous play. It knows the list's rows and the panel; the window forwards events.
class PreviewPlayer
{
public:
    PreviewPlayer(SongListModel &list, PreviewPanel &panel, AudioEngine &engine);

    // Play (menu item, double-click): selectedRow is 0-based, -1 when none is selected.
    void Play(int selectedRow);
    // The toolbar's buttons by key ("Play", "pause", "stop"); other keys do nothing.
    void ButtonClick(const QString &key, int selectedRow);
    void Pause();
    void Stop();
    // Timer (500 ms): the slider and the time while a song plays.
    void PositionTick();
    // Timer1 (300 ms): the playing icon and continuous play.
    void IconTick();
    // The slider's Click: to the whole second at its value.
    void Seek();

    uint32_t PreviewChannel() const { return m_channel; }
    bool PreviewPaused() const { return m_paused; }
    bool PreviewStopped() const { return m_stopped; }
    double PreviewLengthMs() const { return m_lengthMs; }
    // The song last opened, and its row, 1-based (0 before the first play).
    QString PreviewPath() const { return m_path; }
    int PreviewIndex() const { return m_index; }

private:
    void PlayFile(const QString &path);
    bool open(const QString &path);
    double GetPlayLengthMs();
    double GetPlayPositionMs();
    void showRow(int index);
    void playNextRow();
    bool isPlaying();

    SongListModel &m_list;
    PreviewPanel &m_panel;
    AudioEngine &m_engine;
    uint32_t m_channel = 0;
    bool m_paused = false;
    bool m_stopped = false;
    double m_lengthMs = 0;
    // A play in progress: the message box of a song that does not open lets the timers tick.
    bool m_busy = false;
    int m_failedInARow = 0;
    QString m_path;
    int m_index = 0;
};
