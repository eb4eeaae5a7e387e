/*
 * Owns the buckets, streams and constant sets that the builders record into, and replays the
 * recorded draws for each visible map copy. Create comes first; then each frame runs
 * UpdateConstants, lets builders add states and fill nodes, and calls Flush. A state and its draw
 * meet through the bucket they share. Missing buckets are tolerated: adding gives 0, asking for a
 * node gives null, and Flush passes over them.
 */
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace StrategicView
{
namespace
{
constexpr uint32_t kTwoMiB = 2u << 20;
// Buffers of the kind the renderer maps afresh every frame.
constexpr uint8_t kDynamicConstants = 2;

uint16_t CreateConstants(uint32_t bytes)
{
    return Graphics::Renderer::CreateConstantSet(kDynamicConstants, bytes);
}

// Clears the handle as well, so releasing it a second time does nothing.
void Release(uint16_t& handle)
{
    if (handle)
        Graphics::Renderer::ReleaseConstantSet(handle);
    handle = 0;
}

// Drops the write when there is no handle or the map yields no memory.
void Write(uint16_t handle, const void* bytes, uint32_t size)
{
    uint8_t* block = handle ? Graphics::Renderer::MapBuffer(handle) : nullptr;
    if (block)
        std::memcpy(block, bytes, size);
}
} // namespace

// Counts the tiles across the map, cuts that to a whole number of at least 1, and scales all four
// components by the same factor so their proportions hold. For a width of 100 and x = 0.035 there
// are 3.5 tiles; 3 / 3.5 scales x to 0.03, which gives exactly 3. With 0.4 tiles the factor is
// 2.5, giving 1.
ZhqVector4 StrategicView_SnapTiling(const ZhqVector4& tiling, float mapWidth)
{
    ZhqVector4 out = tiling;
    if (!std::isfinite(out.x) || out.x <= 0.0f)
        out.x = 1.0f;
    // Zero and negative values are kept here, unlike in x, since the tile count does not depend on
    // them.
    for (float* value : {&out.y, &out.z, &out.w})
        if (!std::isfinite(*value))
            *value = 0.0f;
    const double e = double(mapWidth) * double(out.x);
    // Also keeps a zero or non-finite count out of the division below; the result is then the
    // cleaned vector, unscaled.
    if (!std::isfinite(e) || e <= 0.0)
        return out; // a view of no map: nothing to span
    const double whole = std::max(1.0, std::trunc(e));
    const float scale = static_cast<float>(whole / e);
    return {out.x * scale, out.y * scale, out.z * scale, out.w * scale};
}

// A count of 0 still gives one replay, and the upper bound equals the size of the per-copy handle
// arrays, so Flush cannot index past them: 0 becomes 1 and 6 becomes 4.
uint32_t StrategicView_MapCopyCount(const RenderView& view)
{
    return std::clamp<uint32_t>(view.GetWrapCopyCount(), 1, kMaxMapCopies);
}

// Node bytes are the draws per node times the bytes allowed for one draw. Clutter gets 4096 x 192
// = 786432 bytes, and the 2 MiB default leaves 512 bytes for each of 4096 draws.
StrategicViewBucketSize StrategicView_BucketSize(uint32_t bucket)
{
    switch (bucket)
    {
    case kBucketSprites:
        return {kTwoMiB, false};
    case kBucketClutter:
        return {kDrawsPerNode * 192, true};
    case kBucketRoutes:
        return {kDrawsPerNode * 208, true};
    case kBucketReferenceMap:
        return {kDrawsPerNode * 32, true};
    default:
        return {kTwoMiB, true};
    }
}

// Overwrites handles and pointers without releasing them, so call it on a new context or after
// Destroy. A failure does not stop the rest from being made.
bool StrategicViewRenderContext::Create(uint32_t mode)
{
    bool complete = true;
    for (uint32_t i = 0; i < kMaxMapCopies; ++i)
    {
        m_ahCopyConstants[kCopyView][i] = CreateConstants(kViewConstantsBBytes);
        m_ahCopyConstants[kCopyScale][i] = CreateConstants(kCopyScaleBytes);
        m_ahCopyConstants[kCopyScene][i] = CreateConstants(kViewConstantsABytes);
    }
    m_hViewConstantsB = CreateConstants(kViewConstantsBBytes);
    m_hViewConstantsA = CreateConstants(kViewConstantsABytes);
    // A bucket skipped below must read as null, because HasBucket decides by the pointer.
    std::fill(std::begin(m_apBuckets), std::end(m_apBuckets), nullptr);
    // The test runs before the decrement takes effect in the body, so the unsigned index goes from
    // 12 down to 0 without wrapping into it.
    for (uint32_t b = kBucketCount; b-- > 0;)
    {
        if (b == kBucketReferenceMap && mode == 1)
            continue;
        const StrategicViewBucketSize size = StrategicView_BucketSize(b);
        const Graphics::StateSortDesc desc{size.ownStream ? 4096u : 0u, kDrawsPerNode, size.nodeBytes, 1, 1,
                                           size.ownStream ? 8192u : 0u};
        m_apBuckets[b] = Graphics::StateSort::Create(desc, 0);
        complete = complete && m_apBuckets[b] != nullptr;
    }
    m_pStreamSmall = Graphics::CommandStream::Create({0, 512, 4096, 0, 32, 0, 512, 0, 0}, 0);
    m_pStream = Graphics::CommandStream::Create({0, 2048, 1048576, 0, 512, 0, 2048, 0, 0}, 0);
    complete = complete && m_pStreamSmall && m_pStream;
    m_hVertexBuffer = 0;
    m_nMode = mode;
    // Init stands on the left of the && so that it runs even when something earlier failed.
    return m_DynamicGeometry.Init(DynamicBatchBuilder::kStrategicViewSettings) && complete;
}

// Must run before the builders record, since the merge at the end recycles the nodes. The 80-byte
// blocks hold a 64-byte matrix followed by tiling A; the 160-byte ones hold the matrix twice, and
// the per-copy version adds tiling B in its last 16 bytes.
void StrategicViewRenderContext::UpdateConstants(const RenderView& view, const ZhqVector4& tilingA,
                                                 const ZhqVector4& tilingB)
{
    const float mapWidth = view.GetWrapWidth();
    const ZhqVector4 snappedA = StrategicView_SnapTiling(tilingA, mapWidth);
    const ZhqVector4 snappedB = StrategicView_SnapTiling(tilingB, mapWidth);
    const ZhqMatrixRow& viewProjection = view.viewProjection;
    constexpr uint32_t kMatrix = sizeof(ZhqMatrixRow);
    // Each buffer is mapped once a frame and written whole: a map may hand out fresh bytes.
    uint8_t viewB[kViewConstantsBBytes] = {};
    std::memcpy(viewB, &viewProjection, kMatrix);
    std::memcpy(viewB + kMatrix, &snappedA, sizeof snappedA);
    Write(m_hViewConstantsB, viewB, sizeof viewB);
    uint8_t viewA[kViewConstantsABytes] = {};
    std::memcpy(viewA, &viewProjection, kMatrix);
    std::memcpy(viewA + kMatrix, &viewProjection, kMatrix);
    Write(m_hViewConstantsA, viewA, sizeof viewA);
    // Writes all four copies, though a view may replay fewer, so the set of any copy Flush can
    // pick is from this frame.
    for (uint32_t i = 0; i < kMaxMapCopies; ++i)
    {
        const ZhqMatrixRow copy = view.GetCopyViewProjection(i);
        uint8_t copyView[kViewConstantsBBytes] = {};
        std::memcpy(copyView, &copy, kMatrix);
        std::memcpy(copyView + kMatrix, &snappedA, sizeof snappedA);
        Write(m_ahCopyConstants[kCopyView][i], copyView, sizeof copyView);
        const float scale[4] = {1.0f, view.zoom, 1.0f, 0.0f};
        Write(m_ahCopyConstants[kCopyScale][i], scale, sizeof scale);
        uint8_t copyScene[kViewConstantsABytes] = {};
        std::memcpy(copyScene, &copy, kMatrix);
        std::memcpy(copyScene + kMatrix, &copy, kMatrix);
        // Offset 144 leaves bytes 128 to 143, after the two matrices, at zero.
        std::memcpy(copyScene + 144, &snappedB, sizeof snappedB);
        Write(m_ahCopyConstants[kCopyScene][i], copyScene, sizeof copyScene);
    }
    for (Graphics::StateSort* bucket : m_apBuckets)
        if (bucket)
            bucket->MergeThreadLists();
}

// Copes with a Create that failed halfway: null buckets and zero handles are skipped, and
// everything is reset so that Create can run again.
void StrategicViewRenderContext::Destroy()
{
    for (uint32_t i = 0; i < kMaxMapCopies; ++i)
    {
        Release(m_ahCopyConstants[kCopyScene][i]);
        Release(m_ahCopyConstants[kCopyView][i]);
        Release(m_ahCopyConstants[kCopyScale][i]);
    }
    Release(m_hViewConstantsA);
    Release(m_hViewConstantsB);
    for (uint32_t b = kBucketCount; b-- > 0;)
    {
        if (m_apBuckets[b])
            m_apBuckets[b]->Destroy();
        m_apBuckets[b] = nullptr;
    }
    m_DynamicGeometry.Shutdown();
    Graphics::CommandStream::Destroy(m_pStreamSmall);
    Graphics::CommandStream::Destroy(m_pStream);
    m_pStreamSmall = m_pStream = nullptr;
    if (m_hVertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_hVertexBuffer);
    m_hVertexBuffer = 0;
    m_nMode = 0;
}

// Returns 0 when the bucket is missing, has no stream or the stream takes no record. Callers must
// treat 0 as no state and skip the draw.
uint32_t StrategicViewRenderContext::AddDrawState(uint32_t bucket, const Graphics::DrawState& state)
{
    if (!HasBucket(bucket))
        return 0;
    Graphics::CommandStream* stream = m_apBuckets[bucket]->GetSlot(0).stream;
    return stream ? stream->AddStateRecord(state) : 0;
}

Graphics::CommandStreamNode* StrategicViewRenderContext::NodeWithRoom(uint32_t bucket, uint32_t items,
                                                                      uint32_t blockBytes)
{
    return HasBucket(bucket) ? m_apBuckets[bucket]->ListWithRoom(0, items, blockBytes) : nullptr;
}

// Replays the whole bucket list for copy 0, then for copy 1 and so on, changing only the view
// constants between them. One recording therefore serves every copy: with 3 copies and 2 filled
// buckets there are 6 replays.
void StrategicViewRenderContext::Flush(const RenderView& view, uint16_t passId, const char* name,
                                       std::initializer_list<uint32_t> buckets, uint16_t extraSlot,
                                       uint16_t extraHandle) const
{
    const uint32_t copies = StrategicView_MapCopyCount(view);
    for (uint32_t i = 0; i < copies; ++i)
    {
        // The pass keeps pointers to these two arrays, so they must outlive the bucket loop below.
        const uint16_t slots[2] = {kConstantSetView, extraSlot};
        const uint16_t handles[2] = {m_ahCopyConstants[kCopyView][i], extraHandle};
        Graphics::StateSortPassDesc pass;
        pass.pipeline = passId;
        pass.targetCount = view.target.colorTarget ? 1 : 0;
        pass.targets[0] = view.target.colorTarget;
        pass.name = name;
        pass.itemFilter = 0xFFFFFFFFu;
        pass.viewMask = 0xFFFFFFFFu;
        // With slot 0 the count is 1, so the second entry of both arrays is not read.
        pass.bindingCount = extraSlot ? 2 : 1;
        pass.bindingSlots = slots;
        pass.bindingHandles = handles;
        for (uint32_t bucket : buckets)
        {
            // A bucket with nothing recorded opens no set.
            if (!HasBucket(bucket))
                continue;
            const Graphics::StateSortSlot& slot = m_apBuckets[bucket]->GetSlot(0);
            // Covers both a bucket without nodes and one whose first node holds no draw.
            if (!slot.head || slot.head->GetDrawCount() == 0)
            {
                // States of cells that drew nothing: a stream never submitted is never reset by
                // the frame's end, so they would pile up frame after frame.
                if (slot.stream && !slot.stream->IsSetOpen() && slot.stream->GetSetCount() == 0)
                    slot.stream->Reset();
                continue;
            }
            // The recorded nodes must still be there for the next copy; they are recycled in the
            // next UpdateConstants.
            m_apBuckets[bucket]->WaitAndRecord(pass);
        }
    }
}
} // namespace StrategicView
