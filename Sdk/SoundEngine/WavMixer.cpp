/*
 * Turns the playing voices into 16-bit stereo blocks and stores those blocks in a WAV file.
 * MixVoices sums the voices as floats, using gains that PanGains can supply, and moves each
 * voice's position on, so blocks must be mixed in playing order. WavMixer appends finished blocks
 * and counts their bytes; the header is written with size 0 on opening and again with the real
 * size on closing.
 */
#include "SoundEngine/WavMixer.h"

#include <algorithm>
#include <cmath>

namespace SoundEngine
{
namespace
{
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBytesPerSample = 2;
// Each tone at full gain stays well inside 16 bits, so a few voices add without clipping often.
constexpr float kToneAmplitude = 0.25f;

void PutU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void WriteHeader(FILE* file, uint32_t dataBytes)
{
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    PutU32(header + 4, 36 + dataBytes);
    PutU32(header + 24, kSampleRate);
    PutU32(header + 28, kSampleRate * kChannels * kBytesPerSample);
    PutU32(header + 40, dataBytes);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), file);
    std::fseek(file, 0, SEEK_END);
}
} // namespace

void PanGains(float pan, float gain, float& left, float& right)
{
    // Maps the pan to an angle from 0 to 90 degrees. Pan 0 gives 45 degrees and 0.707 on both
    // sides, and the squares of the two gains add up to gain squared.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.78539816f;
    left = gain * std::cos(angle);
    right = gain * std::sin(angle);
}

void MixVoices(std::vector<MixVoice*>& voices, uint32_t frames, std::vector<int16_t>& out)
{
    std::vector<float> mix(size_t(frames) * kChannels, 0.0f);
    for (MixVoice* voice : voices)
    {
        if (voice->samples != nullptr)
        {
            const std::vector<int16_t>& samples = *voice->samples;
            // One sample is one mono frame fed to both sides; after the last one the voice adds
            // nothing.
            for (uint32_t f = 0; f < frames && voice->nextFrame < samples.size(); ++f, ++voice->nextFrame)
            {
                const float sample = samples[voice->nextFrame] / 32768.0f;
                mix[f * 2] += sample * voice->gainLeft;
                mix[f * 2 + 1] += sample * voice->gainRight;
            }
            continue;
        }
        const double step = double(voice->toneHz) / kSampleRate;
        for (uint32_t f = 0; f < frames; ++f)
        {
            const float sample =
                kToneAmplitude * static_cast<float>(std::sin(6.283185307179586 * (voice->phase + step * f)));
            mix[f * 2] += sample * voice->gainLeft;
            mix[f * 2 + 1] += sample * voice->gainRight;
        }
        // Carrying the phase over avoids a click between blocks, and dropping whole cycles keeps
        // it small: 440 Hz advances 9.387 cycles per block, so 0.387 is kept.
        voice->phase = std::fmod(voice->phase + step * frames, 1.0);
    }
    out.resize(mix.size());
    // Clamping comes after all voices are summed, so loud sums flatten at full scale instead of
    // wrapping round.
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
}

bool WavMixer::Open(const char* path)
{
    Close();
    m_file = std::fopen(path, "wb");
    if (m_file == nullptr)
        return false;
    m_dataBytes = 0;
    WriteHeader(m_file, 0);
    return true;
}

void WavMixer::WriteBlock(const std::vector<int16_t>& interleaved)
{
    if (m_file == nullptr)
        return;
    m_bytes.resize(interleaved.size() * kBytesPerSample);
    for (size_t i = 0; i < interleaved.size(); ++i)
    {
        const int16_t value = interleaved[i];
        m_bytes[i * 2] = static_cast<unsigned char>(value & 0xFF);
        m_bytes[i * 2 + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    }
    std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file);
    m_dataBytes += static_cast<uint32_t>(m_bytes.size());
}

void WavMixer::Close()
{
    if (m_file == nullptr)
        return;
    // Must precede fclose, as it seeks back to the start to replace the sizes.
    WriteHeader(m_file, m_dataBytes);
    std::fclose(m_file);
    m_file = nullptr;
}
} // namespace SoundEngine
