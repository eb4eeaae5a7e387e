#pragma once
// The game view's fog-of-war map: what the local player sees of each plot, and the fade
// records the fog of war plays when that changes (the world view keeps its own copy of the
// states in FOWVisibilityGrid). One byte per plot (row-major): bits 0-1 are 0 hidden, 1 revealed, 2 visible;
// bit 2 shallow water, bit 3 deep water (set once per map); bits 4-7 belong to other users
// and are kept.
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
    float elapsed;  // seconds since the fade started
    // Written by the fog of war's update, never by the game view: 1 = full fog (parchment),
    // and 1 = any fog.
    float fullFogWeight;
    float fogWeight;
    float rendererState[3];
};
static_assert(sizeof(PlotFadeRecord) == 48);

class PlotVisibilityMap
{
public:
    static constexpr uint8_t kStateMask = 3;
    static constexpr uint8_t kShallowWater = 0x04;
    static constexpr uint8_t kDeepWater = 0x08;
    static constexpr uint8_t kWaterMask = kShallowWater | kDeepWater;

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

    // 32-bit FNV-1a over every plot's water bits in index order (0x811C9DC5 for no map).
    uint32_t GetWaterHash() const;
    // Bit d set when the neighbour in direction d (the fog's order (dq, dr) = (0, 1), (-1, 0),
    // (1, -1), (0, -1), (1, 0), (-1, 1)) has no water bit: columns wrap, rows reflect at the
    // top and bottom edges.
    uint32_t GetLandNeighbourMask(int32_t x, int32_t y) const;
    // Bit d set when that neighbour's state is `state`: columns and rows reflect at the edges.
    uint32_t GetVisibilityNeighbourMask(int32_t x, int32_t y, uint8_t state) const;
    bool Wraps() const { return m_bWraps; }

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
