/*
 * Precomputes minimum and maximum tables over a wrapping noise image, so that a rectangle's range
 * comes from a few table entries instead of its texels. Build fills a pyramid of block ranges in
 * two flat arrays, and BuildWindows optionally adds the ranges of one fixed rectangle size. Query
 * answers the full 0 to 255 until Build has run, then prefers the windows and falls back on the
 * pyramid. Both builders read the image only during the call and keep no pointer to it.
 */
#include "Graphics/WorldView/FogOfWar/FOWNoiseRange.h"

#include <algorithm>

void FOWNoiseRange::Build(const uint8_t* noise)
{
    uint32_t total = 0;
    for (uint32_t level = kFirstLevel; level < kLevels; ++level)
    {
        // Levels lie one after another in the same arrays: level 2 has 64 x 64 blocks at offset 0,
        // level 3 starts at 4096, and the total is 5461.
        m_Offsets[level] = total;
        total += (kSize >> level) * (kSize >> level);
    }
    m_Low.assign(total, 255);
    m_High.assign(total, 0);
    constexpr uint32_t side = kSize >> kFirstLevel;
    for (uint32_t v = 0; v < kSize; ++v)
        for (uint32_t u = 0; u < kSize; ++u)
        {
            const uint32_t block = m_Offsets[kFirstLevel] + (u >> kFirstLevel) + (v >> kFirstLevel) * side;
            const uint8_t texel = noise[u + v * kSize];
            m_Low[block] = std::min(m_Low[block], texel);
            m_High[block] = std::max(m_High[block], texel);
        }
    for (uint32_t level = kFirstLevel + 1; level < kLevels; ++level)
    {
        const uint32_t below = kSize >> (level - 1), here = kSize >> level;
        for (uint32_t by = 0; by < here; ++by)
            for (uint32_t bx = 0; bx < here; ++bx)
            {
                const uint32_t block = m_Offsets[level] + bx + by * here;
                for (uint32_t k = 0; k < 4; ++k)
                {
                    // The bits of k pick the four children: k = 3 under block (5, 2) reads child
                    // (11, 5), which the level below must have finished already.
                    const uint32_t child = m_Offsets[level - 1] + (2 * bx + (k & 1)) + (2 * by + (k >> 1)) * below;
                    m_Low[block] = std::min(m_Low[block], m_Low[child]);
                    m_High[block] = std::max(m_High[block], m_High[child]);
                }
            }
    }
}

void FOWNoiseRange::BuildWindows(const uint8_t* noise, uint32_t width, uint32_t height)
{
    // Zero sizes make Query skip the windows, so a refused size cannot leave old tables in use.
    m_uWindowWidth = m_uWindowHeight = 0;
    m_WindowLow.clear();
    m_WindowHigh.clear();
    if (width == 0 || height == 0 || width > kMaxWindow || height > kMaxWindow)
        return;
    // Along the rows first, then down the columns of those.
    std::vector<uint8_t> rowLow(kSize * kSize), rowHigh(kSize * kSize);
    for (uint32_t v = 0; v < kSize; ++v)
        for (uint32_t u = 0; u < kSize; ++u)
        {
            uint8_t low = 255, high = 0;
            for (uint32_t k = 0; k < width; ++k)
            {
                const uint8_t texel = noise[((u + k) & (kSize - 1)) + v * kSize];
                low = std::min(low, texel);
                high = std::max(high, texel);
            }
            rowLow[u + v * kSize] = low;
            rowHigh[u + v * kSize] = high;
        }
    m_WindowLow.assign(kSize * kSize, 255);
    m_WindowHigh.assign(kSize * kSize, 0);
    for (uint32_t v = 0; v < kSize; ++v)
        for (uint32_t k = 0; k < height; ++k)
        {
            const uint32_t from = ((v + k) & (kSize - 1)) * kSize;
            for (uint32_t u = 0; u < kSize; ++u)
            {
                m_WindowLow[u + v * kSize] = std::min(m_WindowLow[u + v * kSize], rowLow[u + from]);
                m_WindowHigh[u + v * kSize] = std::max(m_WindowHigh[u + v * kSize], rowHigh[u + from]);
            }
        }
    m_uWindowWidth = width;
    m_uWindowHeight = height;
}

void FOWNoiseRange::Query(uint32_t u0, uint32_t width, uint32_t v0, uint32_t height, uint8_t& low, uint8_t& high) const
{
    low = 0;
    high = 255;
    if (m_Low.empty() || width == 0 || height == 0 || width > kSize || height > kSize)
        return;
    // A smaller rectangle gets the range of the full window from its first texel, which contains
    // it.
    if (width <= m_uWindowWidth && height <= m_uWindowHeight)
    {
        const uint32_t first = (u0 & (kSize - 1)) + (v0 & (kSize - 1)) * kSize;
        low = m_WindowLow[first];
        high = m_WindowHigh[first];
        return;
    }
    // The level whose blocks are at least as wide as the rectangle: it spans at most two of
    // them each way.
    uint32_t level = kFirstLevel;
    // Width 5 from u = 6 stops at level 3, blocks of 8, and touches columns 0 and 1; width 4 from
    // u = 254 stays at level 2 and wraps from column 63 to 0.
    while (level + 1 < kLevels && ((1u << level) < width || (1u << level) < height))
        ++level;
    const uint32_t side = kSize >> level, mask = kSize - 1;
    const uint32_t columns[2] = {(u0 & mask) >> level, ((u0 + width - 1) & mask) >> level};
    const uint32_t rows[2] = {(v0 & mask) >> level, ((v0 + height - 1) & mask) >> level};
    low = 255;
    high = 0;
    for (const uint32_t row : rows)
        for (const uint32_t column : columns)
        {
            const uint32_t block = m_Offsets[level] + column + row * side;
            low = std::min(low, m_Low[block]);
            high = std::max(high, m_High[block]);
        }
}
