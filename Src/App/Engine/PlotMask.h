#pragma once
// One byte per map plot for the world view: bit 6 marks the plot, bits 0 to 5 record which
// neighbours have been marked (set when a neighbour is marked, left when it is unmarked).
// Changed plots get a dirty byte so the world view rebuilds only what changed. The height
// sampler lowers the ground towards its base level round marked plots (GetWeight).
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Engine
{
class PlotMask
{
public:
    static constexpr uint8_t kMarkedBit = 0x40;
    // Larger maps are refused.
    static constexpr int64_t kMaxPlots = int64_t{1} << 24;

    PlotMask() = default;
    ~PlotMask();
    PlotMask(const PlotMask&) = delete;
    PlotMask& operator=(const PlotMask&) = delete;

    // transform maps world 2D points to fractional hex coordinates. Refuses a width or
    // height below 1. wrap 1 turns east-west wrapping on; 0 leaves it as it was.
    bool Initialize(int32_t width, int32_t height, int32_t wrap, const ZhqMatrixRow& transform);
    void Free();

    // Plot in cube (x, y); off the map does nothing. True when the plot changed.
    bool SetMarked(int32_t x, int32_t y, bool marked);
    // The plot's byte is not 0 (its own mark or a neighbour's bit).
    bool IsMarkedAt(int32_t column, int32_t row) const;
    uint8_t GetByte(int32_t column, int32_t row) const;
    bool IsDirty() const { return m_bDirty; }
    void ClearDirty();
    // The dirty byte of each plot (column + row * width); null before Initialize.
    const uint8_t* GetDirtyBytes() const { return m_pDirty; }
    // Each plot's byte (column + row * width), as the fog's mask reads bit 6; null before
    // Initialize.
    const uint8_t* GetBytes() const { return m_pData; }

    // In [minimum weight, 1]: 1 away from marked plots, lower towards their centres.
    float GetWeight(float x, float y) const;
    // The weight for the summed four-plot weights of plots that are on the map and not
    // marked: the minimum weight up to 0.4, a smooth step to 1 at 0.6.
    static float WeightFromSum(float sum, float minimumWeight);

    void SetMinimumWeight(float weight) { m_fMinimumWeight = weight; }
    float GetMinimumWeight() const { return m_fMinimumWeight; }
    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool IsWrapping() const { return m_bWrap; }

private:
    // Data index of the plot, wrapped on a wrapping mask; -1 off the map.
    int64_t IndexOf(int64_t x, int64_t y) const;

    ZhqMatrixRow m_Transform{};
    uint8_t* m_pData = nullptr;
    uint8_t* m_pDirty = nullptr;
    int64_t m_iDirtyCount = 0;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    float m_fMinimumWeight = 0.0f;
    bool m_bWrap = false;
    bool m_bDirty = false;
};
} // namespace Engine
