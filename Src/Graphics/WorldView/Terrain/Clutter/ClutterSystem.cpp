/*
 * Owns the clutter patches and brings them up to date once per frame. Changes to a patch, its
 * plots' visibility or the art definitions only set flags and queue jobs; Update runs those jobs
 * on the workers, waits for them, then recycles removed patches and applies the queued decal
 * changes. A per-plot index of patch lists finds the patches a plot change touches. The pending
 * flag keeps a patch to one queued job, which matters because jobs write their patch without a
 * lock. Create must come before patches are made, and Shutdown waits for running jobs before it
 * frees anything.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"

#include "App/Engine/PlotMask.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPatchJob.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Platform::JobDescriptor kUpdateJob = {"Clutter_Update_Job", 0};
constexpr Platform::JobDescriptor kBlockerJob = {"Clutter_Blocker_Job", 0};
constexpr uint32_t kAnyBlockerKind = 0xFF;
} // namespace

ClutterSystem::ClutterSystem() = default;

// Shutdown returns early when nothing was created, so the job set is destroyed here in either
// case.
ClutterSystem::~ClutterSystem()
{
    Shutdown();
    Platform::JobManager::DestroyJobSet(&m_JobSet);
}

void ClutterSystem::Init()
{
    m_Chunks.clear();
    m_FreePatches.clear();
    m_uLive = 0;
    FreeIndex();
    m_bRemovalPending = false;
    // No vis of the last world names these any more.
    m_VisModels.Clear();
}

void ClutterSystem::Create(const ClutterCreateInfo& info)
{
    m_Create = info;
    m_Grid = info.grid;
    // Patches store their home plot in 16 bits, so the map size is capped to fit.
    m_iWidth = static_cast<int32_t>(std::min<uint32_t>(info.grid.columns, 0xFFFF));
    m_iHeight = static_cast<int32_t>(std::min<uint32_t>(info.grid.rows, 0xFFFF));
    m_bWrap = info.grid.wraps == 1;
    m_Decals.Init(info.decalWorld, info.decalColumns, info.decalRows, info.decalStores, "ClutterSystem");
    m_fMapSpan2 = ClutterMapSpan2(m_iWidth, m_iHeight);
    m_Geometry = MakeClutterHexGeometry(info.grid);
    const size_t plots = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    m_Visibility.assign(plots, 0);
    FreeIndex();
    // The parentheses clear the array, so each plot starts with an empty list.
    m_ppIndex = plots ? new IndexNode*[plots]() : nullptr;
    m_uBlockerVersion = 0;
    m_bCreated = true;
}

void ClutterSystem::Load(const ClutterServices& services)
{
    m_Services = services;
}

void ClutterSystem::Release()
{
    m_Services = ClutterServices{};
}

void ClutterSystem::Shutdown()
{
    if (!m_bCreated)
        return;
    // Running jobs still write patches and decal queues, so nothing may be freed before they
    // finish.
    Platform::JobManager::Wait(&m_JobSet);
    const uint32_t worker = static_cast<uint32_t>(std::max(0, Platform::JobManager::GetWorkerIndex()));
    // Decal removals are only queued here. ApplyPending carries them out, which has to happen
    // before the patches and the decal system go.
    ForEachPatch([&](const ClutterPatch& patch) {
        if (patch.decals)
            m_Decals.RemoveDecalSet(worker, patch.decals);
    });
    m_Decals.ApplyPending();
    m_Chunks.clear();
    m_FreePatches.clear();
    m_uLive = 0;
    m_UpdateJobs.clear();
    m_FreeJobs.clear();
    m_JobPool.clear();
    m_BlockerJobs.clear();
    m_Decals.Shutdown();
    FreeIndex();
    m_Visibility.clear();
    m_Visibility.shrink_to_fit();
    m_bRemovalPending = false;
    m_bCreated = false;
}

int64_t ClutterSystem::PlotIndex(int64_t x, int64_t y) const
{
    return ClutterPlotIndex(x, y, m_iWidth, m_iHeight, m_bWrap);
}

uint8_t ClutterSystem::GetVisibility(int32_t x, int32_t y) const
{
    const int64_t plot = PlotIndex(x, y);
    return plot < 0 || m_Visibility.empty() ? 0 : m_Visibility[static_cast<size_t>(plot)];
}

ClutterPatch* ClutterSystem::TakePatch()
{
    if (m_FreePatches.empty())
    {
        m_Chunks.push_back(std::make_unique<ClutterPatch[]>(kPatchesPerChunk));
        ClutterPatch* chunk = m_Chunks.back().get();
        // Pushed in reverse so that patches are handed out from the start of the chunk. Chunks are
        // never moved or freed singly, so a patch's address holds until Init or Shutdown.
        for (uint32_t i = kPatchesPerChunk; i-- > 0;)
            m_FreePatches.push_back(&chunk[i]);
    }
    ClutterPatch* patch = m_FreePatches.back();
    m_FreePatches.pop_back();
    *patch = ClutterPatch{};
    patch->inPool = false;
    ++m_uLive;
    return patch;
}

// The index must no longer name the patch by now, or its plots would lead to whichever patch
// reuses the memory. Update ensures this by sweeping before it returns any.
void ClutterSystem::ReturnPatch(ClutterPatch& patch)
{
    patch = ClutterPatch{};
    m_FreePatches.push_back(&patch);
    --m_uLive;
}

ClutterSystem::IndexNode* ClutterSystem::TakeNode()
{
    // An empty free list is refilled with a whole block, chained in order with the last node
    // ending the list. Nodes are not given back one by one; FreeIndex releases them together.
    if (!m_pFreeNode)
    {
        m_NodeBlocks.push_back(std::make_unique<IndexNode[]>(kNodesPerBlock));
        IndexNode* block = m_NodeBlocks.back().get();
        for (uint32_t i = 0; i < kNodesPerBlock; ++i)
            block[i].next = i + 1 < kNodesPerBlock ? &block[i + 1] : nullptr;
        m_pFreeNode = block;
    }
    IndexNode* node = m_pFreeNode;
    m_pFreeNode = node->next;
    *node = IndexNode{};
    return node;
}

// Adds the patch to a plot's list once, even if the same plot is named twice, as happens when the
// neighbours of a very narrow wrapping map coincide. The whole chain is searched for the patch
// before a gap is filled, because SweepRemoved leaves gaps ahead of entries still in use.
void ClutterSystem::Enter(int64_t plot, ClutterPatch* patch)
{
    IndexNode** link = &m_ppIndex[plot];
    for (IndexNode* node = *link; node; node = node->next)
    {
        for (ClutterPatch*& entry : node->patches)
            if (entry == patch)
                return;
        link = &node->next;
    }
    for (IndexNode* node = m_ppIndex[plot]; node; node = node->next)
        for (ClutterPatch*& entry : node->patches)
            if (!entry)
            {
                entry = patch;
                return;
            }
    IndexNode* node = TakeNode();
    // After the first loop, link is the end of the chain, or the plot's own head when the list was
    // empty.
    node->patches[0] = patch;
    *link = node;
}

// The blocks own the nodes, so the free list must be forgotten with them. While the index is null,
// CreatePatch makes no patches.
void ClutterSystem::FreeIndex()
{
    delete[] m_ppIndex;
    m_ppIndex = nullptr;
    m_NodeBlocks.clear();
    m_pFreeNode = nullptr;
}

// Returns how many patches the plot has, which may exceed capacity; only the first capacity of
// them are written. With a capacity of 0, out is not touched.
uint32_t ClutterSystem::GetPatchesAt(int32_t x, int32_t y, ClutterPatch** out, uint32_t capacity) const
{
    const int64_t plot = PlotIndex(x, y);
    uint32_t count = 0;
    if (plot >= 0)
        ForEachAt(plot, [&](ClutterPatch& patch) {
            if (count < capacity)
                out[count] = &patch;
            ++count;
        });
    return count;
}

// Loaded definitions take precedence over the lookup callback. With neither, no set is found and
// no patch can be made.
const FoliageSet* ClutterSystem::FindSet(uint32_t setId) const
{
    if (m_Services.definitions)
        return m_Services.definitions->FindSet(setId);
    return m_Services.lookup ? m_Services.lookup(m_Services.lookupUser, setId) : nullptr;
}

ClutterPatch* ClutterSystem::CreatePatch(uint32_t setId, ClutterMode mode, const ClutterPatchShape& shape,
                                         uint32_t seed, const ClutterPlot* plots, uint32_t plotCount)
{
    const FoliageSet* set = FindSet(setId);
    if (!set || !m_ppIndex || plotCount == 0)
        return nullptr;
    ClutterPatch* patch = TakePatch();
    patch->flags = kClutterPatchEnabled;
    patch->mode = mode;
    patch->shape = shape;
    patch->seed = seed;
    patch->setId = setId;
    patch->set = set;
    patch->plotX = static_cast<uint16_t>(plots[0].x);
    patch->plotY = static_cast<uint16_t>(plots[0].y);
    // The patch is listed under each of its plots on the map, so a change on a neighbouring plot
    // finds it as well.
    for (uint32_t i = 0; i < plotCount; ++i)
    {
        const int64_t plot = PlotIndex(plots[i].x, plots[i].y);
        if (plot >= 0)
            Enter(plot, patch);
    }
    SchedulePatch(*patch, true);
    return patch;
}

void ClutterSystem::SchedulePatch(ClutterPatch& patch, bool dirty)
{
    // Set even when a job is already queued, so that a patch waiting only for a fade is also
    // generated again.
    if (dirty)
        patch.Set(kClutterPatchDirty, true);
    // One queued job per patch: two jobs would write the same patch at the same time.
    if (patch.Has(kClutterPatchPending))
        return;
    patch.Set(kClutterPatchPending, true);
    ClutterPatchJob* job;
    if (m_FreeJobs.empty())
    {
        m_JobPool.push_back(std::make_unique<ClutterPatchJob>());
        job = m_JobPool.back().get();
    }
    else
    {
        job = m_FreeJobs.back();
        m_FreeJobs.pop_back();
    }
    job->patch = &patch;
    job->system = this;
    job->frameTime = 0.0f;
    m_UpdateJobs.push_back(job);
}

// Only marks the patch. It stays allocated until the next Update has taken it out of the index and
// run its job once more, so the caller must drop its pointer now.
void ClutterSystem::RemovePatch(ClutterPatch& patch)
{
    patch.Set(kClutterPatchRemoved, true);
    patch.modelFade.Stop();
    patch.fowFade.Stop();
    SchedulePatch(patch, false);
    m_bRemovalPending = true;
}

void ClutterSystem::SetPatchEnabled(ClutterPatch& patch, bool enabled)
{
    if (patch.Has(kClutterPatchEnabled) == enabled)
        return;
    patch.modelFade.Stop();
    patch.fowFade.Stop();
    patch.Set(kClutterPatchEnabled, enabled);
    SchedulePatch(patch, true);
}

// The new shape is stored at once, so this must not be called while Update's jobs are running.
void ClutterSystem::ReshapePatch(ClutterPatch& patch, const ClutterPatchShape& shape)
{
    patch.shape = shape;
    patch.modelFade.Stop();
    patch.fowFade.Stop();
    SchedulePatch(patch, true);
}

void ClutterSystem::OnPlotVisibilityChanged(int32_t x, int32_t y, uint8_t visibility, float duration, float delay)
{
    const int64_t plot = PlotIndex(x, y);
    if (plot < 0 || visibility > 2 || m_Visibility[static_cast<size_t>(plot)] == visibility)
        return;
    const uint8_t old = m_Visibility[static_cast<size_t>(plot)];
    m_Visibility[static_cast<size_t>(plot)] = visibility;
    const int64_t column = plot % m_iWidth, row = plot / m_iWidth;
    ForEachAt(plot, [&](ClutterPatch& patch) {
        if (patch.Has(kClutterPatchRemoved))
            return;
        // Fades start only on patches whose home plot changed; patches that merely touch the plot
        // are just scheduled again. The level being left picks the direction: from 2 to 1 the
        // model fades from 1 to 0 and the fog-of-war mesh from 0 to 1, and from 1 to 2 both run
        // the other way.
        if (patch.plotX == column && patch.plotY == row)
        {
            if (old == 2)
            {
                patch.modelFade.Start(delay, duration, 1.0f, 0.0f, true);
                patch.fowFade.Start(delay, duration, 0.0f, 1.0f, true);
            }
            else
            {
                patch.modelFade.Start(delay, duration, 0.0f, 1.0f, true);
                patch.fowFade.Start(delay, duration, old == 1 ? 1.0f : 0.0f, 0.0f, true);
            }
        }
        SchedulePatch(patch, true);
    });
}

void ClutterSystem::OnLocalPlayerChanged(uint8_t visibility)
{
    // The whole map changes at once, so each patch in use is scheduled rather than those of single
    // plots.
    std::fill(m_Visibility.begin(), m_Visibility.end(), visibility);
    for (const std::unique_ptr<ClutterPatch[]>& chunk : m_Chunks)
        for (uint32_t i = 0; i < kPatchesPerChunk; ++i)
            if (!chunk[i].inPool)
            {
                chunk[i].fowFade.Stop();
                SchedulePatch(chunk[i], true);
            }
}

void ClutterSystem::SetDetail(uint8_t detail)
{
    m_uDetail = detail ? 1 : 0;
    RebuildAll();
}

void ClutterSystem::RebuildAll()
{
    for (const std::unique_ptr<ClutterPatch[]>& chunk : m_Chunks)
        for (uint32_t i = 0; i < kPatchesPerChunk; ++i)
            if (!chunk[i].inPool)
            {
                ClutterPatch& patch = chunk[i];
                // Looked up again by id, because a reload can leave the old pointer stale. If the
                // set is gone, the patch holds null from here on.
                patch.set = FindSet(patch.setId);
                patch.fowFade.Stop();
                SchedulePatch(patch, false);
            }
}

// Only raises an atomic flag, leaving the work to the next Update. The release here pairs with the
// acquire there, so Update sees what was written before this call.
void ClutterSystem::OnArtDefsChanged(uint32_t)
{
    m_bDefinitionsChanged.store(true, std::memory_order_release);
}

// Clears the entries of removed patches in one pass over the whole index, however many were
// removed since the last frame. Nodes stay in their chains and Enter fills the gaps again.
void ClutterSystem::SweepRemoved()
{
    const size_t plots = m_Visibility.size();
    for (size_t plot = 0; m_ppIndex && plot < plots; ++plot)
        for (IndexNode* node = m_ppIndex[plot]; node; node = node->next)
            for (ClutterPatch*& entry : node->patches)
                if (entry && entry->Has(kClutterPatchRemoved))
                    entry = nullptr;
    m_bRemovalPending = false;
}

void ClutterSystem::MarkChangedPlots()
{
    const Engine::PlotMask* changes = m_Services.changes;
    if (!changes || !changes->IsDirty() || !changes->GetDirtyBytes() || !m_ppIndex)
        return;
    // The mask may be sized for another map: only the plots both know are read.
    const int32_t width = std::min(changes->GetWidth(), m_iWidth);
    const int32_t height = std::min(changes->GetHeight(), m_iHeight);
    const uint8_t* dirty = changes->GetDirtyBytes();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (dirty[static_cast<size_t>(y) * static_cast<size_t>(changes->GetWidth()) + static_cast<size_t>(x)])
                ForEachAt(static_cast<int64_t>(y) * m_iWidth + x,
                          [&](ClutterPatch& patch) { SchedulePatch(patch, true); });
}

void ClutterSystem::StartBlockerJobs()
{
    const BlockerDatabase* blockers = m_Services.blockers;
    if (!blockers || !blockers->HasChanges(kAnyBlockerKind, m_uBlockerVersion))
        return;
    // The jobs of the previous round can be destroyed, since Update waited for them before it
    // returned.
    m_BlockerJobs.clear();
    for (const std::unique_ptr<ClutterPatch[]>& chunk : m_Chunks)
        for (uint32_t i = 0; i < kPatchesPerChunk; ++i)
        {
            ClutterPatch& patch = chunk[i];
            // A pending patch already has a job in the update list of this frame, and a second
            // would write it at the same time.
            if (patch.inPool || patch.Has(kClutterPatchPending))
                continue;
            const DecalRect box = {patch.bounds[0], patch.bounds[1], patch.bounds[2], patch.bounds[3]};
            if (!blockers->HasChangesInBox(box, kAnyBlockerKind, m_uBlockerVersion))
                continue;
            m_BlockerJobs.push_back(std::make_unique<ClutterPatchJob>());
            ClutterPatchJob& job = *m_BlockerJobs.back();
            job.patch = &patch;
            job.system = this;
            // The job may start right away, while this loop is still looking at other patches. It
            // shares the job set with the update jobs, so one wait covers both.
            Platform::JobManager::AddJob(&job, &m_JobSet, kBlockerJob);
        }
    // Moves the mark forward so that the next frame reacts only to later blocker changes.
    m_uBlockerVersion = blockers->GetUpdateCount();
}

void ClutterSystem::Update(float frameTime)
{
    if (!m_bCreated)
        return;
    // The flag is taken and cleared in one step before the rebuild, so a change reported meanwhile
    // is handled next frame.
    if (m_bDefinitionsChanged.exchange(false, std::memory_order_acq_rel))
    {
        m_fMapSpan2 = ClutterMapSpan2(m_iWidth, m_iHeight);
        RebuildAll();
    }
    if (m_bRemovalPending)
        SweepRemoved();
    // Has to come before the blocker jobs start. Scheduling a patch afterwards could queue an
    // update job for one that a blocker job is already writing.
    MarkChangedPlots();
    StartBlockerJobs();
    // One entry into the scheduler for the whole list: added one by one, the first jobs ran
    // on this thread before the workers woke.
    m_Spawn.clear();
    for (ClutterPatchJob* job : m_UpdateJobs)
    {
        job->frameTime = frameTime;
        m_Spawn.push_back(job);
    }
    if (!m_Spawn.empty())
        Platform::JobManager::AddJobs(m_Spawn.data(), static_cast<int32_t>(m_Spawn.size()), &m_JobSet, kUpdateJob);
    Platform::JobManager::Wait(&m_JobSet);
    size_t kept = 0;
    for (ClutterPatchJob* job : m_UpdateJobs)
    {
        ClutterPatch& patch = *job->patch;
        // A patch still pending after its job, such as one in the middle of a fade, keeps its
        // place in the list and runs again next frame. Kept jobs move to the front in order, which
        // is possible in place because kept never passes the job being read.
        if (patch.Has(kClutterPatchPending) && !patch.Has(kClutterPatchRemoved))
        {
            m_UpdateJobs[kept++] = job;
            continue;
        }
        // Its last job has finished and the sweep above has cleared its index entries, so nothing
        // here refers to the patch any longer. The job keeps an old pointer until SchedulePatch
        // gives it a new one.
        if (patch.Has(kClutterPatchRemoved))
            ReturnPatch(patch);
        m_FreeJobs.push_back(job);
    }
    m_UpdateJobs.resize(kept);
    // The jobs only queued their decal changes by worker, so these are applied once no job can add
    // more.
    m_Decals.ApplyPending();
}
