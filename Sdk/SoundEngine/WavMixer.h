#pragma once
// The mix: 48 kHz, stereo, 16-bit PCM. Every playing voice adds its recorded frames, or a sine
// of its tone when it has none. The mix goes to a WAV file, to the audio device, or both.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace SoundEngine
{
constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kBlockFrames = 1024;

struct MixVoice
{
    float toneHz;
    double phase; // advanced by each block, in cycles
    float gainLeft;
    float gainRight;
    std::shared_ptr<const std::vector<int16_t>> samples; // null: the tone
    size_t nextFrame = 0;                                // of the samples
};

// Constant-power gains for a pan from -1 (left) to 1 (right).
void PanGains(float pan, float gain, float& left, float& right);

// One block of the voices, interleaved left/right, into out (resized to frames * 2).
void MixVoices(std::vector<MixVoice*>& voices, uint32_t frames, std::vector<int16_t>& out);

class WavMixer
{
public:
    ~WavMixer() { Close(); }
    bool Open(const char* path);
    bool IsOpen() const { return m_file != nullptr; }
    void WriteBlock(const std::vector<int16_t>& interleaved);
    // Writes the final sizes into the header.
    void Close();

private:
    FILE* m_file = nullptr;
    uint32_t m_dataBytes = 0;
    std::vector<unsigned char> m_bytes;
};
} // namespace SoundEngine
