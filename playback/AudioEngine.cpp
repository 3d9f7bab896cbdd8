#include "playback/AudioEngine.h"

#include <SDL.h>
#include <cstring>

namespace {
// Until a stream plays, the device is fed silence.
void silence(void *, Uint8 *stream, int len)
{
    std::memset(stream, 0, size_t(len));
}
} // namespace

AudioEngine &AudioEngine::instance()
{
    static AudioEngine engine;
    return engine;
}

bool AudioEngine::BASS_Init(int device, int frequency)
{
    if (m_device)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_lastError = QString::fromUtf8(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 2048;
    want.callback = silence;
    SDL_AudioSpec have;
    SDL_zero(have);
    const char *name = nullptr;
    if (device >= 0 && device < SDL_GetNumAudioDevices(0))
        name = SDL_GetAudioDeviceName(device, 0);
    m_device = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0) {
        m_lastError = QString::fromUtf8(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_frequency = have.freq;
    m_channels = have.channels;
    return true;
}

void AudioEngine::BASS_Free()
{
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
