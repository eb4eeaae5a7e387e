#pragma once
// Outline points of the feature grid, in pages of 512 points. A run of up to 512 consecutive
// points goes into the first page with room for it, so every run is one contiguous array. A
// handle packs the page number plus 1 (bits 0-11), the first point (bits 12-21) and the point
// count (bits 22-31); 0 is no run.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class FeatureLineStore
{
public:
    static constexpr uint32_t kPagePoints = 512;
    static constexpr uint32_t kMaxPages = 4095;

    // 0 when the run is empty, longer than a page, or no page is left.
    uint32_t Add(const ZhqVector2* points, uint32_t count);
    bool IsValid(uint32_t handle) const;
    // The run's first point, or null for a handle that is not valid.
    const ZhqVector2* Points(uint32_t handle) const;
    void Clear();

    static uint32_t Count(uint32_t handle) { return handle >> 22; }
    static uint32_t First(uint32_t handle) { return (handle >> 12) & 0x3FF; }
    static uint32_t Page(uint32_t handle) { return handle & 0xFFF; } // page number plus 1
    static uint32_t MakeHandle(uint32_t page, uint32_t first, uint32_t count)
    {
        return (page + 1) | (first << 12) | (count << 22);
    }

    uint32_t GetPageCount() const { return static_cast<uint32_t>(m_Pages.size()); }
    uint64_t GetPointCount() const { return m_uPoints; }
    const std::vector<uint32_t>& GetHandles() const { return m_Handles; }

private:
    struct PointPage
    {
        ZhqVector2 points[kPagePoints];
        uint32_t used = 0;
    };
    std::vector<std::unique_ptr<PointPage>> m_Pages;
    std::vector<uint32_t> m_Handles;
    uint64_t m_uPoints = 0;
};
