#pragma once
// Handles on groups of wall runs and towers that share a wall set, era, state, visibility and
// fade pair, for owners that keep their own plot records (fences, the great wall). Every change
// is forwarded to the dynamic system; released handles are freed once a frame. Main thread only.
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace WorldView
{
struct DynGeoVis
{
    // Wall runs fill from the front, towers from the back.
    std::vector<void*> records;
    FadePair* fade = nullptr; // owned, made on first use
    uint32_t visibility = 0;  // 2 visible, 1 revealed, others hidden
    uint32_t wallSet = 0;
    uint32_t era = 0;
    uint8_t state = kDynGeoWorked;
    uint8_t wallRunCount = 0;
    uint8_t towerCount = 0;
    uint8_t capacity = 0;
    uint8_t plotFlag = 0;
    uint8_t released = 0;
    uint8_t queued = 0;
    uint8_t refusalLogged = 0; // one "full" line per handle

    WallRun* Run(uint32_t i) const { return static_cast<WallRun*>(records[i]); }
    Tower* TowerAt(uint32_t i) const { return static_cast<Tower*>(records[capacity - 1 - i]); }
};

class DynGeoVisSystem
{
public:
    // The capacity is a byte; the growth past 126 stops here.
    static constexpr uint32_t kMaxRecords = 254;

    void Link(DynamicSystem* system) { m_pSystem = system; }
    DynamicSystem* System() const { return m_pSystem; }

    DynGeoVis* Create(uint32_t wallSet, bool plotFlag);
    void Reserve(DynGeoVis* vis, uint32_t capacity);
    // False when refused (null, released, full, or the dynamic system made no record).
    bool AddWallRun(DynGeoVis* vis, const WallCurve& curve);
    bool AddTower(DynGeoVis* vis, uint8_t kind, ZhqVector3 position, ZhqVector2 facing);
    void Clear(DynGeoVis* vis);
    void SetEra(DynGeoVis* vis, uint32_t era);
    void SetState(DynGeoVis* vis, uint8_t state);
    void SetVisibility(DynGeoVis* vis, uint32_t visibility, float delay, float duration);
    float GetWallHeight(const DynGeoVis* vis) const;
    void Release(DynGeoVis* vis);
    void Update();
    void Shutdown();

    uint32_t LiveCount() const { return m_uLive; }
    // Totals of every addition the system accepted (the game's log line).
    uint32_t WallRunsAdded() const { return m_uRunsAdded; }
    uint32_t TowersAdded() const { return m_uTowersAdded; }

private:
    bool Usable(const DynGeoVis* vis) const { return vis && !vis->released && m_pSystem; }
    // Makes room for one more record; false when the handle is full.
    bool MakeRoom(DynGeoVis* vis);
    void Resize(DynGeoVis* vis, uint32_t capacity);
    void Reapply(DynGeoVis* vis);

    DynamicSystem* m_pSystem = nullptr;
    std::deque<DynGeoVis> m_Pool;
    std::vector<DynGeoVis*> m_Free;
    std::vector<DynGeoVis*> m_ReleaseList;
    uint32_t m_uLive = 0;
    uint32_t m_uRunsAdded = 0;
    uint32_t m_uTowersAdded = 0;
};
} // namespace WorldView
