#include "SoundEngine/DeviceOutput.h"

#include "SoundEngine/WavMixer.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace SoundEngine
{
namespace
{
constexpr size_t kChannels = 2;
// About 170 ms: enough to ride out a slow frame, short enough that a click follows its button.
constexpr size_t kMaxQueuedFrames = kBlockFrames * 8;

// SDL keeps per-thread data (its error text) that it frees only when a thread of its own ends;
// the engine starts and stops on the program's worker threads, which SDL never sees end.
struct ThreadDataRelease
{
    ~ThreadDataRelease() { SDL_TLSCleanup(); }
};
} // namespace

bool DeviceOutput::Open(std::string& why)
{
    Close();
    const ThreadDataRelease release;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = static_cast<Uint16>(kBlockFrames);
    wanted.callback = &DeviceOutput::Fill;
    wanted.userdata = this;
    // No changes allowed: SDL converts to what the device takes.
    SDL_AudioSpec obtained{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
    {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void DeviceOutput::Push(const std::vector<int16_t>& interleaved)
{
    if (m_device == 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.insert(m_queue.end(), interleaved.begin(), interleaved.end());
    if (m_queue.size() > kMaxQueuedFrames * kChannels)
        m_queue.erase(m_queue.begin(), m_queue.end() - kMaxQueuedFrames * kChannels);
}

void DeviceOutput::Close()
{
    if (m_device == 0)
        return;
    const ThreadDataRelease release;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

size_t DeviceOutput::QueuedFrames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size() / kChannels;
}

void DeviceOutput::Fill(void* self, uint8_t* stream, int length)
{
    auto& output = *static_cast<DeviceOutput*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t wanted = static_cast<size_t>(length) / sizeof(int16_t);
    std::lock_guard<std::mutex> guard(output.m_lock);
    const size_t taken = std::min(wanted, output.m_queue.size());
    std::copy_n(output.m_queue.begin(), taken, out);
    output.m_queue.erase(output.m_queue.begin(), output.m_queue.begin() + static_cast<std::ptrdiff_t>(taken));
    std::memset(out + taken, 0, (wanted - taken) * sizeof(int16_t));
}
} // namespace SoundEngine
