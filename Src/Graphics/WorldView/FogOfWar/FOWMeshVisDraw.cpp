/*
 * Culls the fog meshes, turns their batches into sorted draws and records these pass by pass.
 * BuildCommandStreams sets the frustums, runs one job per vis and starts the sort; each job's
 * DrawVis writes constants and draws to its worker's lists in m_pSort. The three Render functions
 * hand their pass tables to RecordPasses, which selects the sorted draws by kind and view bit. A
 * frame's BuildCommandStreams therefore has to come before its Render calls, and without m_pSort
 * nothing is drawn.
 */
#include "Graphics/CommandStreamNode.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisMath.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Graphics
{
namespace
{
constexpr Platform::JobDescriptor kDrawJob = {"BuildCommandStreamsJob", uint64_t{21} << 32};
// The short record is a 3x4 matrix (48 bytes), the opacity (4) and 12 zero bytes; the long one
// adds 16 bytes of the instance's extra constants.
constexpr uint32_t kShortRecord = 64;
constexpr uint32_t kLongRecord = 80;

// Fields are pass number, name, draw kind and state flag. A mirrored kind is the plain one shifted
// left by nine bits, as 2 becomes 1,024, so mirrored meshes go to passes of their own.
constexpr FOWMeshPass kBasePasses[] = {{59, "FOWMesh Base", 2, 1}, {60, "FOWMesh Base", 1024, 1}};
constexpr FOWMeshPass kBlendPasses[] = {{57, "FOWMesh Blend ZPrime", 1, 1},
                                        {58, "FOWMesh Blend ZPrime Mirrored", 512, 1},
                                        {61, "FOWMesh Blend", 16, 0},
                                        {62, "FOWMesh Blend Mirrored", 8192, 0}};
// Fins of mirrored instances (kind 4,096) are sorted but no pass draws them.
constexpr FOWMeshPass kFinAndWingPasses[] = {
    {65, "FOWMeshFins", 8, 1}, {63, "FOWMeshWings", 4, 1}, {64, "FOWMeshWingsMirrored", 2048, 1}};
} // namespace

void FOWMeshVisSystem::ExecuteVisJob(VisRecord& vis, int32_t worker)
{
    // A negative worker index uses worker 0's lists. The cast is unchecked, so each vis run
    // through here must be a FOWMeshVis.
    DrawVis(static_cast<FOWMeshVis&>(vis), static_cast<uint32_t>(std::max(0, worker)));
}

void FOWMeshVisSystem::DrawVis(FOWMeshVis& vis, uint32_t worker)
{
    // A box whose minimum x exceeds its maximum x counts as empty.
    if (!m_pSort || vis.batchTotal == 0 || vis.worldBox[0] > vis.worldBox[3])
        return;
    // The box is tested once for the whole vis, and the resulting view bits go with each draw of
    // its instances, which are not culled one by one.
    const uint32_t viewMask = m_Frustums.TestBox({vis.worldBox[0], vis.worldBox[1], vis.worldBox[2]},
                                                 {vis.worldBox[3], vis.worldBox[4], vis.worldBox[5]});
    if (viewMask == 0)
        return;
    for (const FOWMeshVisInstance& instance : vis.instances)
    {
        // A matrix that is not finite would draw at random: such an instance is never drawn.
        const FOWMeshBatchRange range = FOWMeshBatches(instance);
        if (range.first == range.end || !FOWMeshIsFinite(instance.rows))
            continue;
        const uint32_t recordBytes = instance.extraConstants ? kLongRecord : kShortRecord;
        // Room is asked for the whole batch range at once, because the instance's draws share the
        // single constant record allocated below.
        DrawList* list = m_pSort->ListWithRoom(worker, range.end - range.first, recordBytes);
        if (!list)
            continue;
        uint8_t* record = list->AllocateConstantData(static_cast<uint16_t>(recordBytes));
        if (!record)
        {
            m_pSort->CountDropped(range.end - range.first);
            continue;
        }
        float composed[3][4];
        FOWMeshCompose(vis.transform, instance.rows, composed);
        // The copies below fill only 52 of the first 64 bytes, so without the clear the rest could
        // hold leftover data.
        std::memset(record, 0, recordBytes);
        std::memcpy(record, composed, sizeof composed);
        std::memcpy(record + sizeof composed, &instance.opacity, sizeof(float));
        if (instance.extraConstants)
            std::memcpy(record + kShortRecord, instance.extraConstants, 16);

        // An opacity of 1 or more, or NaN, counts as opaque.
        const uint32_t passClass = instance.opacity < 1.0f ? kPassTranslucent : kPassOpaque;
        // A NaN determinant is not negative.
        const uint32_t kindShift = FOWMeshDeterminant(composed) < 0.0f ? kMirrorShift : 0;
        const FOWMeshDrawData& mesh = *instance.mesh;
        for (uint32_t b = range.first; b < range.end; ++b)
        {
            const ::FOWMeshVisSystem::FOWMeshDrawRecord& batch = mesh.pDrawRecords[b];
            // A batch with no entry in the mesh's batch table gets mask 0 and so is never drawn.
            const uint32_t packageMask =
                mesh.pFirstBatch && batch.nBatch < mesh.nBatches ? mesh.pFirstBatch[batch.nBatch].nStateMask : 0;
            if (!(packageMask & instance.batchMask) || !(batch.nKind & passClass))
                continue;
            // The node refuses entries whose draw key or shader set is 0.
            list->AddDraw(batch.hStateBlock, batch.hConstants, batch.nFlags,
                          static_cast<uint32_t>(batch.nPassMask) << kindShift, viewMask, 0);
        }
    }
}

void FOWMeshVisSystem::SetFrustums(const CullingVolumeSet& frustums, bool twoSubViews)
{
    // DrawVis reads the frustums from the jobs, so this must run before they start; the sub-view
    // flag is kept for RecordPasses.
    m_Frustums = frustums;
    m_bTwoSubViews = twoSubViews;
}

void FOWMeshVisSystem::BuildCommandStreams(uint32_t, const RenderView& view)
{
    if (!m_pSort)
        return;
    m_pSort->MergeThreadLists();
    CullingVolumeSet frustums;
    const bool twoSubViews = view.BuildCullingVolumes(frustums, false, view.GetSplitScreenOverlap(), false);
    SetFrustums(frustums, twoSubViews);
    RunDrawJobs();
}

void FOWMeshVisSystem::RunDrawJobs()
{
    std::vector<Platform::Job*> jobs;
    m_Manager.ForEachHandle([&](VisHandle& handle) {
        handle.owner = this;
        jobs.push_back(&handle);
    });
    if (!jobs.empty())
    {
        Platform::JobManager::AddJobs(jobs.data(), static_cast<int32_t>(jobs.size()), &m_Jobs, kDrawJob);
        // Waiting here keeps the sort from starting on lists that are still being filled.
        Platform::JobManager::Wait(&m_Jobs);
    }
    m_pSort->SpawnSortJobs();
}

void FOWMeshVisSystem::RecordPasses(const RenderView& view, const uint16_t* cascadeHandles, const FOWMeshPass* passes,
                                    uint32_t count)
{
    if (!m_pSort)
        return;
    if (m_uResourceSlot == kNoResourceSlot)
    {
        if (!m_bNoSlotLogged)
            RendererLog::Info("FOWMeshVisSystem: the shader package gives no FOWMeshResourceSlot; the fog-of-war mesh "
                              "passes are skipped");
        m_bNoSlotLogged = true;
        return;
    }
    const uint32_t cascades = std::min<uint32_t>(view.GetWrapCopyCount(), kMaxWrapCopies);
    // A headless run shows what the sort held the first time each pass group records.
    const uint32_t group = 1u << (passes[0].number & 31);
    // The bit comes from the group's first pass number: 59, 57 and 65 give bits 27, 25 and 1, so
    // each group logs once.
    if (!(m_uLoggedPasses & group))
    {
        m_uLoggedPasses |= group;
        uint32_t items = 0;
        for (uint32_t s = 0; s < m_pSort->GetSlotCount(); ++s)
            for (const DrawList* list = m_pSort->GetSlot(s).head; list; list = list->m_next)
                items += list->GetDrawCount();
        RendererLog::Info("FOWMeshVisSystem \"%s\": %zu vises, %u view copies, %u sorted items", passes[0].name,
                          GetVisCount(), cascades, items);
    }
    const uint32_t subViews = m_bTwoSubViews ? 2 : 1;
    const uint16_t slot = m_uResourceSlot;
    // Passes are the innermost loop, so one sub-view of one copy gets its whole group in table
    // order before the next. The blend group thus records both ZPrime passes ahead of its other
    // two.
    for (uint32_t c = 0; c < cascades; ++c)
        for (uint32_t sub = 0; sub < subViews; ++sub)
            for (uint32_t p = 0; p < count; ++p)
            {
                StateSortPassDesc desc;
                desc.pipeline = passes[p].number;
                desc.stateByte = passes[p].flag;
                desc.variant[0] = 1;
                desc.variant[1] = m_bTwoSubViews ? static_cast<uint8_t>(sub + 1) : 3;
                desc.name = passes[p].name;
                desc.itemFilter = passes[p].kind;
                // Each copy owns four view bits and uses the first one or two: copy 1, sub-view 1
                // is bit 5, mask 32. The masks DrawVis stores must follow the same layout for a
                // pass to find its draws.
                desc.viewMask = 1u << (4 * c + sub);
                desc.bindingCount = cascadeHandles ? 1 : 0;
                desc.bindingSlots = &slot;
                // The handle array may be null; otherwise it needs an entry for each view copy
                // drawn.
                desc.bindingHandles = cascadeHandles ? &cascadeHandles[c] : nullptr;
                if (m_pPassStream)
                    m_pSort->WaitAndRecordIntoStream(*m_pPassStream, desc);
                else
                    m_pSort->WaitAndRecord(desc);
            }
}

void FOWMeshVisSystem::RenderBase(uint32_t, const RenderView& view, const uint16_t* cascadeHandles)
{
    RecordPasses(view, cascadeHandles, kBasePasses, std::size(kBasePasses));
}

void FOWMeshVisSystem::RenderBlend(uint32_t, const RenderView& view, const uint16_t* cascadeHandles)
{
    RecordPasses(view, cascadeHandles, kBlendPasses, std::size(kBlendPasses));
}

void FOWMeshVisSystem::RenderFinsAndWings(uint32_t, const RenderView& view, const uint16_t* cascadeHandles)
{
    RecordPasses(view, cascadeHandles, kFinAndWingPasses, std::size(kFinAndWingPasses));
}
} // namespace Graphics
