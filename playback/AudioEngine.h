#pragma once
#include <QString>
#include <cstdint>

// The program's audio engine: SDL2 output on the default device. Start-up opens it and
// shut-down frees it; the preview player plays its streams through it.
class AudioEngine
{
public:
    static AudioEngine &instance();

    // Opens the output device (-1 = the default one) at the given rate; false when SDL
    // cannot open an audio device.
    bool BASS_Init(int device, int frequency);
    void BASS_Free();
    bool isStarted() const { return m_device != 0; }

    // The open device and what it really plays at (valid while started).
    uint32_t device() const { return m_device; }
    int frequency() const { return m_frequency; }
    int channels() const { return m_channels; }
    // SDL's reason for the last failure to start.
    QString lastError() const { return m_lastError; }

private:
    AudioEngine() = default;
    uint32_t m_device = 0;
    int m_frequency = 0;
    int m_channels = 0;
    QString m_lastError;
};
