/*
 * Keeps one farm record for each occupied map plot and turns changes to it into visuals over two
 * updates. Setters write to a record's pending values and queue it; SyncUpdate copies them to the
 * snapshot and creates a job. RunLayoutJobs and then RunRouteClearanceJobs execute the jobs, and
 * the following SyncUpdate swaps the visuals, frees removed farms and starts the next batch.
 * Records live in blocks with a free list, so the plot slots, queues and jobs can hold plain
 * pointers. Load comes before Create, which needs the art to build the pattern tiles.
 */
#include "Graphics/WorldView/Landmarks/FarmSystem.h"

#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmLayout.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"

#include <new>

namespace WorldView
{
namespace
{

FarmRecord* NextFree(const FarmRecord& farm)
{
    // While a record is free, its plotKey holds the address of the next free record, so the key of
    // a free record must not be used as a plot.
    return reinterpret_cast<FarmRecord*>(static_cast<uintptr_t>(farm.plotKey));
}
} // namespace

struct FarmSystem::Block
{
    // Addresses stay fixed until Shutdown frees the block; m_Plots, m_Dirty, m_Fades and the jobs
    // rely on that.
    FarmRecord records[kRecordsPerBlock];
    Block* next = nullptr;
};

void FarmJob::Execute(int32_t workerIndex)
{
    if (mode == FarmJobMode::Layout)
        context->LayoutFarm(*farm, workerIndex);
    else
        context->ClearRoutes(*farm, workerIndex);
}

FarmSystem::FarmSystem() = default;

FarmSystem::~FarmSystem()
{
    // Visuals and jobs go before the job list, and the job set goes last. No job can still be
    // running, because PushJobs waits for its batch before it returns.
    Shutdown(0);
    Reset();
    Platform::JobManager::DestroyJobSet(&m_JobSet);
}

void FarmSystem::Reset()
{
    // Zero means there is no list, so a repeated call frees nothing.
    if (m_JobList != 0)
        Platform::JobManager::FreeJobList(m_JobList);
    m_JobList = 0;
}

void FarmSystem::Load(const FarmArtDefinitions* art, Graphics::ModelVisSystem* modelVis,
                      Graphics::FOWMeshVisSystem* fogMeshVis, BlockerDatabase* blockers)
{
    // Gives back the list of an earlier load before a new one takes its place.
    Reset();
    m_JobList = Platform::JobManager::CreateJobList();
    m_Context.art = art;
    m_Context.modelVis = modelVis;
    m_Context.fogMeshVis = fogMeshVis;
    m_Context.blockers = blockers;
}

bool FarmSystem::Create(const FarmMapInfo& map, PlotGrid* plotGrid, Platform::Allocator* allocator)
{
    return Create(map, plotGrid, FarmServices{}, allocator);
}

bool FarmSystem::Create(const FarmMapInfo& map, PlotGrid* plotGrid, const FarmServices& services,
                        Platform::Allocator* allocator)
{
    // The old map goes first, while m_Allocator is still the one its memory came from. A failure
    // further down therefore leaves an empty system and not the previous map.
    Shutdown(0);
    if (map.width <= 0 || map.height <= 0)
        return false;
    m_Allocator = allocator ? allocator : Platform::GetDefaultAllocator();
    // Widened before multiplying: 65536 by 65536 plots would wrap to 0 in 32 bits.
    const uint64_t count = static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height);
    m_Plots = static_cast<std::atomic<FarmRecord*>*>(
        m_Allocator->Allocate(count * sizeof(std::atomic<FarmRecord*>), alignof(std::atomic<FarmRecord*>)));
    // Width and height are still zero from Shutdown at this point, so lookups go on finding
    // nothing.
    if (!m_Plots)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        new (&m_Plots[i]) std::atomic<FarmRecord*>(nullptr);
    m_Width = map.width;
    m_Height = map.height;
    m_WrapsX = map.wrapsX;
    m_AddedCount = 0;
    m_Context.width = map.width;
    m_Context.height = map.height;
    m_Context.wrapsX = map.wrapsX;
    m_Context.plotSize = map.plotSize;
    for (int row = 0; row < 4; ++row)
    {
        const ZhqVector4& r = (&map.hexToWorld.mRow0)[row];
        m_Context.hexToWorld[row][0] = r.x;
        m_Context.hexToWorld[row][1] = r.y;
        m_Context.hexToWorld[row][2] = r.z;
        m_Context.hexToWorld[row][3] = r.w;
    }
    m_Context.worldToHex = map.worldToHex;
    m_Context.cellOrigin[0] = map.cellOrigin[0];
    m_Context.cellOrigin[1] = map.cellOrigin[1];
    m_Context.plotGrid = plotGrid;
    m_Context.heights = services.heights;
    m_Context.visibility = services.visibility;
    m_Context.featureGrid = services.featureGrid;
    m_Context.visModels = &m_VisModels;
    m_Context.decalTemplates = &m_DecalTemplates;
    // Doubles as the sign that m_Decals was initialised; SyncUpdate and Shutdown test it before
    // they touch the store.
    m_Context.decals = nullptr;
    if (services.decalStores)
    {
        m_Decals.Init(services.decalWorld, services.decalColumns, services.decalRows, services.decalStores,
                      "FarmSystem");
        m_Context.decals = &m_Decals;
    }
    m_Totals = {};
    // Depends on the art set by Load. A later Load does not build the tiles, so the map has to be
    // created again after it.
    if (m_Context.art)
        m_Context.tiles.Build(m_Context.art->Patterns(), map.width, map.height, map.wrapsX, *m_Allocator,
                              kFarmTileSeed);
    m_Fades.clear();
    return true;
}

void FarmSystem::Shutdown(uint32_t worker)
{
    // Runs while the context still has its services and decal store. Farms that were removed but
    // not yet freed are not marked free, so their visuals go here too.
    for (Block* block = m_Blocks; block; block = block->next)
        for (FarmRecord& farm : block->records)
            if (!farm.free)
                m_Context.ReleaseVisuals(farm, worker);
    while (m_Blocks)
    {
        Block* next = m_Blocks->next;
        m_Blocks->~Block();
        m_Allocator->Free(m_Blocks);
        m_Blocks = next;
    }
    // The links pointed into the blocks just freed.
    m_FreeList = nullptr;
    m_BlockCount = 0;
    m_LiveCount = 0;
    m_Dirty.clear();
    DestroyJobs();
    m_Fades.clear();
    if (m_Plots)
        m_Allocator->Free(m_Plots);
    m_Plots = nullptr;
    m_Width = m_Height = 0;
    // Null before the first Create; the frees above are not reached then, as there are no blocks
    // and no plots.
    if (m_Allocator)
        m_Context.tiles.Release(*m_Allocator);
    // The removed sets go from the store, then the store leaves the terrain's list.
    if (m_Context.decals)
    {
        m_Decals.ApplyPending();
        m_Decals.Shutdown();
    }
    m_Context.decals = nullptr;
    m_DecalTemplates.Clear();
    m_Context.heights = nullptr;
    m_Context.visibility = nullptr;
    m_Context.featureGrid = nullptr;
}

int64_t FarmSystem::Slot(uint64_t plotKey) const
{
    if (!m_Plots)
        return -1;
    // The low half of the key is x and the high half y, both signed. On a wrapping map 10 plots
    // wide, x = -1 becomes 9, and with y = 2 the slot is 29. Without wrapping, -1 is off the map;
    // y does not wrap in either case.
    int64_t x = static_cast<int32_t>(static_cast<uint32_t>(plotKey));
    const int64_t y = static_cast<int32_t>(static_cast<uint32_t>(plotKey >> 32));
    if (m_WrapsX)
        x = ((x % m_Width) + m_Width) % m_Width;
    if (x < 0 || x >= m_Width || y < 0 || y >= m_Height)
        return -1;
    return y * m_Width + x;
}

FarmRecord* FarmSystem::FindRecord(uint64_t plotKey) const
{
    const int64_t slot = Slot(plotKey);
    // Pairs with the release store in AddFarm, so a thread that sees the pointer also sees the
    // filled record.
    return slot < 0 ? nullptr : m_Plots[slot].load(std::memory_order_acquire);
}

const FarmRecord* FarmSystem::Find(uint64_t plotKey) const
{
    return FindRecord(plotKey);
}

FarmRecord* FarmSystem::TakeRecord()
{
    // Adds a block when the list has run dry and gives null if that fails. The record is handed
    // out with its free mark and link still in it, so the caller has to construct it anew.
    if (!m_FreeList)
    {
        void* memory = m_Allocator->Allocate(sizeof(Block), alignof(Block));
        if (!memory)
            return nullptr;
        Block* block = new (memory) Block;
        block->next = m_Blocks;
        m_Blocks = block;
        ++m_BlockCount;
        // Pushed last to first, so the block's first record is handed out first.
        for (uint32_t i = kRecordsPerBlock; i-- > 0;)
        {
            FarmRecord& farm = block->records[i];
            farm.free = 1;
            farm.plotKey = reinterpret_cast<uintptr_t>(m_FreeList);
            m_FreeList = &farm;
        }
    }
    FarmRecord* farm = m_FreeList;
    // The link is read now, before the caller overwrites plotKey.
    m_FreeList = NextFree(*farm);
    ++m_LiveCount;
    return farm;
}

void FarmSystem::FreeRecord(FarmRecord& farm)
{
    // The visuals must be released beforehand, and the plot key is lost here.
    farm.free = 1;
    farm.plotKey = reinterpret_cast<uintptr_t>(m_FreeList);
    m_FreeList = &farm;
    --m_LiveCount;
}

void FarmSystem::Queue(FarmRecord& farm)
{
    // The flag keeps a record in m_Dirty at most once: setting owner and era in the same frame
    // gives one job. SyncUpdate clears it when it takes the values over.
    if (farm.pending.flags & kFarmQueued)
        return;
    farm.pending.flags |= kFarmQueued;
    m_Dirty.push_back(&farm);
}

void FarmSystem::CancelFades(FarmRecord& farm)
{
    // The fade values stay where they are; the record leaves m_Fades in the next SyncUpdate unless
    // a new fade starts first.
    farm.modelFade.active = 0;
    farm.fogMeshFade.active = 0;
}

void FarmSystem::AddFarm(uint32_t, uint64_t plotKey, uint32_t improvementHash)
{
    const int64_t slot = Slot(plotKey);
    // A plot off the map or one that already has a farm is left alone.
    if (slot < 0 || m_Plots[slot].load(std::memory_order_relaxed))
        return;
    FarmRecord* farm = TakeRecord();
    if (!farm)
        return;
    new (farm) FarmRecord;
    farm->plotKey = plotKey;
    farm->modelFade.Stop();
    farm->fogMeshFade.Stop();
    farm->pending.improvement = improvementHash;
    Queue(*farm);
    ++m_AddedCount;
    // Published last, so that FindRecord on another thread cannot reach a half-filled record.
    m_Plots[slot].store(farm, std::memory_order_release);
}

void FarmSystem::RemoveFarm(uint32_t, uint64_t plotKey)
{
    const int64_t slot = Slot(plotKey);
    FarmRecord* farm = slot < 0 ? nullptr : m_Plots[slot].load(std::memory_order_relaxed);
    if (!farm)
        return;
    // The record outlives this call, because its visuals still exist. It passes through one more
    // job with the removed flag and is freed by the SyncUpdate after that. Its slot is emptied at
    // once, so a new farm can take the plot in the meantime with a record of its own.
    farm->pending.flags |= kFarmRemoved;
    CancelFades(*farm);
    Queue(*farm);
    m_Plots[slot].store(nullptr, std::memory_order_release);
}

template <class Value> void FarmSystem::SetPending(uint64_t plotKey, Value FarmValues::*field, Value value)
{
    FarmRecord* farm = FindRecord(plotKey);
    // Compared with pending and not with the snapshot, so repeating the latest value costs no
    // rebuild.
    if (!farm || farm->pending.*field == value)
        return;
    farm->pending.*field = value;
    CancelFades(*farm);
    Queue(*farm);
}

void FarmSystem::SetOwner(uint32_t, uint64_t plotKey, uint32_t player)
{
    SetPending(plotKey, &FarmValues::owner, player);
}

void FarmSystem::SetResource(uint32_t, uint64_t plotKey, uint32_t resourceHash)
{
    SetPending(plotKey, &FarmValues::resource, resourceHash);
}

void FarmSystem::SetState(uint32_t, uint64_t plotKey, uint8_t state)
{
    SetPending(plotKey, &FarmValues::state, state);
}

void FarmSystem::SetEra(uint32_t, uint64_t plotKey, uint32_t era)
{
    SetPending(plotKey, &FarmValues::era, era);
}

void FarmSystem::StartVisibilityFade(FarmRecord& farm, uint32_t visibility, float duration, float delay)
{
    // Asking again for the same visibility lets a running fade go on instead of restarting it.
    if (visibility == (farm.pending.flags & kFarmVisibilityMask))
        return;
    farm.pending.flags =
        static_cast<uint8_t>((farm.pending.flags & ~kFarmVisibilityMask) | (visibility & kFarmVisibilityMask));
    // Value 2 brings the model in and value 1 the fog mesh; with 0 both go out. Each fade starts
    // from its present value, so going from 2 to 1 with the model at 0.4 takes it from 0.4 to 0
    // without a jump.
    farm.modelFade.Start(delay, duration, farm.modelFade.value, visibility == 2 ? 1.0f : 0.0f, true);
    farm.fogMeshFade.Start(delay, duration, farm.fogMeshFade.value, visibility == 1 ? 1.0f : 0.0f, true);
    Queue(farm);
}

void FarmSystem::SetVisibility(uint32_t, uint64_t plotKey, uint32_t visibility, float duration, float delay)
{
    if (FarmRecord* farm = FindRecord(plotKey))
        StartVisibilityFade(*farm, visibility, duration, delay);
}

void FarmSystem::SetAllVisibility(uint32_t, uint32_t visibility)
{
    for (Block* block = m_Blocks; block; block = block->next)
        for (FarmRecord& farm : block->records)
            if (!farm.free)
                StartVisibilityFade(farm, visibility, 0.0f, 0.0f);
}

void FarmSystem::SetEraForPlayer(uint32_t worker, uint32_t player, uint32_t era)
{
    const int64_t count = static_cast<int64_t>(m_Width) * m_Height;
    for (int64_t slot = 0; m_Plots && slot < count; ++slot)
    {
        FarmRecord* farm = m_Plots[slot].load(std::memory_order_relaxed);
        // Looks at the pending owner, so a change of owner made earlier in the same frame already
        // counts.
        if (farm && farm->pending.owner == player)
            SetEra(worker, farm->plotKey, era);
    }
}

void FarmSystem::PushJobs(const char* name)
{
    bool pushed = false;
    for (const std::unique_ptr<FarmJob>& job : m_Jobs)
    {
        // A removed farm keeps its job for the cleanup in SyncUpdate but needs no layout or route
        // work.
        if (job->farm->snapshot.flags & kFarmRemoved)
            continue;
        if (m_JobList == 0)
        {
            // Without a job list (no load), the pass still runs, on this thread.
            job->Execute(0);
            continue;
        }
        Platform::JobManager::PushJobOntoList(m_JobList, job.get(), &m_JobSet,
                                              Platform::JobDescriptor{name, kDescriptorWord});
        pushed = true;
    }
    // Nothing is spawned or waited for when the jobs were all skipped or ran on this thread.
    if (!pushed)
        return;
    Platform::JobManager::SpawnList(m_JobList);
    // Blocks until the batch is done, so callers may read and change the records straight
    // afterwards.
    Platform::JobManager::Wait(&m_JobSet);
}

void FarmSystem::RunLayoutJobs()
{
    if (m_Jobs.empty())
        return;
    for (const std::unique_ptr<FarmJob>& job : m_Jobs)
    {
        // Done for the whole batch before any layout job runs. When a plot lost its farm and got a
        // new one in the same frame, the old farmstead is gone before the new one is placed.
        if ((job->farm->snapshot.flags & kFarmRemoved) && m_Context.plotGrid)
            m_Context.plotGrid->RemoveLargeItems(job->farm->plotKey, kFarmsteadItemKinds);
        job->mode = FarmJobMode::Layout;
    }
    PushJobs("FarmUpdateJob_PreRoutes");
}

void FarmSystem::RunRouteClearanceJobs()
{
    if (m_Context.plotGrid)
    {
        const PlotKeyList dirty = m_Context.plotGrid->GetDirtyPlots();
        for (uint32_t i = 0; i < dirty.count; ++i)
        {
            const uint64_t key = dirty.keys[i];
            if (!m_Context.plotGrid->IsPlotDirty(key, 0, kRoutePolygonItemKinds))
                continue;
            FarmRecord* farm = FindRecord(key);
            // A queued snapshot means the farm already has a job in this batch. Setting the flag
            // below also covers a key that turns up twice in the dirty list.
            if (!farm || (farm->snapshot.flags & kFarmQueued))
                continue;
            farm->snapshot.flags |= kFarmQueued;
            auto job = std::make_unique<FarmJob>(*farm, m_Context);
            job->mode = FarmJobMode::RouteClearance;
            m_Jobs.push_back(std::move(job));
        }
    }
    if (m_Jobs.empty())
        return;
    // Jobs left over from RunLayoutJobs are switched as well, so freshly laid out farms get their
    // routes cleared too. The layout pass has to come first, since it would turn the jobs added
    // here into layout jobs.
    for (const std::unique_ptr<FarmJob>& job : m_Jobs)
        job->mode = FarmJobMode::RouteClearance;
    PushJobs("FarmUpdateJob");
}

void FarmSystem::CountBuilt(const FarmRecord& farm)
{
    // Totals add up over builds and restart in Create: a farm rebuilt three times counts three
    // times.
    ++m_Totals.built;
    m_Totals.fields += farm.fieldCount;
    m_Totals.farmsteads += farm.hasFarmstead;
    for (uint32_t i = 0; i < farm.instanceCount; ++i)
        m_Totals.hiddenByRoutes += (farm.instances[i].packed & kFarmInstanceHidden) ? 1 : 0;
}

void FarmSystem::DestroyJobs()
{
    m_Jobs.clear();
}

void FarmSystem::SyncUpdate(uint32_t worker, float seconds)
{
    // Fades are handled before the jobs, so a removed farm leaves m_Fades before its record is
    // freed below. The list is packed in place: if the middle one of three has finished, the third
    // moves to index 1 and the size becomes 2.
    size_t kept = 0;
    for (FarmRecord* farm : m_Fades)
    {
        const bool running = farm->modelFade.active || farm->fogMeshFade.active;
        if (running && !(farm->snapshot.flags & kFarmRemoved))
        {
            m_Context.AdvanceFades(*farm, worker, seconds);
            m_Fades[kept++] = farm;
        }
        else
            farm->inFadeList = 0;
    }
    m_Fades.resize(kept);

    for (const std::unique_ptr<FarmJob>& job : m_Jobs)
    {
        FarmRecord& farm = *job->farm;
        // Opens the farm for a new route clearance job; left set, RunRouteClearanceJobs would skip
        // it from now on.
        farm.snapshot.flags &= static_cast<uint8_t>(~kFarmQueued);
        // The old visuals go before new ones are built from the results of the job.
        m_Context.ReleaseVisuals(farm, worker);
        if (farm.snapshot.flags & kFarmRemoved)
            FreeRecord(farm);
        else
        {
            m_Context.BuildVisuals(farm, worker);
            CountBuilt(farm);
        }
    }
    DestroyJobs();
    if (m_Context.decals)
        m_Decals.ApplyPending();

    for (FarmRecord* farm : m_Dirty)
    {
        // From here on setters change pending alone, and the snapshot keeps the values this job
        // was made for. Clearing the queued flag in pending lets later changes queue the farm for
        // the next batch.
        farm->snapshot = farm->pending;
        farm->pending.flags &= static_cast<uint8_t>(~kFarmQueued);
        farm->snapshot.flags |= kFarmQueued;
        auto job = std::make_unique<FarmJob>(*farm, m_Context);
        m_Jobs.push_back(std::move(job));
        // Without the inFadeList test, a farm changed twice during one fade would be listed twice
        // and advance at double speed.
        if ((farm->modelFade.active || farm->fogMeshFade.active) && !farm->inFadeList)
        {
            farm->inFadeList = 1;
            m_Fades.push_back(farm);
        }
    }
    m_Dirty.clear();
}

void FarmSystem::RefreshAll(uint32_t worker)
{
    // Removed farms have to be finished here: their slots are already empty, so the loop over the
    // plots below cannot reach them.
    for (const std::unique_ptr<FarmJob>& job : m_Jobs)
        if (job->farm->snapshot.flags & kFarmRemoved)
        {
            m_Context.ReleaseVisuals(*job->farm, worker);
            FreeRecord(*job->farm);
        }
        else
            job->farm->snapshot.flags &= static_cast<uint8_t>(~kFarmQueued);
    DestroyJobs();
    // The marks go along with the list, or SyncUpdate would take these farms for listed and not
    // add their next fade.
    for (FarmRecord* farm : m_Fades)
        farm->inFadeList = 0;
    m_Fades.clear();
    const int64_t count = static_cast<int64_t>(m_Width) * m_Height;
    for (int64_t slot = 0; m_Plots && slot < count; ++slot)
        if (FarmRecord* farm = m_Plots[slot].load(std::memory_order_relaxed))
        {
            // Visuals disappear now and come back when the SyncUpdate after next builds them;
            // farms already waiting in m_Dirty are not queued twice.
            CancelFades(*farm);
            m_Context.ReleaseVisuals(*farm, worker);
            Queue(*farm);
        }
}
} // namespace WorldView
