#pragma once
// What the local player sees of each plot, and the fade records the fog of war plays when
// that changes. One byte per plot (row-major): bits 0-1 are 0 hidden, 1 revealed, 2 visible;
// bits 2-7 belong to other users and are kept.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

struct WorldGrid;

struct PlotFadeRecord
{
    uint8_t active;
    uint8_t previousState; // 0..2
    uint8_t reserved[2];
    float start[2];
    uint32_t flags;
    float duration; // seconds
    float delay;    // seconds before the fade starts
    uint32_t progress;
    // Played by the fog-of-war renderer; not written by the game view.
    float rendererState[5];
};
static_assert(sizeof(PlotFadeRecord) == 48);

class PlotVisibilityMap
{
public:
    static constexpr uint8_t kStateMask = 3;

    // The program's one map.
    static PlotVisibilityMap& Get();

    // Sized for the grid, every plot hidden and every fade inactive.
    void Init(const WorldGrid& grid);
    // The same from a map size (at most 4,096 a side; 0 or less gives no map).
    void Create(int32_t width, int32_t height);
    void Release();
    // Every plot hidden, every fade inactive, the size kept.
    void Reset();
    // Every plot's state bits become state; the other bits stay.
    void SetAll(uint8_t state);
    // One plot by its key (x in the low, y in the high 32 bits); off the map: nothing.
    void SetVisibility(uint8_t state, uint64_t plotKey);

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && x < m_iWidth && y >= 0 && y < m_iHeight; }
    // Null while no map is set up.
    uint8_t* GetStates() { return m_States.empty() ? nullptr : m_States.data(); }
    const uint8_t* GetStates() const { return m_States.empty() ? nullptr : m_States.data(); }
    // which = 0 or 1: the plot's first or second fade record.
    PlotFadeRecord& GetFade(int which, int32_t x, int32_t y);

    // The state of the plot under a world position (through the grid kept at Init); 0 off the
    // map or for a position that is not a number.
    uint8_t GetVisibilityAt(float x, float y) const;
    // 1 << the plot's state, ORed with 1 << the previous state of its second fade record while
    // that record is active; 0 off the map.
    uint32_t GetPlotVisibilityBits(uint64_t plotKey) const;

private:
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    bool m_bWraps = false;
    std::vector<uint8_t> m_States;
    std::vector<PlotFadeRecord> m_Fades[2];
};
