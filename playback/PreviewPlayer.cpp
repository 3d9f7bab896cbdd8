/*
 * Plays rows of the local song list through a single engine channel and keeps the panel in step.
 * Play and playNextRow choose a row and its path, and PlayFile either resumes the paused channel
 * or frees the old one and opens a new stream. The length and the row's text then go to the panel.
 * Timers call PositionTick, which moves the slider and time text while a song plays, and IconTick,
 * which animates the icon and, when nothing plays, advances under continuous play. m_index is
 * 1-based, and m_busy keeps IconTick out while a play is in progress.
 */
#include "playback/PreviewPlayer.h"
#include "core/DialogProvider.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "playback/AudioEngine.h"
#include "playback/PreviewPanel.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

using namespace ListColumns;

namespace {
// The message and title shown by open() when a file yields no stream.
const char *const CannotPlayText = "无法播放此类音乐文件!";
const char *const CannotPlayTitle = "无法播放";
} // namespace

PreviewPlayer::PreviewPlayer(SongListModel &list, PreviewPanel &panel, AudioEngine &engine)
    : m_list(list), m_panel(panel), m_engine(engine)
{
}

void PreviewPlayer::Play(int selectedRow)
{
    if (m_list.count() == 0)
        return;
    // Only a paused flag together with an existing channel counts as a resume; a paused flag alone
    // opens the selected row afresh.
    const bool resume = m_paused && m_channel != 0;
    // Without a selected row there is nothing to open; a paused song still goes on.
    if (!resume && (selectedRow < 0 || selectedRow >= m_list.count()))
        return;
    // m_busy stays true until Play returns, even through a failure's message box, and then goes
    // back to its earlier value.
    QScopedValueRollback busy(m_busy, true);
    if (!resume)
        m_path = m_list.cell(selectedRow, LDirTemp);
    // A manual play resets the failure count, so continuous play gets a fresh round of tries.
    m_failedInARow = 0;
    PlayFile(m_path);
    m_lengthMs = GetPlayLengthMs();
    if (!resume) {
        // Rows are stored 1-based: selected row 0 becomes index 1.
        showRow(selectedRow + 1);
        m_index = selectedRow + 1;
        m_paused = false; // a pause pressed while no stream existed resumes nothing
    } else {
        showRow(m_index);
        m_paused = false;
    }
}

void PreviewPlayer::ButtonClick(const QString &key, int selectedRow)
{
    if (key == QLatin1String("Play")) {
        Play(selectedRow);
        // Only the toolbar's Play clears m_stopped. The menu item and double-click call Play
        // directly and leave it as it was.
        m_stopped = false;
    } else if (key == QLatin1String("pause")) {
        Pause();
    } else if (key == QLatin1String("stop")) {
        Stop();
    }
}

void PreviewPlayer::PlayFile(const QString &path)
{
    // A paused channel continues from where it was, and nothing is freed or reopened.
    if (m_channel != 0 && m_paused) {
        m_engine.BASS_ChannelPlay(m_channel, false);
        return;
    }
    if (m_channel != 0) {
        // The old stream is freed before a new one is opened, and the thumb returns to the start.
        m_engine.BASS_StreamFree(m_channel);
        m_panel.setSliderValue(0);
    }
    open(path);
    m_engine.BASS_ChannelPlay(m_channel, false);
}

bool PreviewPlayer::open(const QString &path)
{
    // One opener serves every kind; the extension is not looked at.
    m_channel = m_engine.BASS_StreamCreateFile(false, path, 0, 0, 0);
    if (m_channel != 0)
        return true;
    // Counted so that IconTick stops advancing after as many failures in a row as the list has
    // rows.
    ++m_failedInARow;
    DialogProvider::current().message(nullptr, QMessageBox::Information, QString::fromUtf8(CannotPlayTitle),
                                      QString::fromUtf8(CannotPlayText));
    return false;
}

void PreviewPlayer::Pause()
{
    m_engine.BASS_ChannelPause(m_channel);
    // The flag is set whatever the channel holds; Play only resumes when a channel exists.
    m_paused = true;
}

void PreviewPlayer::Stop()
{
    // The channel is rewound to 0 as well as stopped. m_stopped then keeps IconTick from starting
    // the next row.
    m_engine.BASS_ChannelStop(m_channel);
    m_engine.BASS_ChannelSetPosition(m_channel, 0);
    m_panel.setSliderValue(0);
    m_panel.setTimeText(QStringLiteral("00:00/") + FormatTime(m_lengthMs));
    m_stopped = true;
}

double PreviewPlayer::GetPlayLengthMs()
{
    const int64_t bytes = m_engine.BASS_ChannelGetLength(m_channel);
    const double seconds = m_engine.BASS_ChannelBytes2Seconds(m_channel, bytes);
    // Also gives the slider the length in seconds for its value tip. This runs on each
    // PositionTick, Seek and play.
    m_panel.setSongLength(seconds);
    return seconds * 1000;
}

double PreviewPlayer::GetPlayPositionMs()
{
    const int64_t bytes = m_engine.BASS_ChannelGetPosition(m_channel);
    return m_engine.BASS_ChannelBytes2Seconds(m_channel, bytes) * 1000;
}

bool PreviewPlayer::isPlaying()
{
    return m_engine.BASS_ChannelIsActive(m_channel) == AudioEngine::BASS_ACTIVE_PLAYING;
}

void PreviewPlayer::PositionTick()
{
    if (!isPlaying())
        return;
    // Example: max 1000, position 30000 ms, length 120000 ms gives a thumb value of 250.
    const int max = m_panel.sliderMax();
    const double length = GetPlayLengthMs();
    const double position = GetPlayPositionMs();
    // A length guessed from the bit rate is counted on the decoder's thread; the count is
    // shown once known. The last frames' exact count differs by less and is not shown.
    if (length > 0 && std::abs(length - m_lengthMs) >= 1000)
        m_lengthMs = length;
    // An unknown length moves no thumb; the slider takes no value past its end.
    if (length > 0)
        m_panel.setSliderValue(std::clamp(int(std::nearbyint(max * position / length)), 0, max));
    m_panel.setTimeText(FormatTime(GetPlayPositionMs()) + QLatin1Char('/') + FormatTime(m_lengthMs));
}

void PreviewPlayer::IconTick()
{
    // While a play is in progress, a timer tick during its message box must not start another
    // song.
    if (m_busy)
        return;
    if (isPlaying()) {
        // While playing, the two frames alternate on each tick.
        m_panel.showFrame(m_panel.firstFrameShown() ? 1 : 0);
        return;
    }
    m_panel.showFrame(1);
    const SharedState &state = SharedState::instance();
    // After a whole round of songs that do not open, it stops asking.
    if (state.ContinuousPlay && !m_stopped && !m_paused && m_index != 0 && m_list.count() > 0
        && m_failedInARow < m_list.count())
        playNextRow();
}

void PreviewPlayer::playNextRow()
{
    QScopedValueRollback busy(m_busy, true);
    const int n = m_list.count();
    // Wraps from the last row to the first. With 3 rows, index 3 goes to 1, and index 1 goes to 2.
    m_index = m_index >= n ? 1 : m_index + 1;
    m_path = m_list.cell(m_index - 1, LDirTemp);
    PlayFile(m_path);
    // Only a stream that opened clears the failure run; open() counts the failures.
    if (m_channel != 0)
        m_failedInARow = 0;
    m_lengthMs = GetPlayLengthMs();
    showRow(m_index);
}

void PreviewPlayer::showRow(int index)
{
    if (index < 1 || index > m_list.count())
        return; // the row is gone
    const int row = index - 1;
    const QString title = m_list.cell(row, LMusicName);
    const QString artist = m_list.cell(row, LArtist);
    // Shows "artist - title" only when both cells are filled, and otherwise the file cell.
    m_panel.setSongText(title.isEmpty() || artist.isEmpty() ? m_list.cell(row, LDirAndFile)
                                                            : artist + QStringLiteral(" - ") + title);
    m_panel.setRateText(m_list.cell(row, LKbps) + QStringLiteral("    ") + m_list.cell(row, LCaiyang));
}

void PreviewPlayer::Seek()
{
    const double length = GetPlayLengthMs();
    const int value = m_panel.sliderValue();
    const int max = m_panel.sliderMax();
    // A max of 0 or less would divide by zero below, so nothing seeks.
    if (max <= 0)
        return;
    // Example: value 250, length 120000 ms, max 1000 gives 30000 ms, so 30 s. 30999 ms would also
    // give 30 s, because the seconds are truncated.
    const auto ms = static_cast<long long>(std::floor(value * length / max));
    const long long seconds = ms / 1000;
    m_engine.BASS_ChannelSetPosition(m_channel, m_engine.BASS_ChannelSeconds2Bytes(m_channel, double(seconds)));
}
