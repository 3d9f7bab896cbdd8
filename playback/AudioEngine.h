#pragma once
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class AudioStream;

// The program's audio engine: FFmpeg decodes every kind of song, SDL2 plays on the default
// output device. Start-up checks that the device opens and shut-down frees the engine; the
// device itself is open only while a stream plays or is paused, so an idle program leaves the
// sound server alone. The preview player plays its streams through it. Byte counts are those of the output form: 44100 Hz, two channels,
// 16-bit, so four bytes a frame. Every call returns at once; decoding runs on a thread of
// each stream and the device's callback only copies samples.
class AudioEngine
{
public:
    // BASS_ChannelIsActive answers.
    enum { BASS_ACTIVE_STOPPED = 0, BASS_ACTIVE_PLAYING = 1, BASS_ACTIVE_PAUSED = 3 };

    static AudioEngine &instance();

    // Opens the output device (-1 = the default one) at the given rate and closes it again;
    // false when SDL cannot open an audio device.
    bool BASS_Init(int device, int frequency);
    // Frees every stream and closes the device.
    void BASS_Free();
    bool isStarted() const { return m_started; }

    // A stream of the song file; 0 when the engine is not started or no decoder opens the
    // file. Songs are read from disk only (memory false); offset and length are not used.
    uint32_t BASS_StreamCreateFile(bool memory, const QString &file, uint64_t offset, uint64_t length,
                                   uint32_t flags);
    bool BASS_StreamFree(uint32_t handle);
    bool BASS_ChannelPlay(uint32_t handle, bool restart);
    bool BASS_ChannelPause(uint32_t handle);
    bool BASS_ChannelStop(uint32_t handle);
    int BASS_ChannelIsActive(uint32_t handle);
    // 0 for a handle that is no stream.
    int64_t BASS_ChannelGetLength(uint32_t handle);
    int64_t BASS_ChannelGetPosition(uint32_t handle);
    // Exact to the frame; a position past the end goes to the end.
    bool BASS_ChannelSetPosition(uint32_t handle, int64_t bytes);
    double BASS_ChannelBytes2Seconds(uint32_t handle, int64_t bytes);
    int64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds);

    // Frees the streams whose file lies inside folder (a drive about to be released), so no
    // decoder thread reads a descriptor taken away from under it.
    void freeStreamsInside(const QString &folder);

    // The frames the device asks for at each callback.
    static constexpr int PeriodFrames = 512;

    // The open device (0 while nothing plays or is paused) and what it plays at.
    uint32_t device() const { return m_device; }
    int frequency() const { return m_frequency; }
    int channels() const { return m_channels; }
    int periodFrames() const { return m_periodFrames; }
    // SDL's reason for the last failure to start.
    QString lastError() const { return m_lastError; }

private:
    AudioEngine() = default;
    // The device's callback must not outlive the stream table.
    ~AudioEngine() { BASS_Free(); }
    std::shared_ptr<AudioStream> stream(uint32_t handle) const;
    static void feed(void *engine, uint8_t *out, int bytes);
    uint32_t openDevice();
    // Closes the device when no stream plays or is paused.
    void closeWhenIdle();

    bool m_started = false;
    int m_deviceIndex = -1;
    int m_wantedFrequency = 0;
    uint32_t m_device = 0;
    int m_frequency = 0;
    int m_channels = 0;
    int m_periodFrames = 0;
    QString m_lastError;
    mutable std::mutex m_streamsMutex; // the stream table, shared with the device's callback
    std::map<uint32_t, std::shared_ptr<AudioStream>> m_streams;
    std::map<uint32_t, QString> m_paths;
    uint32_t m_nextHandle = 0x10000;
};
