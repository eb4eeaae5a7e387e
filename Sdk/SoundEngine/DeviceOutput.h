#pragma once
// The mix to the desktop's audio device through SDL audio: each rendered block waits in a queue
// that SDL's audio callback drains; when the queue runs dry the device plays silence, and when the
// program renders faster than the device plays, the oldest frames go so the delay stays short.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace SoundEngine
{
class DeviceOutput
{
public:
    ~DeviceOutput() { Close(); }
    // False, with the reason in why, when SDL has no audio device to give.
    bool Open(std::string& why);
    bool IsOpen() const { return m_device != 0; }
    void Push(const std::vector<int16_t>& interleaved);
    // Stops the callback before the queue goes.
    void Close();
    // Frames pushed and not yet handed to the device.
    size_t QueuedFrames();

private:
    static void Fill(void* self, uint8_t* stream, int length);

    uint32_t m_device = 0;
    std::mutex m_lock;
    std::deque<int16_t> m_queue; // interleaved
};
} // namespace SoundEngine
