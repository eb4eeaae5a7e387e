// Drawing one view's batches into a command stream: one "Particles" command set per run of
// records with the same pipeline, one draw record per batch in the given draw-record list.
#include <cstring>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Particle/Particle_RenderBuffer/ParticleRenderBuffer.h"
#include "Particle/Particle_SDK/ParticleSystem.h"

namespace Particle
{
namespace
{
constexpr const char* kSetName = "Particles";
constexpr uint32_t kAllMask = 0xFFFFFFFFu;

// A negative passFilter accepts a record of whatever pass. The sign is tested before the cast, so
// -1 is not compared as 0xFFFFFFFF.
bool Matches(const ParticleBatch& record, uint32_t slot, uint32_t view, int32_t passFilter)
{
    return record.renderSlot == slot && record.view == view && (passFilter < 0 || record.pass == uint32_t(passFilter));
}

// Falls back to entry 0 for an index that is out of range or no longer in use, so the variant
// array must hold a record 0 by the time batches are drawn.
const ParticleShaderVariant& VariantOf(const ParticleSystem& system, uint32_t index)
{
    const auto& variants = system.ShaderVariants();
    return variants.InUse(index) ? variants[index] : variants[0];
}

// The command set being filled, with the list position where its draws began. Draw switches
// pipelines by calling End and then Begin on the same object, and `open` tells whether there is
// anything to close.
struct OpenSet
{
    Graphics::CommandStream& stream;
    Graphics::CommandStreamNode& list;
    const ParticleDrawParams& params;
    uint32_t resourcePair;
    bool bindPair;
    uint16_t pipeline = 0;
    uint32_t firstDraw = 0;
    bool open = false;

    void Begin(uint16_t recordPipeline)
    {
        // Holds the pipeline after the override, which is the value Draw compares with. With an
        // override set, the comparison matches for the whole view, and a single set is used.
        pipeline = params.pipelineOverride != 0 ? params.pipelineOverride : recordPipeline;
        Graphics::CommandSetDesc desc{};
        desc.pipelineTemplate = pipeline;
        desc.targetCount = params.targetCount;
        desc.targets = params.targets;
        desc.depthTarget = params.depthTarget;
        desc.viewport = params.viewport;
        open = stream.BeginCommandSet(desc, kSetName) != Graphics::kNoRecord;
        if (!open)
            return;
        // Our stream binds inside an open set, so every set gets the view's bindings.
        if (bindPair)
            stream.SetResource(uint16_t(resourcePair & 0xFFFF), uint16_t(resourcePair >> 16));
        // First argument is the slot, second the resource. The pair above packs them the same way:
        // 0x00070003 binds resource 7 at slot 3.
        for (uint32_t i = 0; i < params.extraBindingCount; ++i)
            stream.SetResource(params.extraBindingSlots[i], params.extraBindingHandles[i]);
        // The list may already hold draws, so the set remembers where its own begin.
        firstDraw = list.GetDrawCount();
    }
    void End()
    {
        if (!open)
            return;
        // With firstDraw 12 and a count now of 15, the set submits 3 draws from 12. A set that
        // gained none is closed without a range.
        const uint32_t drawn = list.GetDrawCount() - firstDraw;
        if (drawn != 0)
            stream.AddNodeDrawRange(list.GetSlot(), kAllMask, firstDraw, drawn);
        stream.EndCommandSet();
        open = false;
    }
};
} // namespace

void ParticleRenderBuffer::Draw(uint32_t slot, uint32_t view, const ParticleDrawParams& params,
                                const ParticleDrawCallbacks& callbacks, Graphics::CommandStream& stream,
                                Graphics::CommandStreamNode& list)
{
    // Reset ahead of the early returns, so a call that draws nothing reports zero.
    m_counters.drawnDraws = m_counters.drawnTriangles = 0;
    if (m_owner == nullptr || m_batches.empty() || slot >= m_slotCount || view >= kViewsPerSlot)
        return;
    if (params.passFilter >= 0 && (params.passFilter > 2 || m_passBatches[params.passFilter] == 0))
        return;
    // Finding the first match before Begin keeps a view without batches from opening a set.
    size_t first = 0;
    while (first < m_batches.size() && !Matches(m_batches[first], slot, view, params.passFilter))
        ++first;
    if (first == m_batches.size())
        return;

    const bool bindPair = m_resourcePairs != nullptr;
    OpenSet set{stream, list, params, bindPair ? m_resourcePairs[ViewIndex(slot, view)] : 0u, bindPair};
    set.Begin(m_batches[first].pipeline);
    if (!set.open)
        return;
    for (size_t i = first; i < m_batches.size(); ++i)
    {
        const ParticleBatch& record = m_batches[i];
        if (!Matches(record, slot, view, params.passFilter) || record.vertexBuffer == 0)
            continue;
        const ParticleShaderVariant& variant = VariantOf(*m_owner, record.shaderVariant);
        // The variant's bindings say where each resource goes; the fifth is its own word A.
        uint16_t resources[5] = {};
        const uint16_t values[4] = {record.texture, variant.texture, params.callerResources[0],
                                    params.callerResources[1]};
        // Bindings {2, -1, 0, -1} put the record's texture in resources[2] and callerResources[0]
        // in resources[0]. Unbound places stay 0, and if two bindings name the same place, the
        // later one wins.
        for (int b = 0; b < 4; ++b)
            if (variant.bindings[b] >= 0 && variant.bindings[b] < 4)
                resources[variant.bindings[b]] = values[b];
        resources[4] = uint16_t(variant.wordA & 0xFFFF);

        Graphics::DrawState block{};
        const ParticleBlockDraw draw{record.triangleCount, record.firstIndex, record.vertexBuffer,
                                     record.indexBuffer,   resources,         record.primitiveMode};
        if (callbacks.block == nullptr || !callbacks.block(callbacks.callerData, draw, block))
            continue;
        const uint32_t state = stream.AddStateRecord(block);
        if (state == 0)
            continue;
        const uint16_t wanted = params.pipelineOverride != 0 ? params.pipelineOverride : record.pipeline;
        if (wanted != set.pipeline)
        {
            // End must come first: it submits the draws counted from the old firstDraw, which
            // Begin then replaces. If Begin fails, nothing is left open, so returning at once is
            // enough.
            set.End();
            set.Begin(record.pipeline);
            if (!set.open)
                return;
        }
        // Called after a possible pipeline switch, so draws the callback adds to the list fall
        // inside the range of the set that is now open.
        if (callbacks.perDraw != nullptr)
            callbacks.perDraw(callbacks.callerData, record.ownerData, record.sortValue, &list);
        // The variant's package instance, which the draw names.
        const uint16_t instance = uint16_t(variant.wordB & 0xFFFF);
        // Zero is a usable override; a negative value keeps the record's own state.
        const uint16_t stateValue = params.stateOverride >= 0 ? uint16_t(params.stateOverride) : record.stateValue;
        if (instance != 0)
            list.AddDraw(state, instance, stateValue, kAllMask, kAllMask, 0);
        ++m_counters.drawnDraws;
        m_counters.drawnTriangles += record.triangleCount;
    }
    set.End();
}
} // namespace Particle
