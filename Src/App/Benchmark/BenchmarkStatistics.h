#pragma once
// The graphics benchmark's frame statistics: the ring of recent frame rates, the frame-time
// histogram (0.1 ms bins) with its 99th percentile, and the live graph's vertical range.
#include <cstdint>
#include <vector>

namespace BenchmarkStats
{
// The last 128 frame rates; the oldest is dropped when full.
class FrameRateRing
{
public:
    static constexpr uint32_t kCapacity = 128;

    // Zero samples, positions and count (a new run starts clean).
    void Reset();
    void Push(float rate);
    uint32_t Count() const { return m_uCount; }
    // The mean of the newest min(count, n) samples; 0 when empty.
    float AverageOfNewest(uint32_t n) const;
    // Sample age 0 is the newest.
    float Newest(uint32_t age) const;

private:
    float m_aSamples[kCapacity] = {};
    uint32_t m_uRead = 0;
    uint32_t m_uWrite = 0;
    uint32_t m_uCount = 0;
};

// Frame times in 0.1 ms bins, each frame split between the two bins around it.
class FrameHistogram
{
public:
    static constexpr uint32_t kInitialBins = 1024;
    // 10 seconds: a longer frame (a paused process) counts in the last bin instead of
    // growing the table without bound.
    static constexpr uint32_t kMaxBins = 100000;

    void Reset();
    void Add(float milliseconds);
    // The 99th-percentile frame time in milliseconds of the frames added.
    float Percentile99(uint32_t frames) const;
    const std::vector<float>& Bins() const { return m_Bins; }

private:
    std::vector<float> m_Bins = std::vector<float>(kInitialBins, 0.0f);
};

// The live graph's vertical range and tick interval for a percentile (ms).
struct GraphRange
{
    int32_t range;
    int32_t tick;
};
// Whether the range must grow past the current one; out holds the new range and ticks.
bool GrowGraphRange(float percentileMs, int32_t current, GraphRange& out);
} // namespace BenchmarkStats
