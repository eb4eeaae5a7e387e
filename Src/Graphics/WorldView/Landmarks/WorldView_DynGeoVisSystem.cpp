/*
 * Keeps pooled handles on groups of walls and towers and repeats each handle's shared settings on
 * all its records. Additions create a record in the dynamic system and store its pointer; a
 * changed era, state or visibility is saved in the handle and then pushed out by Reapply. Release
 * only queues a handle, and the next Update hides its records and recycles it. Calls on a null or
 * released handle, or with no system linked, change nothing, except that Release needs no system.
 */
#include "Graphics/WorldView/Landmarks/WorldView_DynGeoVisSystem.h"

#include "Platform/Log.h"

#include <algorithm>

namespace WorldView
{
// Reuses the last freed handle before growing the pool. The pool is a deque because adding at its
// end leaves existing handles where they are, so owners' pointers stay valid.
DynGeoVis* DynGeoVisSystem::Create(uint32_t wallSet, bool plotFlag)
{
    DynGeoVis* vis;
    if (!m_Free.empty())
    {
        vis = m_Free.back();
        m_Free.pop_back();
    }
    else
        vis = &m_Pool.emplace_back();
    *vis = DynGeoVis{};
    vis->wallSet = wallSet;
    vis->plotFlag = plotFlag ? 1 : 0;
    ++m_uLive;
    return vis;
}

// Runs keep their indices, but towers must move to the new end because TowerAt counts back from
// capacity. With one run and one tower, growing from 2 to 6 leaves the run in slot 0 and moves the
// tower from slot 1 to 5. The new capacity must hold both groups.
void DynGeoVisSystem::Resize(DynGeoVis* vis, uint32_t capacity)
{
    std::vector<void*> grown(capacity, nullptr);
    std::copy_n(vis->records.begin(), vis->wallRunCount, grown.begin());
    std::copy_n(vis->records.end() - vis->towerCount, vis->towerCount, grown.end() - vis->towerCount);
    vis->records.swap(grown);
    vis->capacity = static_cast<uint8_t>(capacity);
}

// Only grows: a request at or below the present capacity does nothing, and one above 254 is cut to
// 254.
void DynGeoVisSystem::Reserve(DynGeoVis* vis, uint32_t capacity)
{
    if (!Usable(vis))
        return;
    capacity = std::min(capacity, kMaxRecords);
    if (capacity > vis->capacity)
        Resize(vis, capacity);
}

// From an empty handle the capacity goes 2, 6, 14, 30, 62, 126, 254. After Reserve(200), the next
// step would be 402 and is cut to 254.
bool DynGeoVisSystem::MakeRoom(DynGeoVis* vis)
{
    const uint32_t used = uint32_t{vis->wallRunCount} + vis->towerCount;
    if (used < vis->capacity)
        return true;
    // The last step is cut to the byte's limit, so every start can reach it.
    const uint32_t grown = std::min(uint32_t{vis->capacity} * 2 + 2, kMaxRecords);
    if (used >= kMaxRecords)
    {
        if (!vis->refusalLogged)
            Platform::LogLinePrintf(u"DynGeoLog.log", "DynGeoVis full: %u records, further additions refused\r\n",
                                    used);
        vis->refusalLogged = 1;
        return false;
    }
    Resize(vis, grown);
    return true;
}

bool DynGeoVisSystem::AddWallRun(DynGeoVis* vis, const WallCurve& curve)
{
    // Room is made before the run is created, so a created run always has a slot to be stored in.
    if (!Usable(vis) || !MakeRoom(vis))
        return false;
    WallRun* run = m_pSystem->CreateWallRun(vis->wallSet, vis->era, curve, vis->fade, vis->plotFlag != 0);
    if (!run)
        return false;
    m_pSystem->SetWallRunState(run, vis->visibility, vis->state);
    vis->records[vis->wallRunCount++] = run;
    ++m_uRunsAdded;
    return true;
}

bool DynGeoVisSystem::AddTower(DynGeoVis* vis, uint8_t kind, ZhqVector3 position, ZhqVector2 facing)
{
    if (!Usable(vis) || !MakeRoom(vis))
        return false;
    Tower* tower =
        m_pSystem->CreateTower(vis->wallSet, vis->era, position, facing, kind, vis->fade, vis->plotFlag != 0);
    if (!tower)
        return false;
    m_pSystem->SetTowerState(tower, vis->visibility, vis->state);
    // Counted first so the index lands on the slot TowerAt reads: with capacity 6, the first tower
    // goes to 6 - 1 = 5.
    ++vis->towerCount;
    vis->records[vis->capacity - vis->towerCount] = tower;
    ++m_uTowersAdded;
    return true;
}

// Capacity, era, state, visibility and fade pair are kept, so the handle can be filled again at
// once.
void DynGeoVisSystem::Clear(DynGeoVis* vis)
{
    if (!Usable(vis))
        return;
    // The builds delete hidden records; the handle only forgets them.
    for (uint32_t i = 0; i < vis->wallRunCount; ++i)
        m_pSystem->HideWallRun(vis->Run(i));
    for (uint32_t i = 0; i < vis->towerCount; ++i)
        m_pSystem->HideTower(vis->TowerAt(i));
    std::fill(vis->records.begin(), vis->records.end(), nullptr);
    vis->wallRunCount = 0;
    vis->towerCount = 0;
}

// Does not check the handle; callers have already passed Usable.
void DynGeoVisSystem::Reapply(DynGeoVis* vis)
{
    for (uint32_t i = 0; i < vis->wallRunCount; ++i)
    {
        m_pSystem->SetWallRunEra(vis->Run(i), vis->era);
        m_pSystem->SetWallRunState(vis->Run(i), vis->visibility, vis->state);
    }
    for (uint32_t i = 0; i < vis->towerCount; ++i)
    {
        m_pSystem->SetTowerEra(vis->TowerAt(i), vis->era);
        m_pSystem->SetTowerState(vis->TowerAt(i), vis->visibility, vis->state);
    }
}

void DynGeoVisSystem::SetEra(DynGeoVis* vis, uint32_t era)
{
    if (!Usable(vis) || vis->era == era)
        return;
    vis->era = era;
    Reapply(vis);
}

void DynGeoVisSystem::SetState(DynGeoVis* vis, uint8_t state)
{
    if (!Usable(vis) || vis->state == state)
        return;
    vis->state = state;
    Reapply(vis);
}

void DynGeoVisSystem::SetVisibility(DynGeoVis* vis, uint32_t visibility, float delay, float duration)
{
    if (!Usable(vis) || vis->visibility == visibility)
        return;
    if (!vis->fade)
        vis->fade = m_pSystem->AllocateFadePair();
    if (vis->fade)
    {
        // The fades need the old visibility, so it is read before being overwritten below. Going
        // from 2 to 1 runs the model from 1 to 0 and the fog from 0 to 1; going from 0 to 2 raises
        // the model and leaves the fog at 0. Without a fade pair the new visibility is still
        // applied.
        const uint32_t old = vis->visibility;
        vis->fade->model.Start(delay, duration, old == 2 ? 1.0f : 0.0f, visibility == 2 ? 1.0f : 0.0f, true);
        vis->fade->fog.Start(delay, duration, old == 1 ? 1.0f : 0.0f, visibility == 1 ? 1.0f : 0.0f, true);
        m_pSystem->QueueFadePair(vis->fade);
    }
    vis->visibility = visibility;
    Reapply(vis);
}

// Follows the handle's current era, so it can change after SetEra; it needs no runs, and missing
// art gives 0.
float DynGeoVisSystem::GetWallHeight(const DynGeoVis* vis) const
{
    if (!Usable(vis))
        return 0.0f;
    const EraArtSet* art = m_pSystem->FindEraArtSet(vis->wallSet, vis->era);
    if (!art || art->pieceCount == 0 || !art->assets[1])
        return 0.0f;
    return art->assets[1]->bounds[5];
}

// The handle refuses changes from here on, and queued keeps a second call from listing it twice.
// Drop the pointer now: after Update, Create may give it to another owner.
void DynGeoVisSystem::Release(DynGeoVis* vis)
{
    if (!vis || vis->queued)
        return;
    vis->released = 1;
    vis->queued = 1;
    m_ReleaseList.push_back(vis);
}

void DynGeoVisSystem::Update()
{
    for (DynGeoVis* vis : m_ReleaseList)
    {
        if (!vis->released)
            continue;
        vis->released = 0; // so Clear reaches the records
        if (m_pSystem)
        {
            Clear(vis);
            m_pSystem->ReleaseFadePair(vis->fade);
        }
        *vis = DynGeoVis{};
        // The reset above also cleared queued, so the next owner can release the handle again.
        m_Free.push_back(vis);
        --m_uLive;
    }
    m_ReleaseList.clear();
}

// Owners release their handles first: only queued ones get their records hidden and fade pairs
// returned. Clearing the pool then invalidates every handle pointer.
void DynGeoVisSystem::Shutdown()
{
    Update();
    m_Free.clear();
    m_Pool.clear();
    m_uLive = 0;
    m_uRunsAdded = 0;
    m_uTowersAdded = 0;
}
} // namespace WorldView
