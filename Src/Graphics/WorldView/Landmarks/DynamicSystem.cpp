/*
 * Keeps wall runs and towers in pools and turns changes to them into queued builds. Callers
 * create, hide or alter a record under m_Lock, which sets flag bits and queues the record once;
 * nothing is built until Update. That call advances the fades, runs the queued builds, returns
 * deleted records to their pools, then uploads the curve buffers and applies pending decals.
 * Functions ending in Locked expect the lock to be held already, because a std::mutex can't be
 * taken twice by one thread. Load supplies the services the builds draw through, and Shutdown
 * hides what is left and runs a last update.
 */
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"

#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace WorldView
{
namespace
{
constexpr char16_t kLog[] = u"DynGeoLog.log";
constexpr uint32_t kDefaultEra = Platform::HashStringConstexpr("DEFAULT");

// The ramp stops once it reached its end.
void AdvanceRamp(FadeValue& ramp, float seconds)
{
    if (!ramp.active)
        return;
    ramp.Advance(seconds);
    if (ramp.finished)
        ramp.active = 0;
}
} // namespace

// The states are single bits, but the switch matches the whole value: 2 gives UNWORKED, while 0 or
// a mix such as 3 (worked and unworked) gives ANY.
uint32_t DynGeoStateHash(uint32_t state)
{
    switch (state)
    {
    case kDynGeoWorked:
        return Platform::HashStringConstexpr("WORKED");
    case kDynGeoUnworked:
        return Platform::HashStringConstexpr("UNWORKED");
    case kDynGeoPillaged:
        return Platform::HashStringConstexpr("PILLAGED");
    case kDynGeoConstruction:
        return Platform::HashStringConstexpr("CONSTRUCTION");
    case kDynGeoUnbuilt:
        return Platform::HashStringConstexpr("UNBUILT");
    default:
        return Platform::HashStringConstexpr("ANY");
    }
}

// Reuses the record given back last; otherwise the deque grows at its end, which leaves the
// addresses of existing records valid. The queues and the plot registry hold raw pointers, so a
// container that moves its elements would break them.
template <class T> T* DynamicSystem::Pool<T>::Take()
{
    T* record;
    if (!free.empty())
    {
        record = free.back();
        free.pop_back();
        *record = T();
    }
    else
        record = &records.emplace_back();
    // FadePair has no inUse member, so this is tested at compile time. Towers and runs need the
    // mark because loops over records also meet the free ones.
    if constexpr (requires { record->inUse; })
        record->inUse = true;
    ++live;
    return record;
}

template <class T> void DynamicSystem::Pool<T>::Give(T* record)
{
    *record = T(); // drops the record's arrays
    free.push_back(record);
    --live;
}

DynamicSystem::~DynamicSystem()
{
    m_Buffers.Shutdown();
}

void DynamicSystem::Init()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Services = {};
    m_PieceDraws.Shutdown();
    m_BendPieces = false;
}

void DynamicSystem::Load(const DynamicServices& services, const SplineStateDevice& splineStates)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Services = services;
    m_PieceDraws.Shutdown();
    m_BendPieces = splineStates.copy != nullptr;
    if (m_BendPieces)
        m_PieceDraws.Load(splineStates);
}

void DynamicSystem::SetDecals(DecalManager* decals)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Services.decals = decals;
}

void DynamicSystem::Create(TBufferDevice device)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Buffers.Configure(1, 41, device);
}

// Removes the records through the normal build path: a wall set of 0 asks for removal, and an
// update of 0 seconds runs those builds. Buffers, piece states and draw records go after it, since
// visuals being removed may still refer to them.
void DynamicSystem::Shutdown(uint32_t threadSlot)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    uint32_t towers = 0, runs = 0;
    for (Tower& tower : m_Towers.records)
        if (tower.inUse)
        {
            tower.wallSet = 0;
            tower.flags |= kDynGeoDirty;
            QueueTowerLocked(&tower);
            ++towers;
        }
    for (WallRun& run : m_WallRuns.records)
        if (run.inUse)
        {
            run.wallSet = 0;
            run.flags |= kDynGeoDirty;
            QueueWallRunLocked(&run);
            ++runs;
        }
    Platform::LogPrintf(kLog, "Context Shutdown:\n");
    Platform::LogPrintf(kLog, "%d towers, %d pieces\n", static_cast<int>(towers), static_cast<int>(runs));
    UpdateLocked(threadSlot, 0.0f);
    m_Buffers.Shutdown();
    m_PieceDraws.ReleaseStates();
    m_DrawRecords.Clear();
}

// A record that is already queued only gains the two bits, so it is still built once in the next
// update.
void DynamicSystem::RebuildAll()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (WallRun& run : m_WallRuns.records)
        if (run.inUse)
        {
            run.flags |= kDynGeoRefit | kDynGeoDirty;
            QueueWallRunLocked(&run);
        }
    for (Tower& tower : m_Towers.records)
        if (tower.inUse)
        {
            tower.flags |= kDynGeoRefit | kDynGeoDirty;
            QueueTowerLocked(&tower);
        }
}

// An exact era match wins wherever it stands in the array, hence two passes; only then is a
// DEFAULT entry looked for. Null means no art consumer, an unknown wall set, or a set with neither
// era. No lock is taken, so code holding m_Lock can call this.
const EraArtSet* DynamicSystem::FindEraArtSet(uint32_t wallSet, uint32_t era) const
{
    const WallSet* set = m_Services.art ? m_Services.art->FindWallSet(wallSet) : nullptr;
    if (!set)
        return nullptr;
    for (uint32_t i = 0; i < set->eraArtSetCount; ++i)
        if (set->eraArtSets[i].era == era)
            return &set->eraArtSets[i];
    for (uint32_t i = 0; i < set->eraArtSetCount; ++i)
        if (set->eraArtSets[i].era == kDefaultEra)
            return &set->eraArtSets[i];
    return nullptr;
}

bool DynamicSystem::IsWallBuilding(uint32_t building) const
{
    return m_Services.art && m_Services.art->FindWallSetByGameplayName(building) != 0;
}

Tower* DynamicSystem::CreateTower(uint32_t wallSet, uint32_t era, ZhqVector3 position, ZhqVector2 facing, uint8_t kind,
                                  FadePair* fade, bool plotFlag)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Tower* tower = m_Towers.Take();
    tower->wallSet = wallSet;
    tower->era = era;
    tower->position = position;
    tower->facing = facing;
    // Keeps the low three bits, so kinds run from 0 to 7; 9 would be stored as 1.
    tower->kind = static_cast<uint8_t>(kind & 7);
    tower->fade = fade;
    tower->flags = static_cast<uint8_t>(kDynGeoDirty | (plotFlag ? kDynGeoPlotFlag : 0));
    QueueTowerLocked(tower);
    return tower;
}

WallRun* DynamicSystem::CreateWallRun(uint32_t wallSet, uint32_t era, const WallCurve& curve, FadePair* fade,
                                      bool plotFlag)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    WallRun* run = m_WallRuns.Take();
    run->wallSet = wallSet;
    run->era = era;
    run->curve = curve;
    run->fade = fade;
    run->flags = static_cast<uint8_t>(kDynGeoDirty | (plotFlag ? kDynGeoPlotFlag : 0));
    QueueWallRunLocked(run);
    return run;
}

// The record isn't freed here: it waits in the queue, and an update returns it to the pool if it
// carries kDynGeoDelete after its build. The caller should drop its pointer, as the pool may hand
// the same record out again.
void DynamicSystem::HideTower(Tower* tower)
{
    if (!tower)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    tower->wallSet = 0;
    tower->flags |= kDynGeoDirty;
    QueueTowerLocked(tower);
}

void DynamicSystem::HideWallRun(WallRun* run)
{
    if (!run)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    run->wallSet = 0;
    run->flags |= kDynGeoDirty;
    QueueWallRunLocked(run);
}

void DynamicSystem::SetTowerEra(Tower* tower, uint32_t era)
{
    if (!tower)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    tower->era = era;
    tower->flags |= kDynGeoDirty;
    QueueTowerLocked(tower);
}

void DynamicSystem::SetWallRunEra(WallRun* run, uint32_t era)
{
    if (!run)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    run->era = era;
    // Unlike a tower, a run is also fitted again, because its pieces take their sizes from the
    // era's art.
    run->flags |= kDynGeoDirty | kDynGeoRefit;
    QueueWallRunLocked(run);
}

void DynamicSystem::SetTowerState(Tower* tower, uint32_t visibility, uint8_t state)
{
    if (!tower)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    // Replaces the two visibility bits and keeps the others. With flags 0x45 (plot flag, queued,
    // visibility 1) and a new visibility of 2, clearing gives 0x44 and merging gives 0x66; the
    // queued bit survives, so the record isn't queued twice.
    tower->flags = static_cast<uint8_t>((tower->flags & ~kDynGeoVisibilityMask) | (visibility & 3) | kDynGeoDirty);
    tower->state = state;
    QueueTowerLocked(tower);
}

void DynamicSystem::SetWallRunState(WallRun* run, uint32_t visibility, uint8_t state)
{
    if (!run)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    run->flags = static_cast<uint8_t>((run->flags & ~kDynGeoVisibilityMask) | (visibility & 3) | kDynGeoDirty);
    run->state = state;
    QueueWallRunLocked(run);
}

FadePair* DynamicSystem::AllocateFadePair()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_FadePairs.Take();
}

void DynamicSystem::QueueFadePair(FadePair* pair)
{
    if (!pair)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    QueueFadePairLocked(pair);
}

// The queued mark keeps a pair in the list once; listed twice, its ramps would advance twice in a
// frame.
void DynamicSystem::QueueFadePairLocked(FadePair* pair)
{
    if (pair->queued)
        return;
    pair->queued = true;
    m_FadeList.push_back(pair);
}

// The pair goes back to the pool at the end of the next update, not now, so records sharing it can
// still read it during that update's builds.
void DynamicSystem::ReleaseFadePair(FadePair* pair)
{
    if (!pair)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    pair->released = true;
    QueueFadePairLocked(pair);
}

void DynamicSystem::QueueTower(Tower* tower)
{
    if (!tower)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    QueueTowerLocked(tower);
}

void DynamicSystem::QueueWallRun(WallRun* run)
{
    if (!run)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    QueueWallRunLocked(run);
}

void DynamicSystem::QueueTowerLocked(Tower* tower)
{
    if (tower->flags & kDynGeoQueued)
        return;
    tower->flags |= kDynGeoQueued;
    m_TowerQueue.push_back(tower);
}

void DynamicSystem::QueueWallRunLocked(WallRun* run)
{
    if (run->flags & kDynGeoQueued)
        return;
    run->flags |= kDynGeoQueued;
    m_WallRunQueue.push_back(run);
}

// Running fades don't count: a pair waiting in m_FadeList alone gives false.
bool DynamicSystem::HasPendingWork() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return !m_WallRunQueue.empty() || !m_TowerQueue.empty();
}

void DynamicSystem::Update(uint32_t threadSlot, float seconds)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    UpdateLocked(threadSlot, seconds);
}

void DynamicSystem::UpdateLocked(uint32_t threadSlot, float seconds)
{
    // In the log, D counts wall runs and S counts towers.
    if (!m_WallRunQueue.empty() || !m_TowerQueue.empty())
        Platform::LogPrintf(kLog, "U: %d D, %d S\n", static_cast<int>(m_WallRunQueue.size()),
                            static_cast<int>(m_TowerQueue.size()));
    // Fades move first so the builds below see this frame's values. A released pair is stopped
    // instead and keeps the values it had.
    for (FadePair* pair : m_FadeList)
    {
        if (pair->released)
            pair->model.active = pair->fog.active = 0;
        AdvanceRamp(pair->model, seconds);
        AdvanceRamp(pair->fog, seconds);
    }

    // A record whose build queued it again (a fade still running) stays, its dirty bit cleared.
    auto walk = [](auto& queue, auto& pool, auto&& build, auto&& discard) {
        for (size_t i = 0; i < queue.size(); ++i)
            build(*queue[i]);
        uint32_t freed = 0;
        size_t kept = 0;
        // Compacts the queue in place; kept never passes the record being read. Of five records
        // with one marked for deletion and two still queued, freed ends at 1, kept at 2, and the
        // other two simply leave the queue.
        for (auto* record : queue)
        {
            if (record->flags & kDynGeoDelete)
            {
                discard(*record);
                pool.Give(record);
                ++freed;
            }
            else if (record->flags & kDynGeoQueued)
            {
                record->flags &= static_cast<uint8_t>(~kDynGeoDirty);
                queue[kept++] = record;
            }
        }
        queue.resize(kept);
        return freed;
    };
    const uint32_t freedRuns = walk(
        m_WallRunQueue, m_WallRuns, [&](WallRun& run) { BuildWallRun(run, threadSlot); }, [](WallRun&) {});
    const uint32_t freedTowers = walk(
        m_TowerQueue, m_Towers, [&](Tower& tower) { BuildTower(tower, threadSlot); }, [](Tower&) {});
    if (freedRuns + freedTowers > 0)
        Platform::LogPrintf(kLog, "K: %d D, %d S\n", static_cast<int>(freedRuns), static_cast<int>(freedTowers));

    // Pairs are returned only after both walks are done with them. A pair with either ramp running
    // stays for the next frame; one with both ended clears queued, so a later QueueFadePair can
    // list it again.
    size_t kept = 0;
    for (FadePair* pair : m_FadeList)
    {
        if (pair->released)
            m_FadePairs.Give(pair);
        else if (!pair->model.active && !pair->fog.active)
            pair->queued = false;
        else
            m_FadeList[kept++] = pair;
    }
    m_FadeList.resize(kept);

    // Comes after the walks so the curves and decals of this update's builds go out in the same
    // call, not a frame later.
    m_Buffers.Upload(threadSlot);
    if (m_Services.decals)
        m_Services.decals->ApplyPending();
}

DynamicSystem::Counts DynamicSystem::GetCounts() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // The order must follow the fields of Counts. Live totals include hidden records until an
    // update frees them.
    return {m_Towers.live,
            m_WallRuns.live,
            m_FadePairs.live,
            static_cast<uint32_t>(m_FadeList.size()),
            static_cast<uint32_t>(m_TowerQueue.size()),
            static_cast<uint32_t>(m_WallRunQueue.size())};
}
} // namespace WorldView
