#pragma once
// A growable stack of 64-bit plot keys (x in the low 32 bits, y in the high 32 bits, both
// signed), kept as the callers gave them.
#include <cstdint>

struct PlotKeyStack
{
    uint64_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    constexpr PlotKeyStack() = default;
    ~PlotKeyStack();
    PlotKeyStack(const PlotKeyStack&) = delete;
    PlotKeyStack& operator=(const PlotKeyStack&) = delete;

    // Grows to exactly `keys` when below it; the count stays.
    void Reserve(uint32_t keys);
    // Doubles when full.
    void Push(uint64_t key);
};

struct PlotCoord
{
    int32_t x;
    int32_t y;
};

inline PlotCoord PlotKeyCoord(uint64_t key)
{
    return {static_cast<int32_t>(static_cast<uint32_t>(key)), static_cast<int32_t>(static_cast<uint32_t>(key >> 32))};
}

inline uint64_t MakePlotKey(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

// Index of the key's plot in a row-major width x height array, or -1 off the map. On a map
// that wraps in x, x is reduced by a true modulo first.
inline int64_t ResolvePlotIndex(uint64_t key, int32_t width, int32_t height, bool wrapX)
{
    const PlotCoord plot = PlotKeyCoord(key);
    int64_t x = plot.x;
    if (wrapX && width > 0)
        x = ((x % width) + width) % width;
    if (x < 0 || x >= width || plot.y < 0 || plot.y >= height)
        return -1;
    return static_cast<int64_t>(plot.y) * width + x;
}
