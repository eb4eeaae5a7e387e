#pragma once
// WAV output: 48 kHz, stereo, 16-bit PCM. Every playing voice adds a sine of its tone.
#include <cstdint>
#include <cstdio>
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
};

// Constant-power gains for a pan from -1 (left) to 1 (right).
void PanGains(float pan, float gain, float& left, float& right);

class WavMixer
{
public:
    ~WavMixer() { Close(); }
    bool Open(const char* path);
    bool IsOpen() const { return m_file != nullptr; }
    void MixBlock(std::vector<MixVoice*>& voices, uint32_t frames);
    // Writes the final sizes into the header.
    void Close();

private:
    FILE* m_file = nullptr;
    uint32_t m_dataBytes = 0;
    std::vector<float> m_mix;
    std::vector<unsigned char> m_bytes;
};
} // namespace SoundEngine
