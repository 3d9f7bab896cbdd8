/*
 * Implements the engine's calls over SDL2 as a table of streams keyed by handle, with a second
 * table of their file paths. One mutex guards both tables and is also taken by the device
 * callback, which mixes every stream into each period. Start-up opens the device once as a check
 * and closes it again. Playing reopens it on demand, and stopping, freeing or a stopped answer
 * closes it once no stream plays or is paused. Positions and lengths convert between bytes and
 * frames at four bytes a frame.
 */
#include "playback/AudioEngine.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioStream.h"
#include "core/FileHolders.h"
#include "platform/OpenFiles.h"

#include <SDL.h>
#include <cstring>
#include <vector>

AudioEngine &AudioEngine::instance()
{
    static AudioEngine engine;
    // A drive about to be released first stops the streams that read from it.
    static const bool holds = (FileHolders::add([](const QString &folder) { engine.freeStreamsInside(folder); }), true);
    Q_UNUSED(holds);
    return engine;
}

void AudioEngine::feed(void *engine, uint8_t *out, int bytes)
{
    // Silence first: each stream adds its samples with clamping, so stopped streams, or ones short
    // of samples, leave zeros behind.
    std::memset(out, 0, size_t(bytes));
    auto *self = static_cast<AudioEngine *>(engine);
    std::lock_guard lock(self->m_streamsMutex);
    // The buffer length in bytes becomes frames, e.g. 2048 bytes gives 512 frames.
    for (auto &entry : self->m_streams)
        entry.second->mixInto(reinterpret_cast<int16_t *>(out), bytes / AudioDecoder::FrameBytes);
}

bool AudioEngine::BASS_Init(int device, int frequency)
{
    // A second call returns true without touching the device or the stored index and rate.
    if (m_started)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_lastError = QString::fromUtf8(SDL_GetError());
        return false;
    }
    m_deviceIndex = device;
    m_wantedFrequency = frequency;
    // Only a check that audio can start: the device stays closed until a song plays.
    if (openDevice() == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_started = true;
    return true;
}

uint32_t AudioEngine::openDevice()
{
    if (m_device)
        return m_device;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = m_wantedFrequency;
    want.format = AUDIO_S16SYS;
    want.channels = AudioDecoder::Channels;
    // A seek empties the stream's samples, and new ones leave at the next callback: one period
    // (11.6 ms) is the most a seek waits for it.
    want.samples = PeriodFrames;
    want.callback = feed;
    want.userdata = this;
    SDL_AudioSpec have;
    SDL_zero(have);
    const char *name = nullptr;
    // An index outside SDL's playback list, such as -1, leaves name null, which SDL takes as the
    // default device.
    if (m_deviceIndex >= 0 && m_deviceIndex < SDL_GetNumAudioDevices(0))
        name = SDL_GetAudioDeviceName(m_deviceIndex, 0);
    // No changes allowed: SDL converts to whatever the hardware takes, so the callback always
    // gets the engine's own form.
    m_device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (m_device == 0) {
        m_lastError = QString::fromUtf8(SDL_GetError());
        return 0;
    }
    m_frequency = have.freq;
    m_channels = have.channels;
    m_periodFrames = have.samples;
    // SDL opens a device paused; unpausing starts the callbacks.
    SDL_PauseAudioDevice(m_device, 0);
    return m_device;
}

void AudioEngine::closeWhenIdle()
{
    if (!m_device)
        return;
    {
        std::lock_guard lock(m_streamsMutex);
        // A paused stream keeps the device open, just as a playing one does.
        for (const auto &entry : m_streams)
            if (entry.second->state() != AudioStream::Stopped)
                return;
    }
    // Outside the table's lock: closing waits for the callback, which takes it.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void AudioEngine::BASS_Free()
{
    if (!m_started)
        return;
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_started = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The swap empties the tables under the lock, and the old streams are destroyed only when this
    // local goes out of scope, after the lock is released. The device is already closed, so no
    // callback mixes them.
    std::map<uint32_t, std::shared_ptr<AudioStream>> streams;
    {
        std::lock_guard lock(m_streamsMutex);
        streams.swap(m_streams);
        m_paths.clear();
    }
}

void AudioEngine::freeStreamsInside(const QString &folder)
{
    std::vector<uint32_t> handles;
    {
        std::lock_guard lock(m_streamsMutex);
        for (const auto &entry : m_paths)
            if (OpenFiles::liesInside(entry.second, folder))
                handles.push_back(entry.first);
    }
    // BASS_StreamFree takes the lock itself, so the handles are gathered first and freed after the
    // lock is released.
    for (uint32_t handle : handles)
        BASS_StreamFree(handle);
}

std::shared_ptr<AudioStream> AudioEngine::stream(uint32_t handle) const
{
    std::lock_guard lock(m_streamsMutex);
    const auto it = m_streams.find(handle);
    return it == m_streams.end() ? nullptr : it->second;
}

uint32_t AudioEngine::BASS_StreamCreateFile(bool memory, const QString &file, uint64_t, uint64_t, uint32_t)
{
    // Streams from memory are not supported and also give 0.
    if (!m_started || memory)
        return 0;
    auto decoder = std::make_unique<AudioDecoder>();
    if (!decoder->open(file))
        return 0;
    auto created = std::make_shared<AudioStream>(std::move(decoder));
    std::lock_guard lock(m_streamsMutex);
    const uint32_t handle = m_nextHandle++;
    // Handles count up from 0x10000 and restart there on wrapping, so 0 stays the failure answer.
    if (m_nextHandle == 0)
        m_nextHandle = 0x10000;
    m_streams.emplace(handle, std::move(created));
    m_paths.emplace(handle, file);
    return handle;
}

bool AudioEngine::BASS_StreamFree(uint32_t handle)
{
    std::shared_ptr<AudioStream> freed;
    {
        std::lock_guard lock(m_streamsMutex);
        const auto it = m_streams.find(handle);
        if (it == m_streams.end())
            return false;
        freed = std::move(it->second);
        m_streams.erase(it);
        m_paths.erase(handle);
    }
    freed.reset(); // the stream ends its thread here, outside the table's lock
    closeWhenIdle();
    return true;
}

bool AudioEngine::BASS_ChannelPlay(uint32_t handle, bool restart)
{
    const auto s = stream(handle);
    // The device opens on demand here; if it fails, the stream is left untouched.
    if (!s || openDevice() == 0)
        return false;
    s->play(restart);
    return true;
}

bool AudioEngine::BASS_ChannelPause(uint32_t handle)
{
    const auto s = stream(handle);
    return s && s->pause();
}

bool AudioEngine::BASS_ChannelStop(uint32_t handle)
{
    const auto s = stream(handle);
    if (!s)
        return false;
    s->stop();
    closeWhenIdle();
    return true;
}

int AudioEngine::BASS_ChannelIsActive(uint32_t handle)
{
    const auto s = stream(handle);
    const int state = s ? int(s->state()) : BASS_ACTIVE_STOPPED;
    // An unknown handle also counts as stopped.
    if (state == BASS_ACTIVE_STOPPED)
        closeWhenIdle(); // a song that has ended leaves the device to close
    return state;
}

int64_t AudioEngine::BASS_ChannelGetLength(uint32_t handle)
{
    const auto s = stream(handle);
    // For example, 44100 frames gives 176400 bytes.
    return s ? s->lengthFrames() * AudioDecoder::FrameBytes : 0;
}

int64_t AudioEngine::BASS_ChannelGetPosition(uint32_t handle)
{
    const auto s = stream(handle);
    return s ? s->positionFrames() * AudioDecoder::FrameBytes : 0;
}

bool AudioEngine::BASS_ChannelSetPosition(uint32_t handle, int64_t bytes)
{
    const auto s = stream(handle);
    if (!s || bytes < 0)
        return false;
    // A byte count that is not a multiple of four rounds down: 10 bytes gives frame 2.
    s->setPositionFrames(bytes / AudioDecoder::FrameBytes);
    return true;
}

double AudioEngine::BASS_ChannelBytes2Seconds(uint32_t handle, int64_t bytes)
{
    if (!stream(handle))
        return 0;
    // The division is done in integers first, so 176403 bytes gives 44100 frames, which is 1.0 s.
    return double(bytes / AudioDecoder::FrameBytes) / AudioDecoder::Rate;
}

int64_t AudioEngine::BASS_ChannelSeconds2Bytes(uint32_t handle, double seconds)
{
    if (!stream(handle) || seconds <= 0)
        return 0;
    // Seconds are truncated to whole frames: 1.5 s gives 66150 frames, which is 264600 bytes.
    return int64_t(seconds * AudioDecoder::Rate) * AudioDecoder::FrameBytes;
}
