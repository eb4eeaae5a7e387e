#pragma once
// The clutter layers of every plot: slot 0 the terrain's, 1 the feature's, 2 the resource's,
// 3 ice. A layer is shown when it is enabled, not suppressed (under a district or
// improvement) and not blocked by another layer of the plot. Each layer with a set becomes
// a plot patch of the clutter system; the grid tells the patches which neighbours carry
// clutter that blends with theirs. Plots off the map are ignored; x wraps on wrapping maps.
#include <cstdint>
#include <vector>

class ClutterSystem;
struct ClutterPatch;

enum ClutterSlotFlag : uint32_t
{
    kClutterSlotBlocked = 0x1,
    kClutterSlotBlocking = 0x2,
    kClutterSlotEnabled = 0x4,
    kClutterSlotSuppressed = 0x8,
};

struct ClutterSlot
{
    ClutterPatch* patch = nullptr;
    uint32_t setId = 0;
    uint32_t flags = 0;

    bool IsActive() const
    {
        return (flags & (kClutterSlotBlocked | kClutterSlotEnabled | kClutterSlotSuppressed)) == kClutterSlotEnabled;
    }
};

// A plot's index in a row-major grid of the map: the column wrapped on wrapping maps, -1 off it.
int64_t ClutterPlotIndex(int64_t x, int64_t y, int32_t width, int32_t height, bool wrap);

class ClutterPlotGrid
{
public:
    static constexpr int32_t kSlots = 4;

    void Init(int32_t width, int32_t height, bool wrap, ClutterSystem* system);
    void Shutdown();
    bool IsInitialized() const { return m_bInitialized; }

    // 0 when the slot has none.
    uint32_t GetClutter(int64_t x, int64_t y, int32_t slot) const;
    void AddClutter(int64_t x, int64_t y, uint32_t setId, int32_t slot, bool enabled);
    void RemoveClutter(int64_t x, int64_t y, int32_t slot);
    void SetSuppressed(int64_t x, int64_t y, int32_t slot, bool on);
    void SetEnabled(int64_t x, int64_t y, int32_t slot, bool on);
    // The per-plot instance and decal counts to "Clutter.log".
    void LogInstances() const;

    const ClutterSlot* GetSlot(int64_t x, int64_t y, int32_t slot) const;
    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }

private:
    int64_t PlotIndex(int64_t x, int64_t y) const;
    const char* SetName(const ClutterPatch* patch) const;
    ClutterSlot* At(int64_t x, int64_t y, int32_t slot);
    void RefreshPlot(int64_t x, int64_t y);
    void RefreshBlocks(ClutterSlot* slots);
    void RefreshEdgeMasks(int64_t x, int64_t y);

    std::vector<ClutterSlot> m_Slots;
    ClutterSystem* m_pSystem = nullptr;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    bool m_bWrap = false;
    bool m_bInitialized = false;
};

// The plot's neighbour in direction k (axial steps (0, 1), (-1, 0), (1, -1), (0, -1), (1, 0),
// (-1, 1)) in offset coordinates, not wrapped.
void ClutterNeighbour(int64_t x, int64_t y, int32_t direction, int64_t& nx, int64_t& ny);
// Bit 2i of the seed is bit i of x, bit 2i + 1 bit i of y.
uint32_t ClutterPlotSeed(uint32_t x, uint32_t y);
