/*
 * Turns each frame's length into the figures the run shows. Push and Add take one frame each;
 * averages and the percentile are then read back from the ring and the bins. Each Add puts a total
 * weight of one frame into the histogram, and Percentile99 relies on being given that same number
 * of frames.
 */
#include "App/Benchmark/BenchmarkStatistics.h"

#include "Platform/NumberConversion.h"

#include <algorithm>
#include <cmath>

namespace BenchmarkStats
{
void FrameRateRing::Reset()
{
    *this = FrameRateRing();
}

void FrameRateRing::Push(float rate)
{
    if (m_uCount == kCapacity)
    {
        m_uRead = (m_uRead + 1) % kCapacity;
        --m_uCount;
    }
    m_aSamples[m_uWrite] = rate;
    m_uWrite = (m_uWrite + 1) % kCapacity;
    ++m_uCount;
}

float FrameRateRing::Newest(uint32_t age) const
{
    return m_aSamples[(m_uWrite + kCapacity - 1 - age % kCapacity) % kCapacity];
}

float FrameRateRing::AverageOfNewest(uint32_t n) const
{
    const uint32_t used = std::min(n, m_uCount);
    if (used == 0)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t age = 0; age < used; ++age)
        sum += Newest(age);
    return sum / static_cast<float>(used);
}

void FrameHistogram::Reset()
{
    m_Bins.assign(kInitialBins, 0.0f);
}

void FrameHistogram::Add(float milliseconds)
{
    // Position in bins; the last usable split is between kMaxBins - 2 and kMaxBins - 1.
    float x = milliseconds * 10.0f;
    // Written as a negation so that NaN is caught too.
    if (!(x >= 0.0f))
        x = 0.0f;
    const float top = static_cast<float>(kMaxBins - 1);
    uint32_t i = 0;
    float part = 0.0f;
    if (x >= top)
    {
        i = kMaxBins - 1;
    }
    else
    {
        i = static_cast<uint32_t>(Platform::FloorNonNegativeToInt32(x));
        part = x - static_cast<float>(i);
    }
    if (i + 1 >= m_Bins.size())
    {
        const size_t grown = std::max<size_t>(m_Bins.size() * 2, i + 2);
        m_Bins.resize(std::min<size_t>(grown, kMaxBins), 0.0f);
    }
    if (i == kMaxBins - 1)
    {
        m_Bins[i] += 1.0f;
        return;
    }
    // At 16.67 ms x is 166.7: bin 166 gets 0.3 and bin 167 gets 0.7.
    m_Bins[i] += 1.0f - part;
    m_Bins[i + 1] += part;
}

float FrameHistogram::Percentile99(uint32_t frames) const
{
    if (frames == 0)
        return 0.0f;
    float r = static_cast<float>(frames) * 0.01f;
    for (size_t b = m_Bins.size(); b-- > 0;)
    {
        const float bin = m_Bins[b];
        // With 200 frames r starts at 2; a top bin of 1 leaves 1, and a next bin 250 of 4 gives
        // (250 + 0.25) * 0.1 = 25.025 ms.
        if (r > bin)
        {
            r -= bin;
            continue;
        }
        return (static_cast<float>(b) - (r / bin - 0.5f)) * 0.1f;
    }
    return 0.0f;
}

bool GrowGraphRange(float percentileMs, int32_t current, GraphRange& out)
{
    const int32_t w = Platform::ClampToInt32(std::ceil(static_cast<double>(percentileMs)));
    if (w <= current)
        return false;
    out.range = w;
    // The whole tenth of the range, rounded up to a multiple of 5: 23 gives 5, 120 gives 15.
    out.tick = ((w / 10 < 5 ? 4 : w / 10 - 1) / 5) * 5 + 5;
    return true;
}
} // namespace BenchmarkStats
