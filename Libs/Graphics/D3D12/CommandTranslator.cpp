/*
 * Turns recorded command sets into D3D12 commands on a tracked command list. Begin opens a segment
 * on the current frame's allocator, Translate sends each set to the method for its kind, and End
 * closes the segment and snapshots the resource states. Draw sets bind targets, then walk their
 * ranges: the first draw of a run goes through DrawItem, which binds what changed, and DrawRun
 * records those that share its bindings. The members mirror what the open list has bound, so they
 * must be reset whenever the root signature changes. Commands written straight to the open list
 * need the pending barriers flushed first.
 */
#include "Graphics/D3D12/CommandTranslator.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/MipPipelines.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/PrimitiveTypes.h"
#include "Graphics/D3D12/RangeReads.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/SamplerPairs.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/D3D12/TranslationSources.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Platform/NumberConversion.h"

#include "D3D12/D3D12States.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace Graphics
{
using Internal::PipelineFormatConfig;
using Internal::PipelineTemplate;

namespace
{
constexpr uint32_t kClearDepth = D3D12_CLEAR_FLAG_DEPTH;
constexpr uint32_t kClearStencil = D3D12_CLEAR_FLAG_STENCIL;
constexpr uint32_t kNoDepthBuffer = 1000; // a configuration's depth format without depth

// A run's first record (it passed the range's masks) and what its draws share.
struct RunShape
{
    // Refers to the record in the node's draw array, so the shape is good only while that array
    // stays in place. DrawRun builds it and drops it within one call.
    const DrawRecord& head;
    uint32_t maskA, maskB;
    const uint8_t* constants; // bound (null: none)
    uint64_t constantAddress;
    // Whether the package reads per-draw constants. When it does not, a draw with another
    // constants pointer still belongs to the run.
    bool dynamicConstants;
    // Vertices or indices per instance, already multiplied out from the primitive count: 12
    // primitives at 3 vertices each give 36.
    uint32_t count;
    uint32_t firstIndex;
    int32_t baseVertex;
};

// State, masks, method and shader set: the first 16 bytes of a draw record.
bool SameRunKey(const DrawRecord& a, const DrawRecord& b)
{
    // The comparison reads raw bytes, so the layout is pinned: if a field moves and shaderSet no
    // longer ends at byte 16, the build stops here.
    static_assert(offsetof(DrawRecord, shaderSet) + sizeof(DrawRecord::shaderSet) == 16);
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    // The differences of both halves are merged before the one test, so the result is zero only
    // when all 16 bytes agree.
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// Records draws i.. of a run until one needs something bound (another state, shader set or
// method, or new constants); returns the index of the last one recorded or skipped. A draw
// whose first 16 bytes equal the run's first draw passes the masks and shares everything
// but the constants; any other is looked at field by field.
template <bool kIndexed, bool kConstants>
uint32_t RecordRun(ID3D12GraphicsCommandList* open, const DrawRecord* draws, uint32_t i, uint32_t last,
                   const RunShape& run)
{
    const DrawRecord& head = run.head;
    for (; i < last; ++i)
    {
        const DrawRecord& record = draws[i];
        if (!SameRunKey(record, head))
        {
            // The masks are tested before the state: a draw this range filters out is passed over
            // and does not end the run, even when its state or shader set differs.
            if (!(record.maskA & run.maskA) || !(record.maskB & run.maskB))
                continue;
            if (record.state != head.state || record.shaderSet != head.shaderSet || record.method != head.method)
                return i - 1;
        }
        // The same test by which DrawSet decides to resolve new constants. A draw with
        // constantSize 0 goes on with the constants already bound.
        if (record.constants != run.constants && record.constantSize != 0 && run.dynamicConstants)
            return i - 1;
        if constexpr (kConstants)
            open->SetGraphicsRootConstantBufferView(0, run.constantAddress);
        // For a draw without indices firstIndex is the start vertex, and baseVertex has no part in
        // it.
        if constexpr (kIndexed)
            open->DrawIndexedInstanced(run.count, record.instanceCount, run.firstIndex, run.baseVertex,
                                       record.startInstance);
        else
            open->DrawInstanced(run.count, record.instanceCount, run.firstIndex, record.startInstance);
    }
    // The caller's loop adds one to what is returned. A run over draws 4 to 8 that stops at 9
    // returns 8, and the loop goes on at 9. When the start index already equals last, this returns
    // the draw that DrawItem has recorded.
    return last - 1;
}

// One translator per worker and list type, so workers that record at the same time share neither
// allocators nor cached bindings.
struct Translators
{
    CommandTranslator direct[CommandTranslator::kWorkers];
    CommandTranslator compute[CommandTranslator::kWorkers];
};

Translators& GetTranslators()
{
    static Translators* s_translators = new Translators; // lives until the program ends
    return *s_translators;
}

ID3D12Device* Device()
{
    return GetRenderContext().device;
}

// Node resource of a texture handle's record; null for buffer textures and empty handles.
TrackedResource* TextureResource(uint32_t handle)
{
    // Handle 0 stands for no texture. The upper bound keeps a bad handle from indexing past the
    // slot table; callers treat both as a missing resource.
    if (handle == 0 || handle >= kTextureHandles)
        return nullptr;
    const TextureSlot& slot = GetTextureSlot(handle);
    // A buffer-backed slot's record is the block the buffer lies in, so the render target, copy
    // and clear paths must not take it for a texture.
    return (slot.flags & TextureSlot::kBufferBlock) ? nullptr : slot.record;
}

TrackedResource* DepthResource(uint32_t handle)
{
    if (handle == 0 || handle >= kDepthHandles)
        return nullptr;
    return GetDepthSlot(handle).record;
}

// A read-back texture: a buffer record of a texture's format (structured buffers keep theirs).
bool IsReadbackTexture(uint32_t handle)
{
    const DeviceTextureRecord& record = GetTextureRecord(handle);
    return record.kind == kStructuredBuffer && record.format != kStructuredFormat && GetTextureSlot(handle).record;
}

void CopyView(D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_CPU_DESCRIPTOR_HANDLE source)
{
    // Without a device nothing is copied, and the destination keeps the descriptor it had, which
    // is a null view in tables made by NullTable.
    if (ID3D12Device* device = Device())
        device->CopyDescriptorsSimple(1, destination, source, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
}

bool ViewportsEqual(const float* a, const float* b)
{
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs one extra viewport
    // call and nothing more.
    return std::memcmp(a, b, 6 * sizeof(float)) == 0;
}

// The subresources a texture's shader view covers (at most 128).
uint32_t SubresourcesOf(uint32_t handle, ID3D12Resource* resource, uint32_t* out)
{
    const DeviceTextureRecord& record = GetTextureRecord(handle);
    return ListSRVSubresources(record.texture.srv, resource->GetDesc(), out, 128);
}
} // namespace

// Returns the index of the first configuration that fits the bound targets, or -1. The order of
// the configurations therefore matters when several fit. Target count and colour formats must
// match exactly, while sample mode and depth format can be left open by a configuration.
int32_t FindFormatConfig(const PipelineTemplate& pipelineTemplate, uint32_t targetCount, const uint32_t* targetFormats,
                         uint32_t depthFormat, uint32_t sampleCount)
{
    for (uint32_t c = 0; c < pipelineTemplate.configCount && pipelineTemplate.configs; ++c)
    {
        const PipelineFormatConfig& config = pipelineTemplate.configs[c];
        if (config.nColorTargets != targetCount)
            continue;
        // Mode 1 needs more than one sample and mode 2 needs exactly one; other values accept
        // whatever the targets have.
        if ((config.nAAMode == 1 && sampleCount <= 1) || (config.nAAMode == 2 && sampleCount != 1))
            continue;
        // A missing depth buffer is looked up as 1000. A configuration with depth format 0 matches
        // with or without depth, one with 1000 matches only without, and another value needs that
        // very format.
        const uint32_t wantedDepth = depthFormat == 0 ? kNoDepthBuffer : depthFormat;
        if (config.nDepthFormat != 0 && config.nDepthFormat != wantedDepth)
            continue;
        bool formats = true;
        for (uint32_t i = 0; i < targetCount && i < 4; ++i)
            formats = formats && config.pColorFormats[i] == targetFormats[i];
        if (formats)
            return int32_t(c);
    }
    return -1;
}

void StopCommandTranslators()
{
    for (uint32_t worker = 0; worker < CommandTranslator::kWorkers; ++worker)
    {
        CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, worker).Shutdown();
        CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, worker).Shutdown();
    }
}

CommandTranslator& CommandTranslator::Get(uint32_t listType, uint32_t worker)
{
    Translators& translators = GetTranslators();
    // A worker number out of range falls back to translator 0. The stored index later picks the
    // worker's own target heap for mip generation.
    const uint32_t index = worker < kWorkers ? worker : 0;
    CommandTranslator& translator =
        listType == D3D12_COMMAND_LIST_TYPE_COMPUTE ? translators.compute[index] : translators.direct[index];
    translator.m_worker = index;
    return translator;
}

// Starts with Shutdown, so calling it again releases the earlier allocators first. If one of the
// three cannot be created, those already made are released and the translator is left with none.
bool CommandTranslator::CreateAllocators(ID3D12Device* device, uint32_t listType)
{
    Shutdown();
    m_listType = listType;
    for (ID3D12CommandAllocator*& allocator : m_allocators)
    {
        if (!device || FAILED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE(listType), &allocator)))
        {
            allocator = nullptr;
            Shutdown();
            return false;
        }
    }
    m_allocatorIndex = 0;
    ResetState();
    return true;
}

void CommandTranslator::Shutdown()
{
    for (ID3D12CommandAllocator*& allocator : m_allocators)
    {
        if (allocator)
            allocator->Release();
        allocator = nullptr;
    }
    m_list = nullptr;
}

// Steps through the allocators 0, 1, 2, 0 and resets the one whose turn it is. D3D12 allows that
// only after the GPU has finished the lists recorded from it, so the frame that last used this
// allocator must be complete by now. Call it before the frame's first Begin, as the lists of a
// frame record into the current allocator.
void CommandTranslator::NextFrame()
{
    m_allocatorIndex = (m_allocatorIndex + 1) % 3;
    if (m_allocators[m_allocatorIndex])
        m_allocators[m_allocatorIndex]->Reset();
}

// Puts the cached bindings at values no real draw matches, so the next draw binds everything
// again. It must follow each root signature change, since D3D12 then drops the root arguments the
// cache describes. The zeroed textures and UAVs agree with the null tables that BindNullTables has
// just set.
void CommandTranslator::ResetState()
{
    m_template = 255;
    m_pipeline = 0;
    m_samples = 0;
    m_package = 0xFFFF;
    m_method = 0xFFFF;
    m_indexBuffer = 0xFFFFFFFF;
    m_vertexBuffer = 0xFFFFFFFF;
    m_topologyType = 0xFF;
    m_config = 0xFF;
    m_primitiveType = kPrimitiveTypes;
    m_multiplier = 0;
    // Without bindings a slot stands for the handle of the same number; the bindings of a set then
    // replace single entries.
    for (uint32_t i = 0; i < kResourceSlots; ++i)
        m_slots[i] = uint16_t(i);
    std::memset(m_textures, 0, sizeof(m_textures));
    m_textureMask = 0;
    std::memset(m_viewport, 0, sizeof(m_viewport));
    std::memset(m_scissor, 0, sizeof(m_scissor));
    m_targetCount = 0;
    std::memset(m_targets, 0, sizeof(m_targets));
    std::memset(m_targetFormats, 0, sizeof(m_targetFormats));
    m_depth = 0;
    m_constants = nullptr;
    m_constantSize = 0;
    m_constantAddress = 0;
    m_state = nullptr;
    m_shaderSet = 0xFFFFFFFF;
    m_packageRecord = 0xFFFFFFFF;
    m_lookup = true;
    std::memset(m_uavs, 0, sizeof(m_uavs));
    m_samplerPair[0] = m_samplerPair[1] = 0xFF;
    m_programSet = 0xFFFFFFFF;
}

// Ties the translator to one list until End. The list's node decides which GPU addresses,
// resources and descriptor heaps the methods use, so it has to be taken before the first command.
void CommandTranslator::Begin(CmdList& list, ID3D12RootSignature* rootSignature)
{
    m_list = &list;
    m_rootSignature = rootSignature;
    m_node = list.node;
    list.OpenSegment(GetAllocator());
}

void CommandTranslator::End()
{
    // The segment is closed before the states are captured: the snapshot has to describe
    // everything the segment recorded.
    m_list->CloseSegment();
    m_list->SnapshotStates();
    m_list = nullptr;
}

void CommandTranslator::TranslateRange(CmdList& list, ID3D12RootSignature* rootSignature,
                                       const SubmissionEntry* entries, uint32_t first, uint32_t last)
{
    Begin(list, rootSignature);
    // The last index is included: first 2 and last 4 translate entries 2, 3 and 4. Entries without
    // a set are passed over.
    for (uint32_t i = first; entries && i <= last; ++i)
    {
        if (entries[i].set)
            Translate(*entries[i].set, entries[i].stream, false);
    }
    End();
}

void CommandTranslator::TranslateCommands(CmdList& list, ID3D12RootSignature* rootSignature, const CommandSet* sets,
                                          uint32_t count)
{
    Begin(list, rootSignature);
    // Here the count is exclusive, and the sets come without a stream. With singleOnly set,
    // Translate leaves out draws and dispatches, which could not find their ranges or records.
    for (uint32_t i = 0; sets && i < count; ++i)
        Translate(sets[i], nullptr, true);
    End();
}

// Uses a segment of its own that holds no commands: requiring state 0, the common state, is all it
// does. It works on the list passed in, leaves m_list alone and does not snapshot the states as
// End does.
void CommandTranslator::TransitionToCommon(CmdList& list, TrackedResource& record)
{
    list.OpenSegment(GetAllocator());
    list.RequireState(record, 0);
    list.CloseSegment();
}

// Sends a set to the method for its kind. Draws and dispatches need a stream and are skipped for
// single commands; dispatches are also dropped while noCompute is set. Kinds without a case record
// nothing.
void CommandTranslator::Translate(const CommandSet& set, CommandStream* stream, bool singleOnly)
{
    switch (set.Kind())
    {
    case CommandKind::SurfaceSet:
        if (!singleOnly)
            DrawSet(set, stream);
        return;
    case CommandKind::DispatchCompute:
        if (!singleOnly && !noCompute)
            DispatchSet(set, stream);
        return;
    case CommandKind::Resolve:
        Resolve(set);
        return;
    case CommandKind::CopyRenderTexture:
        CopyRenderTexture(set);
        return;
    case CommandKind::CopyTexture:
    case CommandKind::CopyToReadbackTexture:
        CopyTexture(set);
        return;
    case CommandKind::UpdateSubresource:
        UpdateSubresource(set);
        return;
    case CommandKind::ClearRT:
        ClearRT(set);
        return;
    case CommandKind::ClearDS:
        ClearDS(set);
        return;
    case CommandKind::ClearUAV:
        ClearUAV(set);
        return;
    case CommandKind::ReconstructResource:
        ReconstructResource(set);
        return;
    case CommandKind::GenerateMips:
        // The compute path needs both a compute list and noCompute off; otherwise the mips are
        // drawn as quads.
        if (m_listType == D3D12_COMMAND_LIST_TYPE_COMPUTE && !noCompute)
            GenerateMipsCompute(set);
        else
            GenerateMipsGraphics(set);
        return;
    default:
        // GPU syncs and fences are the submission's.
        return;
    }
}

// ---- Draw sets

void CommandTranslator::BindNullTables(bool compute)
{
    // The root parameters as this code uses them: 0 holds the per-draw constants, 1 UAVs, 2
    // textures, 3 the shader set's constant buffers, 4 the package's, 5 samplers. Tables 1 to 4
    // get null descriptors, so a shader that declares a slot nobody filled reads a null view and
    // not an unset argument.
    ID3D12GraphicsCommandList* list = m_list->openList;
    const FrameDescriptorHeap* heap = m_list->chunk.frameHeap;
    if (!list || !heap)
        return;
    const D3D12_GPU_DESCRIPTOR_HANDLE samplers = Internal::GetSamplerPair(m_node, 0, 0);
    if (compute)
    {
        list->SetComputeRootDescriptorTable(1, heap->nullUAVTable);
        list->SetComputeRootDescriptorTable(2, heap->nullSRVTable);
        list->SetComputeRootDescriptorTable(3, heap->nullCBVTable);
        list->SetComputeRootDescriptorTable(4, heap->nullCBVTable);
        if (samplers.ptr)
            list->SetComputeRootDescriptorTable(5, samplers);
        return;
    }
    list->SetGraphicsRootDescriptorTable(1, heap->nullUAVTable);
    list->SetGraphicsRootDescriptorTable(2, heap->nullSRVTable);
    list->SetGraphicsRootDescriptorTable(3, heap->nullCBVTable);
    list->SetGraphicsRootDescriptorTable(4, heap->nullCBVTable);
    if (samplers.ptr)
        list->SetGraphicsRootDescriptorTable(5, samplers);
}

// The stream bit tells the two kinds of state apart: with it the rest is an index into this
// stream's table, without it the value names a global state. An index past the table, or no
// stream, gives null, and DrawSet skips such a draw.
const DrawState* CommandTranslator::StateOf(uint32_t state, CommandStream* stream) const
{
    if (!(state & kStreamStateBit))
        return GetGlobalDrawState(state);
    const uint32_t index = state & ~kStreamStateBit;
    auto* own = static_cast<CommandStreamD3D12*>(stream);
    if (!own || index >= own->GetStateCount() || !own->GetStateRecords())
        return nullptr;
    return &own->GetStateRecords()[index];
}

bool CommandTranslator::ShaderSetPackage(uint16_t shaderSet, uint32_t& package)
{
    // A cache of one entry, as neighbouring draws tend to use one shader set. A failed lookup
    // leaves both the cached pair and the caller's package untouched.
    if (shaderSet != m_lookedUpSet)
    {
        PackageInstanceInfo info{};
        if (!GetShaderSetInfo(shaderSet, info))
            return false;
        m_lookedUpSet = shaderSet;
        m_lookedUpPackage = info.package;
    }
    package = m_lookedUpPackage;
    return true;
}

void CommandTranslator::DrawSet(const CommandSet& set, CommandStream* stream)
{
    static RendererLog::Site uavs;
    ID3D12GraphicsCommandList* list = m_list->openList;
    if (!list)
        return;
    // True means the root signature was just set and its arguments are gone. The null tables come
    // first, then the cache is reset to match them; this has to happen before the set's bindings
    // go into m_slots, because ResetState puts the slots back.
    if (m_list->SetRootSignature(0, m_rootSignature))
    {
        BindNullTables(false);
        ResetState();
    }
    // The set may bring other slot bindings, so the package table is rebuilt. Clearing m_state
    // sends the set's first draw through the full binding path in DrawItem.
    m_packageRecord = 0xFFFFFFFF;
    m_state = nullptr;
    m_textureMask = 0;
    std::memset(m_textures, 0, sizeof(m_textures));
    m_lookedUpSet = 0xFFFFFFFF; // instances may have been made since the last set

    // Done before the ranges are looked at, because clears and discards happen inside: a set with
    // matching targets and no draws still clears them.
    const TargetBinding targets = BindTargets(set);
    for (uint32_t i = 0; i < set.bindingCount && set.bindingSlots && set.bindingHandles; ++i)
    {
        if (set.bindingSlots[i] < kResourceSlots)
            m_slots[set.bindingSlots[i]] = set.bindingHandles[i];
    }
    m_drawingSet = &set;
    if (set.surface.uavCount != 0)
    {
        RendererLog::Counted(uavs, "Command-set UAVs not implemented in DX12");
        return;
    }
    // A set whose target has no resource, or whose targets no configuration of its pipeline
    // matches, draws nothing: its draws would land in whatever target was bound before it.
    if (!stream || targets == TargetBinding::MissingTarget)
        return;
    const DrawRange* ranges = stream->GetRanges();
    // The set's end is cut to the ranges the stream really holds.
    const uint32_t end = std::min(set.surface.endRange, stream->GetRangeCount());
    if (targets == TargetBinding::NoConfiguration)
    {
        // Logged only when the set has ranges to lose; one that would draw nothing anyway stays
        // quiet.
        if (ranges && set.surface.firstRange < end)
            LogNoConfiguration(set);
        return;
    }
    for (uint32_t r = set.surface.firstRange; ranges && r < end; ++r)
    {
        const DrawRange& range = ranges[r];
        // Hybrid mode: a range prepared this frame is replayed.
        if (const void* prepared = static_cast<CommandStreamD3D12*>(stream)->GetPreparedRecord(r, m_node))
        {
            ReplayPreparedCommand(*static_cast<const PreparedRecord*>(prepared));
            continue;
        }
        const CommandStreamNode* node = Renderer::GetCommandStreamNode(range.node);
        if (!node || !node->GetDraws())
            continue;
        const DrawRecord* draws = node->GetDraws();
        uint32_t first = 0, last = node->GetDrawCount();
        if (range.firstDraw != kAllNodeDraws)
        {
            first = range.firstDraw;
            // Added in 64 bits and then cut to the node's draw count. In 32 bits, 4000000000 +
            // 500000000 would wrap to 205032704 and give a wrong end.
            last = uint32_t(std::min<uint64_t>(uint64_t(first) + range.drawCount, last));
        }
        if (first >= last)
            continue;
        // Failure counts for one range: when its descriptors cannot be had, the rest of it is
        // skipped and the next range tries again. The lists of required resources start empty too,
        // so each translated range requires its own reads.
        m_rangeFailed = false;
        m_rangeTextures.clear();
        m_rangeBuffers.clear();
        const bool rs11 = UseRootSignature11();
        // Sorted draws share states: each state is looked up once per run of them.
        uint32_t stateId = 0xFFFFFFFF, readsId = 0xFFFFFFFF, readsMethod = 0xFFFFFFFF;
        const DrawState* state = nullptr;
        for (uint32_t d = first; d < last && !m_rangeFailed; ++d)
        {
            const DrawRecord& record = draws[d];
            // A draw belongs to the range only when it shares at least one bit with both masks.
            // With maskA 6, a range mask of 2 lets it pass and a range mask of 1 does not.
            if (!(record.maskA & range.maskA) || !(record.maskB & range.maskB))
                continue;
            if (record.state != stateId)
            {
                stateId = record.state;
                state = StateOf(record.state, stream);
            }
            // What a state reads through its method is required before its first draw. Every
            // draw of another state or method comes back here (a run stops at either), so the
            // draws of a run, which read the same, are not walked one by one.
            if (record.state != readsId || record.method != readsMethod)
            {
                readsId = record.state;
                readsMethod = record.method;
                if (state)
                    RequireDrawReads(*state, record.method, rs11);
            }
            // Starts from the last package looked up, which is right when the draw has that same
            // shader set; otherwise ShaderSetPackage replaces it or the draw is skipped.
            uint32_t package = m_lookedUpPackage;
            if (!state || (record.shaderSet != m_lookedUpSet && !ShaderSetPackage(record.shaderSet, package)))
                continue;
            // Resolved before DrawItem, which binds m_constantAddress. Constants are told apart by
            // pointer, so the same pointer is taken to mean the same data. A draw with
            // constantSize 0 leaves the earlier address in place.
            if ((!bindCache || record.constants != m_constants) && record.constantSize != 0 &&
                Internal::GetPackageDynamicSize(package) != 0)
            {
                m_constants = record.constants;
                m_constantSize = record.constantSize;
                m_constantAddress = TransientPool::ResolveAddress(record.constants, m_node);
            }
            // The common case of sorted draws: the same state, set and method as the one before,
            // nothing to bind but the constants.
            const bool bound = bindCache && state == m_state && record.shaderSet == m_shaderSet &&
                               package == m_package && record.method == m_method && !m_lookup && m_pipeline != 0 &&
                               m_list->openList;
            if (!bound)
            {
                DrawItem(record, *state, package);
                // DrawItem can return early without a result, so success is read from the members:
                // a run may start only when they describe exactly this draw and a pipeline is set.
                // With bindCache off, each draw goes through DrawItem by itself.
                if (!bindCache || m_rangeFailed || m_lookup || m_pipeline == 0 || state != m_state ||
                    record.shaderSet != m_shaderSet || package != m_package || record.method != m_method ||
                    !m_list->openList)
                    continue; // not drawn, or nothing to keep for the draws after it
            }
            else if (!m_list->pendingBarriers.empty())
                m_list->FlushBarriers();
            // Records the rest of the run and lands on its last draw, from where the loop steps
            // on. The last argument says whether DrawItem has already recorded draw d.
            d = DrawRun(draws, d, last, range, *state, package, !bound);
        }
    }
}

uint32_t CommandTranslator::DrawRun(const DrawRecord* draws, uint32_t d, uint32_t last, const DrawRange& range,
                                    const DrawState& state, uint32_t package, bool firstDrawn)
{
    // Everything the run's draws share, held in locals: the list calls in between could change
    // any member as far as the compiler knows.
    const RunShape run{draws[d],
                       range.maskA,
                       range.maskB,
                       m_constants,
                       m_constantAddress,
                       Internal::GetPackageDynamicSize(package) != 0,
                       state.primitiveCount * m_multiplier,
                       state.firstIndex,
                       state.baseVertex};
    ID3D12GraphicsCommandList* open = m_list->openList;
    // Skips the draw DrawItem recorded. For d = 5 the run starts at 6 after DrawItem, or at 5 when
    // everything was bound beforehand; the wrong start would draw one twice or lose it.
    const uint32_t from = firstDrawn ? d + 1 : d;
    // Indexing and constants are fixed for a whole run, so they choose one of four loops here and
    // are not tested again for each draw.
    if (m_indexed)
        return run.constants ? RecordRun<true, true>(open, draws, from, last, run)
                             : RecordRun<true, false>(open, draws, from, last, run);
    return run.constants ? RecordRun<false, true>(open, draws, from, last, run)
                         : RecordRun<false, false>(open, draws, from, last, run);
}

void CommandTranslator::LogNoConfiguration(const CommandSet& set) const
{
    const SurfaceSetFields& surface = set.surface;
    const uint32_t count = std::min<uint32_t>(surface.targetCount, kMaxSetTargets);
    char formats[64] = "";
    size_t used = 0;
    for (uint32_t i = 0; i < count && used < sizeof(formats); ++i)
    {
        const uint16_t handle = surface.targets[i];
        // snprintf returns the length it wanted to write, so after a cut-off text used can pass
        // the buffer size. The loop condition then ends the list; the text itself stays
        // terminated.
        const int written = std::snprintf(formats + used, sizeof(formats) - used, "%s%u", i ? " " : "",
                                          unsigned(GetTextureRecord(handle).format));
        used += written > 0 ? size_t(written) : 0;
    }
    uint32_t depthFormat = 0;
    if (surface.depthTarget && surface.depthTarget < kDepthHandles && GetDepthSlot(surface.depthTarget).record)
        depthFormat = GetDepthRecord(surface.depthTarget).depthFormat;
    static RendererLog::Site noConfiguration;
    RendererLog::Counted(noConfiguration,
                         "Command set %s: no configuration of pipeline %u matches its targets (%u colour: %s; depth "
                         "format %u); its draws are skipped",
                         set.name ? set.name : "", unsigned(surface.pipelineTemplate), count, count ? formats : "none",
                         depthFormat);
}

// Binds a set's targets, viewport and scissor, then does its discards and clears. It also picks
// the format configuration that goes into the pipeline key. Both failure results return before
// anything is bound or cleared, so the caller must not draw after them.
CommandTranslator::TargetBinding CommandTranslator::BindTargets(const CommandSet& set)
{
    const SurfaceSetFields& surface = set.surface;
    ID3D12GraphicsCommandList* list = m_list->openList;
    NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(m_node);
    const PipelineTemplate* pipelineTemplate = Internal::GetPipelineTemplate(surface.pipelineTemplate);
    // The template is part of the pipeline key. m_template itself is stored only at the end, so
    // after a failed set the change is noticed again.
    if (surface.pipelineTemplate != m_template)
        m_lookup = true;

    const uint32_t count = std::min<uint32_t>(surface.targetCount, kMaxSetTargets);
    D3D12_CPU_DESCRIPTOR_HANDLE views[kMaxSetTargets] = {};
    uint32_t formats[kMaxSetTargets] = {};
    bool changed = count != m_targetCount || !bindCache;
    uint32_t width = 0, height = 0, samples = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // All targets are checked before the next loop requires a state, so a set with one missing
        // target queues no transitions for the others.
        if (!TextureResource(surface.targets[i]))
        {
            static RendererLog::Site noTarget;
            RendererLog::Counted(noTarget, "Command set %s: render target %u (handle %u) has no resource",
                                 set.name ? set.name : "", i, surface.targets[i]);
            return TargetBinding::MissingTarget;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t handle = surface.targets[i];
        if (TrackedResource* record = TextureResource(handle))
            m_list->RequireState(*record, D3D12_RESOURCE_STATE_RENDER_TARGET);
        views[i] = heaps.renderTargetViews.At(handle % kTextureHandles);
        const DeviceTextureRecord& texture = GetTextureRecord(handle);
        formats[i] = texture.format;
        if (i == 0)
        {
            width = texture.width;
            height = texture.height;
        }
        // The last colour target's sample count stays, and a bound depth target replaces it
        // further down together with the size. The targets of a set are expected to agree.
        samples = texture.sampleCount;
        changed = changed || handle != m_targets[i];
    }
    const bool needsDepth =
        pipelineTemplate && Internal::GetDepthRasterState(pipelineTemplate->depthRasterState).needsDepthView;
    // Depth is bound only when the pipeline's depth state needs the view. Otherwise the handle is
    // 0, and neither a transition nor a depth clear takes place.
    const uint16_t depth = needsDepth ? surface.depthTarget : 0;
    // Filled even when depth is not bound, provided the set names a depth target with a record:
    // the configuration is matched against the set's depth format either way.
    uint32_t depthFormat = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE depthView{0};
    if (TrackedResource* record = DepthResource(depth))
    {
        m_list->RequireState(*record, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        depthView = heaps.depthStencilViews.At(depth);
        const DepthRecord& depthRecord = GetDepthRecord(depth);
        width = depthRecord.width;
        height = depthRecord.height;
        samples = depthRecord.sampleCount;
        depthFormat = depthRecord.depthFormat;
    }
    else if (surface.depthTarget && surface.depthTarget < kDepthHandles && GetDepthSlot(surface.depthTarget).record)
        depthFormat = GetDepthRecord(surface.depthTarget).depthFormat;
    // Compared in the form in which it is stored at the end: 0 whenever there is no depth view.
    changed = changed || (depthView.ptr ? depth : 0) != m_depth;

    const int32_t config =
        pipelineTemplate ? FindFormatConfig(*pipelineTemplate, count, formats, depthFormat, samples) : -1;
    if (config < 0)
        return TargetBinding::NoConfiguration;
    if (uint32_t(config) != m_config)
        m_lookup = true;
    m_config = uint8_t(config);
    m_samples = uint8_t(samples);

    float viewport[6];
    // A viewport width of 0 means the whole target. The six floats are x, y, width, height, and
    // the depth range.
    if (surface.viewport[2] != 0.0f)
        std::memcpy(viewport, surface.viewport, sizeof(viewport));
    else
    {
        const float whole[6] = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        std::memcpy(viewport, whole, sizeof(viewport));
    }
    // The scissor follows the viewport as left, top, right, bottom, cut to whole pixels: x 10.5
    // with width 100.25 gives 10 to 110. The edges are added as double, so the sum is not rounded
    // to float first.
    int32_t scissor[4] = {Platform::TruncateToInt32(viewport[0]), Platform::TruncateToInt32(viewport[1]),
                          Platform::TruncateToInt32(double(viewport[0]) + viewport[2]),
                          Platform::TruncateToInt32(double(viewport[1]) + viewport[3])};
    const uint32_t nodes = GetRenderContext().nodeCount;
    if (nodes > 1 && (set.multiGpu & 0xFF) == kMultiGpuModeSplit)
    {
        // In split mode each node draws its own vertical strip, widened by the overlap on both
        // sides and held inside the target. For width 1920, two nodes and overlap 8, node 0 covers
        // 0 to 968 and node 1 covers 952 to 1920. Top and bottom keep the viewport's values.
        const int32_t w = int32_t(width), part = w / int32_t(nodes), n = int32_t(m_node), o = set.splitOverlap;
        scissor[0] = std::max(0, n * part - o);
        scissor[2] = std::min(w, (n + 1) * part + o);
    }
    if (list && (!bindCache || !ViewportsEqual(viewport, m_viewport)))
    {
        const D3D12_VIEWPORT value{viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]};
        list->RSSetViewports(1, &value);
        std::memcpy(m_viewport, viewport, sizeof(viewport));
    }
    if (list && (!bindCache || std::memcmp(scissor, m_scissor, sizeof(scissor)) != 0))
    {
        const D3D12_RECT rect{scissor[0], scissor[1], scissor[2], scissor[3]};
        list->RSSetScissorRects(1, &rect);
        std::memcpy(m_scissor, scissor, sizeof(scissor));
    }
    // The 0 tells D3D12 that views is an array of separate handles and not the start of one
    // contiguous descriptor range.
    if (list && changed)
        list->OMSetRenderTargets(count, views, 0, depthView.ptr ? &depthView : nullptr);

    const uint32_t flags = set.Flags();
    TrackedResource* depthRecord = DepthResource(depth);
    // Discards come before clears, for depth here and for colour below: a discard makes the
    // contents undefined and would undo a clear recorded before it. Both go through the tracked
    // list, which puts the transitions required above in front of them.
    if ((flags & kSetDiscardDepth) && depthRecord && depthRecord->resource[m_node])
        m_list->DiscardResource(depthRecord->resource[m_node], nullptr);
    const UINT clear = ((flags & kSetClearDepth) ? kClearDepth : 0) | ((flags & kSetClearStencil) ? kClearStencil : 0);
    if (clear && depthView.ptr)
        m_list->ClearDepthStencilView(depthView, clear, surface.depthClear, surface.stencilClear, 0, nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        TrackedResource* record = TextureResource(surface.targets[i]);
        if ((flags & kSetDiscardTargets) && record && record->resource[m_node])
            m_list->DiscardResource(record->resource[m_node], nullptr);
        if (flags & kSetClearTargets)
            m_list->ClearRenderTargetView(views[i], surface.clearColor, 0, nullptr);
    }

    m_template = surface.pipelineTemplate;
    m_targetCount = count;
    // Unused entries become 0, so no handle from an earlier, longer target list is left in the
    // cache.
    for (uint32_t i = 0; i < kMaxSetTargets; ++i)
    {
        m_targets[i] = i < count ? surface.targets[i] : 0;
        m_targetFormats[i] = i < count ? formats[i] : 0;
    }
    m_depth = depthView.ptr ? depth : 0;
    return TargetBinding::Bound;
}

void CommandTranslator::RequireDrawReads(const DrawState& state, uint32_t method, bool rs11)
{
    // Each resource once per range, a texture again only when a later state reads it in a
    // state more.
    ForEachStateRead(
        state, method, rs11,
        [this](TrackedResource* block) {
            // Several buffers can lie in one block, so the blocks are compared, not the handles.
            // The list holds what one range reads, and a linear search serves.
            if (!block || std::find(m_rangeBuffers.begin(), m_rangeBuffers.end(), block) != m_rangeBuffers.end())
                return;
            m_rangeBuffers.push_back(block);
            m_list->RequireState(*block, kShaderReadStates);
        },
        [this](uint16_t handle, const TextureSlot& slot, uint32_t wanted) {
            auto found = std::find_if(m_rangeTextures.begin(), m_rangeTextures.end(),
                                      [handle](const RangeTexture& t) { return t.handle == handle; });
            if (found == m_rangeTextures.end())
            {
                m_rangeTextures.push_back({handle, wanted});
                m_list->RequireState(*slot.record, wanted);
            }
            else if ((found->state | wanted) != found->state)
            {
                // States are added up. A texture read first in state 0x80 and later in 0x40 is
                // then required in 0xC0; requiring 0x40 alone would take it out of the state in
                // which other draws of the range read it.
                found->state |= wanted;
                m_list->RequireState(*slot.record, found->state);
            }
        });
}

// Reserves n descriptors that already hold null views and returns both addresses of the table: the
// GPU handle to bind and the CPU handle to copy views to. A null GPU handle means the heap is
// full, and m_rangeFailed tells the callers further up.
D3D12_GPU_DESCRIPTOR_HANDLE CommandTranslator::NullTable(uint32_t n, uint32_t kind, D3D12_CPU_DESCRIPTOR_HANDLE& cpu)
{
    static RendererLog::Site full;
    const D3D12_GPU_DESCRIPTOR_HANDLE table = m_list->ReserveNullTable(n, kind);
    if (!table.ptr)
    {
        // The frame heap is used up: the range draws nothing, the frame goes on.
        RendererLog::Counted(full, "Descriptor chunk unavailable: the draw range is skipped");
        m_rangeFailed = true;
        return table;
    }
    DescriptorChunk& chunk = m_list->chunk;
    // The table starts at the chunk's current used count, so the CPU handle is worked out before
    // used moves on. With increment 32 and used 10 it lies 320 past the base. Leaving out the
    // advance would give the next table the same descriptors.
    cpu = {chunk.cpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
    chunk.used += n;
    chunk.usedTotal += n;
    return table;
}

// Builds a table of n constant buffer views from a list of handles. Entries with no valid handle,
// and those past count, keep the null view NullTable put there, so the table is complete whatever
// the list holds.
D3D12_GPU_DESCRIPTOR_HANDLE CommandTranslator::ConstantTable(uint32_t n, const uint16_t* handles, uint32_t count,
                                                             bool viaSlots)
{
    D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
    const D3D12_GPU_DESCRIPTOR_HANDLE table = NullTable(n, kDescriptorCBV, cpu);
    if (!table.ptr)
        return table;
    const DescriptorHeap& views = GetNodeDescriptorHeaps(m_node).constantBufferViews;
    const uint32_t increment = m_list->chunk.increment;
    for (uint32_t i = 0; i < count && i < n; ++i)
    {
        uint32_t handle = handles[i];
        // With viaSlots, a value below kResourceSlots is a slot number and is replaced by the
        // handle bound there; larger values are handles already.
        if (viaSlots && handle < kResourceSlots)
            handle = m_slots[handle];
        if (handle != 0 && handle < kConstantBufferHandles && views.heap)
            CopyView({cpu.ptr + uint64_t(increment) * i}, views.At(handle));
    }
    return table;
}

// Binds whatever differs from the previous draw, finds the pipeline and records one draw. The
// members are updated step by step, and an early return leaves m_state or m_pipeline as the sign
// that nothing was drawn. DrawSet reads these afterwards to decide whether a run can follow.
void CommandTranslator::DrawItem(const DrawRecord& record, const DrawState& state, uint32_t package)
{
    static RendererLog::Site badType;
    ID3D12GraphicsCommandList* list = m_list->openList;
    if (!list)
        return;
    const bool methodChanged = package != m_package || record.method != m_method;
    if (methodChanged)
    {
        m_package = uint16_t(package);
        m_method = record.method;
        m_lookup = true;
    }
    // A shader set of the same package under the same state still has its own table 3.
    if (&state != m_state || record.shaderSet != m_shaderSet || !bindCache)
    {
        if (state.primitiveType >= kPrimitiveTypes)
        {
            RendererLog::Counted(badType, "Draw state with primitive type %u skipped", state.primitiveType);
            // Returns before m_state is stored, so DrawSet sees that this state was not bound and
            // starts no run with it.
            return;
        }
        // The topology type belongs to the pipeline key, so another primitive type calls for a new
        // lookup. The multiplier and the indexed flag change along with it, and DrawRun uses both.
        if (state.primitiveType != m_primitiveType || !bindCache)
        {
            const Internal::TopologyEntry& topology = Internal::GetTopology(state.primitiveType);
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY(topology.topology));
            m_primitiveType = state.primitiveType;
            m_topologyType = topology.type;
            m_multiplier = kVerticesPerPrimitive[state.primitiveType];
            m_indexed = topology.indexed;
            m_lookup = true;
        }
        if (state.indexBuffer != m_indexBuffer || !bindCache)
        {
            if (state.indexBuffer == 0 || state.indexBuffer >= kIndexBufferHandles)
                list->IASetIndexBuffer(nullptr);
            else
            {
                const ResourceManager::BufferAddress& address = GetIndexBufferRecord(state.indexBuffer).address;
                // For an index buffer view[1] is the size in bytes and view[0] the format; for the
                // vertex buffer below view[0] is the stride and view[2] the vertex format.
                const D3D12_INDEX_BUFFER_VIEW view{address.gpuAddress[m_node], address.view[1],
                                                   DXGI_FORMAT(address.view[0])};
                list->IASetIndexBuffer(&view);
            }
            m_indexBuffer = state.indexBuffer;
        }
        if (state.vertexBuffer != m_vertexBuffer || !bindCache)
        {
            uint8_t format = Internal::kNoVertexFormat;
            if (state.vertexBuffer == 0 || state.vertexBuffer >= kVertexBufferHandles)
                list->IASetVertexBuffers(0, 0, nullptr);
            else
            {
                const ResourceManager::BufferAddress& address = GetVertexBufferRecord(state.vertexBuffer).address;
                const D3D12_VERTEX_BUFFER_VIEW view{address.gpuAddress[m_node], address.view[1], address.view[0]};
                list->IASetVertexBuffers(0, 1, &view);
                format = uint8_t(address.view[2]);
            }
            // Two vertex buffers of one format can share a pipeline, so only a change of format
            // asks for a new lookup, not each change of buffer.
            if (format != m_vertexFormat)
                m_lookup = true;
            m_vertexFormat = format;
            m_vertexBuffer = state.vertexBuffer;
        }
        // Table 4 holds the package's global buffers, looked up through m_slots. DrawSet resets
        // m_packageRecord for each set because the slots may have been bound anew.
        if (package != m_packageRecord || !bindCache)
        {
            uint32_t slotCount = 0;
            const uint16_t* globals = Internal::GetPackageGlobals(package, slotCount);
            const D3D12_GPU_DESCRIPTOR_HANDLE table = ConstantTable(6, globals, globals ? slotCount : 0, true);
            if (!table.ptr)
                return;
            list->SetGraphicsRootDescriptorTable(4, table);
            m_packageRecord = package;
            m_lookup = true;
        }
        if (record.shaderSet != m_shaderSet || !bindCache)
        {
            // Starts zeroed: if the lookup finds nothing, no views are copied from it.
            PackageInstanceInfo info{};
            GetShaderSetInfo(record.shaderSet, info);
            if (m_drawingSet)
                UseSetClones(*m_drawingSet, info);
            const D3D12_GPU_DESCRIPTOR_HANDLE table = ConstantTable(4, info.handles, info.count, false);
            if (!table.ptr)
                return;
            list->SetGraphicsRootDescriptorTable(3, table);
            m_shaderSet = record.shaderSet;
        }
        m_state = &state;
        BindTextures(state);
    }
    else if (methodChanged)
        BindTextures(state);
    // BindTextures returns nothing, so a failed texture table shows up here. Drawing on would use
    // the table of an earlier draw.
    if (m_rangeFailed)
        return;

    // Root parameter 0 takes a plain GPU address, so changing constants between draws uses no
    // descriptors.
    if (m_constants)
        list->SetGraphicsRootConstantBufferView(0, m_constantAddress);

    if (m_lookup || !bindCache)
    {
        const Internal::MethodPipelineRange& range = Internal::GetMethodPipelineRange(m_package, m_method);
        const Internal::PipelineLookupState key{m_package, uint8_t(m_method), m_template,    m_config,
                                                m_samples, m_vertexFormat,    m_topologyType};
        const uint32_t index = Internal::FindPipelineState(key, range.first, range.last);
        // A changed key can still lead to the same pipeline, and then the call is saved. A
        // pipeline that cannot be had sets m_pipeline to 0, which is the sign for drawing nothing.
        if (index != m_pipeline || !bindCache)
        {
            ID3D12PipelineState* pipeline = Internal::GetGraphicsPipeline(index);
            if (pipeline)
                list->SetPipelineState(pipeline);
            m_pipeline = pipeline ? index : 0;
        }
        // Cleared after a miss too: later draws with the same key are dropped by the check below
        // without searching again, until a part of the key changes.
        m_lookup = false;
    }
    // A key miss (its line is written) draws nothing rather than with the last pipeline set.
    if (m_pipeline == 0)
        return;

    const uint32_t count = state.primitiveCount * m_multiplier;
    if (!m_list->pendingBarriers.empty()) // the range's transitions go first
        m_list->FlushBarriers();
    if (m_indexed)
        list->DrawIndexedInstanced(count, record.instanceCount, state.firstIndex, state.baseVertex,
                                   record.startInstance);
    else
        list->DrawInstanced(count, record.instanceCount, state.firstIndex, record.startInstance);
}

// Binds table 2 for a state's textures, limited to the slots the current method reads in its pixel
// or vertex shader. It depends on m_package and m_method, so DrawItem sets these first and calls
// it again when only the method changes.
void CommandTranslator::BindTextures(const DrawState& state)
{
    const uint32_t count = std::min<uint32_t>(state.textureCount, kTableTextures);
    if (count == 0)
        return;
    const Internal::MethodPipelineRange& masks = Internal::GetMethodPipelineRange(m_package, m_method);
    // One bit per texture slot: a count of 5 gives 31. Shifting a 32-bit value by 32 is undefined,
    // hence the separate case.
    const uint32_t slots = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    const uint32_t used = (masks.pixelTextureMask | masks.vertexTextureMask) & slots;
    // The bound table can stay when it already holds the slots needed now. With slots 0 to 2
    // filled, a method that reads slots 0 and 1 of the same textures needs no new table, while one
    // that reads slot 3 does.
    if (bindCache && (used & ~m_textureMask) == 0)
    {
        bool same = true;
        for (uint32_t i = 0; i < count && same; ++i)
            same = !(used & (1u << i)) || m_textures[i] == state.textures[i];
        if (same)
            return;
    }
    ID3D12GraphicsCommandList* list = m_list->openList;
    // A method that reads no texture gets the shared null table, which uses no space in the chunk.
    D3D12_GPU_DESCRIPTOR_HANDLE table =
        m_list->chunk.frameHeap ? m_list->chunk.frameHeap->nullSRVTable : D3D12_GPU_DESCRIPTOR_HANDLE{0};
    if (used != 0)
    {
        // Entries past the state's slots hold null views too (whatever the root signature).
        D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
        table = NullTable(kTableTextures, kDescriptorSRV, cpu);
        if (!table.ptr)
            return;
        const DescriptorHeap& views = GetNodeDescriptorHeaps(m_node).shaderResourceViews;
        const uint32_t increment = m_list->chunk.increment;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t handle = state.textures[i];
            if ((used & (1u << i)) && handle != 0 && handle < kTextureHandles && views.heap)
                CopyView({cpu.ptr + uint64_t(increment) * i}, views.At(handle));
        }
    }
    if (list && table.ptr)
        list->SetGraphicsRootDescriptorTable(2, table);
    // Handles are stored for unread slots as well, though their views were not copied. The mask
    // marks the slots really filled and has to be tested before the handles.
    m_textureMask = used;
    for (uint32_t i = 0; i < kTableTextures; ++i)
        m_textures[i] = i < count ? state.textures[i] : 0;
}

// ---- Dispatch sets

void CommandTranslator::DispatchSet(const CommandSet& set, CommandStream* stream)
{
    static RendererLog::Site noDescription;
    if (!m_list->openList || !stream)
        return;
    // As for draws: a fresh root signature has no arguments, so null tables are bound and the
    // cache starts over before the set's bindings are taken in.
    if (m_list->SetRootSignature(1, m_rootSignature))
    {
        BindNullTables(true);
        ResetState();
    }
    for (uint32_t i = 0; i < set.bindingCount && set.bindingSlots && set.bindingHandles; ++i)
    {
        if (set.bindingSlots[i] < kResourceSlots)
            m_slots[set.bindingSlots[i]] = set.bindingHandles[i];
    }
    const DispatchRecord* records = stream->GetDispatches();
    const uint32_t end = std::min(set.dispatch.endDispatch, stream->GetDispatchCount());
    m_rangeFailed = false; // a failure of an earlier command is not this set's
    // Stops at the first dispatch that cannot get its descriptors; the flag is cleared after the
    // loop, so later commands are not held back.
    for (uint32_t d = set.dispatch.firstDispatch; records && d < end && !m_rangeFailed; ++d)
    {
        const DispatchRecord& record = records[d];
        const uint32_t index = record.dispatchDesc & ~kStreamDispatchDescBit;
        // Descriptions live in the streams; the renderer keeps no global ones.
        if (!(record.dispatchDesc & kStreamDispatchDescBit) || index >= stream->GetDispatchDescCount())
        {
            RendererLog::Counted(noDescription, "Dispatch with description %u skipped: no such description",
                                 record.dispatchDesc);
            continue;
        }
        DispatchItem(record, stream->GetDispatchDescs()[index]);
    }
    m_rangeFailed = false;
}

// Binds one dispatch and records it. UAVs, samplers and the program table are kept while they stay
// the same; the texture and package tables, the constants address and the pipeline are set for
// each dispatch. If a table cannot be reserved it returns before the dispatch, and m_rangeFailed
// ends the set.
void CommandTranslator::DispatchItem(const DispatchRecord& record, const DispatchDesc& desc)
{
    static RendererLog::Site noPipeline;
    ID3D12GraphicsCommandList* list = m_list->openList;
    PackageInstanceInfo program{};
    if (!list || !GetProgramSetInfo(record.programSet, program))
        return;
    const uint32_t package = program.package;
    // Index 0 means the package has no pipeline for this kernel. This is settled before states are
    // required, so a skipped dispatch leaves no transitions behind.
    const uint32_t pipelineIndex = Internal::GetComputePipelineIndex(package, record.method);
    ID3D12PipelineState* pipeline = pipelineIndex ? Internal::GetComputePipeline(pipelineIndex) : nullptr;
    if (!pipeline)
    {
        RendererLog::Counted(noPipeline, "Dispatch skipped: compute package %u has no pipeline for kernel %u", package,
                             record.method);
        return;
    }
    if ((!bindCache || record.constants != m_constants) && record.constantSize != 0 &&
        Internal::GetComputePackageDynamicSize(package) != 0)
    {
        m_constants = record.constants;
        m_constantSize = record.constantSize;
        m_constantAddress = TransientPool::ResolveAddress(record.constants, m_node);
    }
    const uint32_t textureCount = std::min<uint32_t>(desc.textureCount, 16);
    const uint32_t uavCount = std::min<uint32_t>(desc.uavCount, 6);
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        const uint16_t handle = desc.textures[i];
        if (handle == 0 || handle >= kTextureHandles || !GetTextureSlot(handle).record)
            continue;
        // Textures are asked for in the read state for non-pixel shaders, since compute reads
        // them; buffer blocks get the wider set of read states.
        const TextureSlot& slot = GetTextureSlot(handle);
        m_list->RequireState(*slot.record,
                             (slot.flags & TextureSlot::kBufferBlock) ? kShaderReadStates : kNonPixelRead);
    }
    for (uint32_t i = 0; i < uavCount; ++i)
    {
        const uint16_t handle = desc.uavs[i];
        if (handle != 0 && handle < kTextureHandles && GetTextureSlot(handle).record)
            m_list->RequireState(*GetTextureSlot(handle).record, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    }
    const NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(m_node);
    const FrameDescriptorHeap* frameHeap = m_list->chunk.frameHeap;
    const uint32_t increment = m_list->chunk.increment;

    // Textures: a table made anew for every dispatch.
    D3D12_GPU_DESCRIPTOR_HANDLE textures = frameHeap ? frameHeap->nullSRVTable : D3D12_GPU_DESCRIPTOR_HANDLE{0};
    if (textureCount != 0)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
        textures = NullTable(kTableTextures, kDescriptorSRV, cpu);
        if (!textures.ptr)
            return;
        for (uint32_t i = 0; i < textureCount; ++i)
        {
            const uint16_t handle = desc.textures[i];
            if (handle != 0 && handle < kTextureHandles && heaps.shaderResourceViews.heap)
                CopyView({cpu.ptr + uint64_t(increment) * i}, heaps.shaderResourceViews.At(handle));
        }
    }
    if (textures.ptr)
        list->SetComputeRootDescriptorTable(2, textures);

    // After ResetState the cached handles are all 0 while the null table is bound, so a dispatch
    // whose UAV handles are all 0 needs nothing here. The handles are stored only once the table
    // is in place, so a failed reservation is not taken for a binding.
    if (!bindCache || std::memcmp(m_uavs, desc.uavs, sizeof(m_uavs)) != 0)
    {
        D3D12_GPU_DESCRIPTOR_HANDLE uavs = frameHeap ? frameHeap->nullUAVTable : D3D12_GPU_DESCRIPTOR_HANDLE{0};
        if (uavCount != 0)
        {
            D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
            uavs = NullTable(6, kDescriptorUAV, cpu);
            if (!uavs.ptr)
                return;
            for (uint32_t i = 0; i < uavCount; ++i)
            {
                const uint16_t handle = desc.uavs[i];
                if (handle != 0 && handle < kTextureHandles && heaps.unorderedAccessViews.heap)
                    CopyView({cpu.ptr + uint64_t(increment) * i}, heaps.unorderedAccessViews.At(handle));
            }
        }
        if (uavs.ptr)
            list->SetComputeRootDescriptorTable(1, uavs);
        std::memcpy(m_uavs, desc.uavs, sizeof(m_uavs));
    }
    if (!bindCache || desc.samplers[0] != m_samplerPair[0] || desc.samplers[1] != m_samplerPair[1])
    {
        const D3D12_GPU_DESCRIPTOR_HANDLE pair = Internal::GetSamplerPair(m_node, desc.samplers[0], desc.samplers[1]);
        if (pair.ptr)
            list->SetComputeRootDescriptorTable(5, pair);
        m_samplerPair[0] = desc.samplers[0];
        m_samplerPair[1] = desc.samplers[1];
    }
    uint32_t globalCount = 0;
    const uint16_t* globals = Internal::GetComputePackageGlobals(package, globalCount);
    // Made for each dispatch from the package's globals through m_slots, and not compared with the
    // last one.
    const D3D12_GPU_DESCRIPTOR_HANDLE packageTable = ConstantTable(6, globals, globals ? globalCount : 0, true);
    if (!packageTable.ptr)
        return;
    list->SetComputeRootDescriptorTable(4, packageTable);
    if (!bindCache || record.programSet != m_programSet)
    {
        const D3D12_GPU_DESCRIPTOR_HANDLE programTable = ConstantTable(4, program.handles, program.count, false);
        if (!programTable.ptr)
            return;
        list->SetComputeRootDescriptorTable(3, programTable);
        m_programSet = record.programSet;
    }
    // Address 0 is a null buffer, used as long as no dispatch has brought constants.
    list->SetComputeRootConstantBufferView(0, m_constants ? m_constantAddress : 0);
    list->SetPipelineState(pipeline);
    // Goes through the tracked list, which puts the transitions required above in front of the
    // dispatch.
    m_list->Dispatch(desc.groups[0], desc.groups[1], desc.groups[2]);
}

// ---- Single commands

void CommandTranslator::ClearRT(const CommandSet& set)
{
    const uint16_t handle = set.clearRT.target;
    TrackedResource* record = TextureResource(handle);
    if (!record)
        return;
    // The requirement only queues the transition; the tracked clear that follows writes it first.
    // A rectangle count of 0 clears the whole view.
    m_list->RequireState(*record, D3D12_RESOURCE_STATE_RENDER_TARGET);
    m_list->ClearRenderTargetView(GetNodeDescriptorHeaps(m_node).renderTargetViews.At(handle), set.clearRT.color, 0,
                                  nullptr);
}

void CommandTranslator::ClearDS(const CommandSet& set)
{
    const ClearDSFields& fields = set.clearDS;
    TrackedResource* record = DepthResource(fields.target);
    const UINT flags = (fields.clearDepth ? kClearDepth : 0) | (fields.clearStencil ? kClearStencil : 0);
    // With neither depth nor stencil asked for, it returns before requiring the write state, so no
    // needless transition is made.
    if (!record || flags == 0)
        return;
    m_list->RequireState(*record, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    m_list->ClearDepthStencilView(GetNodeDescriptorHeaps(m_node).depthStencilViews.At(fields.target), flags,
                                  fields.depth, fields.stencil, 0, nullptr);
}

// The clear reads its view through a one-entry table of the list's chunk.
void CommandTranslator::ClearUAV(const CommandSet& set)
{
    const ClearUAVFields& fields = set.clearUAV;
    TrackedResource* record = TextureResource(fields.resource);
    const DescriptorHeap& views = GetNodeDescriptorHeaps(m_node).unorderedAccessViews;
    if (!record || !record->resource[m_node] || !views.heap)
        return;
    // The table lives in the frame heap, which a root signature binds (as a draw set's first step).
    if (m_list->SetRootSignature(0, m_rootSignature))
    {
        BindNullTables(false);
        ResetState();
    }
    D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
    const D3D12_GPU_DESCRIPTOR_HANDLE table = NullTable(1, kDescriptorUAV, cpu);
    if (!table.ptr)
        return;
    // D3D12 wants the view twice for this clear: a GPU handle in the bound heap, and a CPU handle
    // in a heap that shaders cannot see. The copy provides the first, and the node's own view heap
    // serves as the second.
    CopyView(cpu, views.At(fields.resource));
    m_list->RequireState(*record, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    if (fields.integer)
        m_list->ClearUnorderedAccessViewUint(table, views.At(fields.resource), record->resource[m_node], fields.values,
                                             0, nullptr);
    else
    {
        FLOAT values[4];
        // The values are recorded as raw 32-bit words, so for a float clear the bits are copied
        // over and not converted.
        std::memcpy(values, fields.values, sizeof(values));
        m_list->ClearUnorderedAccessViewFloat(table, views.At(fields.resource), record->resource[m_node], values, 0,
                                              nullptr);
    }
}

// Takes one of three paths: into a read-back buffer subresource by subresource, as a whole
// resource when the sizes match, or by pairing the smaller mips of both. Each path requires copy
// source and copy destination before it records.
void CommandTranslator::CopyTexture(const CommandSet& set)
{
    const uint16_t sourceHandle = set.copy.source, destinationHandle = set.copy.destination;
    TrackedResource* source = TextureResource(sourceHandle);
    if (!source || destinationHandle == 0 || destinationHandle >= kTextureHandles || !source->resource[m_node])
        return;
    ID3D12Resource* from = source->resource[m_node];
    if (IsReadbackTexture(destinationHandle))
    {
        // Every subresource of the source into the read-back buffer at its placed footprint.
        TrackedResource* buffer = GetTextureSlot(destinationHandle).record;
        const ResourceManager::BufferAddress& address = GetTextureRecord(destinationHandle).buffer.address;
        ID3D12Resource* to = buffer->resource[m_node];
        const D3D12_RESOURCE_DESC desc = from->GetDesc();
        ID3D12Device* device = Device();
        if (!to || !device || desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
            return;
        m_list->RequireState(*source, D3D12_RESOURCE_STATE_COPY_SOURCE);
        m_list->RequireState(*buffer, D3D12_RESOURCE_STATE_COPY_DEST);
        // One footprint for each mip of each array slice: 10 mips in 6 slices make 60 copies.
        const uint32_t count = uint32_t(desc.MipLevels) * desc.DepthOrArraySize;
        // The read-back memory may lie inside a larger buffer. The difference of the GPU addresses
        // is its offset there, and GetCopyableFootprints builds it into each layout.
        const uint64_t base = address.gpuAddress[m_node] - to->GetGPUVirtualAddress();
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
        device->GetCopyableFootprints(&desc, 0, count, base, layouts.data(), nullptr, nullptr, nullptr);
        for (uint32_t i = 0; i < count; ++i)
        {
            D3D12_TEXTURE_COPY_LOCATION target{};
            target.pResource = to;
            target.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
            target.PlacedFootprint = layouts[i];
            D3D12_TEXTURE_COPY_LOCATION origin{};
            origin.pResource = from;
            origin.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
            origin.SubresourceIndex = i;
            m_list->CopyTextureRegion(&target, 0, 0, 0, &origin, nullptr);
        }
        return;
    }
    TrackedResource* destination = TextureResource(destinationHandle);
    if (!destination || !destination->resource[m_node])
        return;
    ID3D12Resource* to = destination->resource[m_node];
    m_list->RequireState(*source, D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_list->RequireState(*destination, D3D12_RESOURCE_STATE_COPY_DEST);
    const DeviceTextureRecord& a = GetTextureRecord(sourceHandle);
    const DeviceTextureRecord& b = GetTextureRecord(destinationHandle);
    // CopyResource needs resources that match as a whole, so it is used only for equal width and
    // height and when neither texture has the lowest creation flag.
    if (a.width == b.width && a.height == b.height && !(a.texture.creationFlags & 1) && !(b.texture.creationFlags & 1))
    {
        m_list->CopyResource(to, from);
        return;
    }
    // Pairwise, the last subresources of each (a longer mip chain gives its smaller mips).
    uint32_t fromList[128], toList[128];
    const uint32_t fromCount = SubresourcesOf(sourceHandle, from, fromList);
    const uint32_t toCount = SubresourcesOf(destinationHandle, to, toList);
    // Both lists are lined up at their ends. With 11 entries for a 1024 texture and 9 for a 256
    // one, n is 9: source entry 2, which is 256 wide, goes to destination entry 0, and the last
    // goes to the last.
    const uint32_t n = std::min(fromCount, toCount);
    for (uint32_t i = 0; i < n; ++i)
    {
        D3D12_TEXTURE_COPY_LOCATION target{};
        target.pResource = to;
        target.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        target.SubresourceIndex = toList[toCount - n + i];
        D3D12_TEXTURE_COPY_LOCATION origin{};
        origin.pResource = from;
        origin.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        origin.SubresourceIndex = fromList[fromCount - n + i];
        m_list->CopyTextureRegion(&target, 0, 0, 0, &origin, nullptr);
    }
}

void CommandTranslator::CopyRenderTexture(const CommandSet& set)
{
    const uint16_t sourceHandle = set.copy.source, destinationHandle = set.copy.destination;
    TrackedResource* source = TextureResource(sourceHandle);
    TrackedResource* destination = TextureResource(destinationHandle);
    if (!source || !destination || !source->resource[m_node] || !destination->resource[m_node])
        return;
    const DeviceTextureRecord& a = GetTextureRecord(sourceHandle);
    const DeviceTextureRecord& b = GetTextureRecord(destinationHandle);
    // A multisampled source going to a single-sampled destination cannot be copied, so it is
    // resolved in the source's format.
    if (a.sampleCount > 1 && b.sampleCount <= 1)
    {
        ResolveTextures(sourceHandle, destinationHandle, a.format);
        return;
    }
    ID3D12Resource* from = source->resource[m_node];
    ID3D12Resource* to = destination->resource[m_node];
    m_list->RequireState(*source, D3D12_RESOURCE_STATE_COPY_SOURCE);
    m_list->RequireState(*destination, D3D12_RESOURCE_STATE_COPY_DEST);
    if (a.sampleCount > 1)
    {
        // Multisampled subresources copy only whole: the resource at once.
        m_list->CopyResource(to, from);
        return;
    }
    uint32_t fromFirst = 0, fromCount = 0, fromStep = 0, toFirst = 0, toCount = 0, toStep = 0;
    // The render target view of each texture says which subresources take part, as a first index,
    // a count and a step. First 1, step 10 and count 3 name subresources 1, 11 and 21. The shorter
    // of the two ranges sets the number of copies.
    GetRTVSubresourceRange(a.texture.rtv, from->GetDesc(), fromFirst, fromCount, fromStep);
    GetRTVSubresourceRange(b.texture.rtv, to->GetDesc(), toFirst, toCount, toStep);
    for (uint32_t i = 0; i < fromCount && i < toCount; ++i)
    {
        D3D12_TEXTURE_COPY_LOCATION target{};
        target.pResource = to;
        target.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        target.SubresourceIndex = toFirst + i * toStep;
        D3D12_TEXTURE_COPY_LOCATION origin{};
        origin.pResource = from;
        origin.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        origin.SubresourceIndex = fromFirst + i * fromStep;
        m_list->CopyTextureRegion(&target, 0, 0, 0, &origin, nullptr);
    }
}

void CommandTranslator::Resolve(const CommandSet& set)
{
    ResolveTextures(set.resolve.source, set.resolve.destination, set.resolve.format);
}

// Resolves the subresources seen by the render target views of both textures, pair by pair. It
// serves the Resolve command with the format given there, and CopyRenderTexture with the source's
// format.
void CommandTranslator::ResolveTextures(uint32_t sourceHandle, uint32_t destinationHandle, uint32_t format)
{
    TrackedResource* source = TextureResource(sourceHandle);
    TrackedResource* destination = TextureResource(destinationHandle);
    if (!source || !destination || !source->resource[m_node] || !destination->resource[m_node])
        return;
    ID3D12Resource* from = source->resource[m_node];
    ID3D12Resource* to = destination->resource[m_node];
    m_list->RequireState(*source, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
    m_list->RequireState(*destination, D3D12_RESOURCE_STATE_RESOLVE_DEST);
    uint32_t fromFirst = 0, fromCount = 0, fromStep = 0, toFirst = 0, toCount = 0, toStep = 0;
    GetRTVSubresourceRange(GetTextureRecord(sourceHandle).texture.rtv, from->GetDesc(), fromFirst, fromCount, fromStep);
    GetRTVSubresourceRange(GetTextureRecord(destinationHandle).texture.rtv, to->GetDesc(), toFirst, toCount, toStep);
    for (uint32_t i = 0; i < fromCount && i < toCount; ++i)
        m_list->ResolveSubresource(to, toFirst + i * toStep, from, fromFirst + i * fromStep, DXGI_FORMAT(format));
}

// Writes a rectangle into one subresource by way of upload memory. The recorded data is copied at
// once, so the GPU later reads the upload and not fields.data. A rectangle that is empty or does
// not fit is dropped before memory is taken.
void CommandTranslator::UpdateSubresource(const CommandSet& set)
{
    static RendererLog::Site noMemory;
    const UpdateSubresourceFields& fields = set.update;
    TrackedResource* record = TextureResource(fields.target);
    ID3D12Device* device = Device();
    if (!record || !record->resource[m_node] || !device || !fields.data || fields.right <= fields.left ||
        fields.bottom <= fields.top)
        return;
    ID3D12Resource* texture = record->resource[m_node];
    const D3D12_RESOURCE_DESC desc = texture->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    UINT rows = 0;
    UINT64 rowSize = 0, total = 0;
    device->GetCopyableFootprints(&desc, fields.subresource, 1, 0, &layout, &rows, &rowSize, &total);
    const uint64_t height = fields.bottom - fields.top;
    // Rows of the rectangle only: the recorded data holds (right - left) elements per row, so a
    // whole row of a wider subresource would read past it.
    const size_t rowBytes = size_t(std::min<uint64_t>(rowSize, fields.rowBytes));
    // The upload holds the rectangle's rows at the subresource's row pitch, not the whole
    // subresource: a glyph into a large atlas needs a few rows, not megabytes.
    const uint64_t needed = height == 0 ? 0 : (height - 1) * layout.Footprint.RowPitch + rowBytes;
    if (total == 0 || height > rows || fields.right > layout.Footprint.Width ||
        fields.bottom > layout.Footprint.Height || fields.rowBytes == 0)
    {
        static RendererLog::Site outside;
        RendererLog::Counted(outside, "UpdateSubresource: rectangle (%u,%u)-(%u,%u) lies outside subresource %u",
                             fields.left, fields.top, fields.right, fields.bottom, fields.subresource);
        return;
    }
    // The 512 bytes held back cover what is added below: rounding up adds at most 255 and the room
    // for alignment 256, together 511.
    if (needed > TransientPool::kBlockSize - 512)
    {
        static RendererLog::Site tooLarge;
        RendererLog::Counted(tooLarge, "UpdateSubresource: %llu bytes of rows do not fit one upload block",
                             static_cast<unsigned long long>(needed));
        return;
    }
    // Upload memory of this frame, placed at a 512-byte boundary; sizes stay multiples of 256.
    const uint32_t size = uint32_t((needed + 255) & ~uint64_t(255)) + 256;
    uint8_t* memory = TransientPool::Allocate(size);
    ID3D12Resource* upload = nullptr;
    uint64_t offset = 0;
    if (!memory || !TransientPool::Locate(memory, m_node, upload, offset))
    {
        RendererLog::Counted(noMemory, "UpdateSubresource: no upload memory for %llu bytes",
                             static_cast<unsigned long long>(total));
        return;
    }
    // Texture data in a buffer must start at a multiple of 512. An offset of 768 gets a pad of 256
    // and 1024 gets 0, through the outer remainder. The 256 spare bytes in size suffice as long as
    // the pool's offsets are multiples of 256.
    const uint64_t pad = (512 - offset % 512) % 512;
    memory += pad;
    offset += pad;
    for (uint64_t row = 0; row < height; ++row)
        std::memcpy(memory + row * layout.Footprint.RowPitch, fields.data + row * fields.rowBytes, rowBytes);
    m_list->RequireState(*record, D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_TEXTURE_COPY_LOCATION target{};
    target.pResource = texture;
    target.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    target.SubresourceIndex = fields.subresource;
    D3D12_TEXTURE_COPY_LOCATION origin{};
    origin.pResource = upload;
    origin.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    origin.PlacedFootprint.Offset = offset;
    // The footprint is as wide as the rectangle but keeps the subresource's row pitch, the same
    // one the rows were written with above.
    origin.PlacedFootprint.Footprint = {desc.Format, fields.right - fields.left, UINT(height), 1,
                                        layout.Footprint.RowPitch};
    m_list->CopyTextureRegion(&target, fields.left, fields.top, 0, &origin, nullptr);
}

// ---- Mip generation

namespace
{
bool IsSrgbFormat(uint32_t format)
{
    switch (format)
    {
    case 29:
    case 72:
    case 75:
    case 78:
    case 91:
    case 93:
    case 99:
        return true;
    default:
        return false;
    }
}

D3D12_RESOURCE_BARRIER SubresourceTransition(ID3D12Resource* resource, uint32_t subresource, uint32_t before,
                                             uint32_t after)
{
    D3D12_RESOURCE_BARRIER barrier = MakeTransition(resource, before, after);
    // Narrows the barrier to one mip, so the other levels stay readable while this one is written.
    barrier.Transition.Subresource = subresource;
    return barrier;
}

D3D12_SHADER_RESOURCE_VIEW_DESC MipSourceView(uint32_t format, uint32_t mip)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(format);
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = 0x1688;
    view.Texture2D.MostDetailedMip = mip;
    // A single level, so the view of mip m - 1 does not take in mip m, which is in a write state
    // at that moment.
    view.Texture2D.MipLevels = 1;
    return view;
}

uint32_t GroupCount(uint32_t size, uint32_t mip)
{
    // Thread groups along one side, at 8 texels each and rounded up. Size 100 at mip 2 is 25
    // texels and gives 4 groups; size 4 at mip 3 shifts down to 0 and still gives 1.
    return std::max(1u, ((size >> mip) + 7) / 8);
}
} // namespace

// Like NullTable, but the descriptors are not filled in and a failure does not set m_rangeFailed.
// The caller has to write each entry before the GPU reads it.
D3D12_GPU_DESCRIPTOR_HANDLE CommandTranslator::Table(uint32_t n, D3D12_CPU_DESCRIPTOR_HANDLE& cpu)
{
    const D3D12_GPU_DESCRIPTOR_HANDLE table = m_list->ReserveTable(n);
    if (!table.ptr)
        return table;
    DescriptorChunk& chunk = m_list->chunk;
    cpu = {chunk.cpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
    chunk.used += n;
    chunk.usedTotal += n;
    return table;
}

// Builds each mip from the one above with a compute shader. The whole texture is put in the read
// state first; then one level at a time is switched to unordered access, written and switched
// back, so the next step can read it.
void CommandTranslator::GenerateMipsCompute(const CommandSet& set)
{
    const uint16_t handle = set.mips.texture;
    TrackedResource* record = TextureResource(handle);
    ID3D12GraphicsCommandList* list = m_list->openList;
    ID3D12Device* device = Device();
    if (!record || !record->resource[m_node] || !list || !device)
        return;
    ID3D12Resource* resource = record->resource[m_node];
    const DeviceTextureRecord& texture = GetTextureRecord(handle);
    // Sets a root signature of its own. The next draw or dispatch set therefore finds a different
    // one bound, which makes it drop its cached bindings.
    m_list->SetRootSignature(1, Internal::GetMipComputeRootSignature());
    m_list->RequireState(*record, kNonPixelRead);
    // Flushed by hand because the barriers for single mips go straight to the open list and expect
    // the texture to be in the read state already.
    m_list->FlushBarriers();
    list->SetComputeRoot32BitConstant(0, IsSrgbFormat(texture.format) ? 1 : 0, 0);
    if (ID3D12PipelineState* pipeline = Internal::GetMipComputePipeline())
        list->SetPipelineState(pipeline);
    const uint32_t mips = texture.mipCount;
    if (mips <= 1)
        return;
    D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
    // Two descriptors per generated level, source then target. A texture with 10 mips takes 18,
    // and level 3 uses entries 4 and 5.
    const D3D12_GPU_DESCRIPTOR_HANDLE table = Table(2 * (mips - 1), cpu);
    if (!table.ptr)
        return;
    const uint32_t increment = m_list->chunk.increment;
    // Typed unordered access has no sRGB form for this format: the shader encodes itself.
    const uint32_t targetFormat = texture.format == 29 ? 28 : texture.format;
    for (uint32_t m = 1; m < mips; ++m)
    {
        const D3D12_RESOURCE_BARRIER toWrite =
            SubresourceTransition(resource, m, kNonPixelRead, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        list->ResourceBarrier(1, &toWrite);
        const uint64_t offset = uint64_t(increment) * 2 * (m - 1);
        const D3D12_SHADER_RESOURCE_VIEW_DESC source = MipSourceView(texture.format, m - 1);
        device->CreateShaderResourceView(resource, &source, {cpu.ptr + offset});
        D3D12_UNORDERED_ACCESS_VIEW_DESC target{};
        target.Format = DXGI_FORMAT(targetFormat);
        target.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        target.Texture2D.MipSlice = m;
        device->CreateUnorderedAccessView(resource, nullptr, &target, {cpu.ptr + offset + increment});
        list->SetComputeRootDescriptorTable(1, {table.ptr + offset});
        list->SetComputeRootDescriptorTable(2, {table.ptr + offset + increment});
        m_list->Dispatch(GroupCount(texture.width, m), GroupCount(texture.height, m), 1);
        // The list tracks one state for the whole texture, so the level has to return to the state
        // the tracker believes it is in. The barrier also makes the writes visible to the next
        // level's read.
        const D3D12_RESOURCE_BARRIER back =
            SubresourceTransition(resource, m, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, kNonPixelRead);
        list->ResourceBarrier(1, &back);
    }
}

// Builds each mip by drawing a quad that samples the one above, with the same pattern of
// single-level barriers as the compute path. It binds a pipeline, viewport and target behind the
// cache's back, which is fine because its own root signature makes the next draw set reset.
void CommandTranslator::GenerateMipsGraphics(const CommandSet& set)
{
    const uint16_t handle = set.mips.texture;
    TrackedResource* record = TextureResource(handle);
    ID3D12GraphicsCommandList* list = m_list->openList;
    ID3D12Device* device = Device();
    if (!record || !record->resource[m_node] || !list || !device)
        return;
    ID3D12Resource* resource = record->resource[m_node];
    const DeviceTextureRecord& texture = GetTextureRecord(handle);
    m_list->SetRootSignature(0, Internal::GetMipGraphicsRootSignature());
    m_list->RequireState(*record, kPixelRead);
    // Vertex buffer 1 and index buffer 1 supply the quad. Their blocks, where present, need the
    // read states as well.
    const ResourceManager::BufferAddress& vertices = GetVertexBufferRecord(1).address;
    const ResourceManager::BufferAddress& indices = GetIndexBufferRecord(1).address;
    if (vertices.block)
        m_list->RequireState(*vertices.block, kShaderReadStates);
    if (indices.block)
        m_list->RequireState(*indices.block, kShaderReadStates);
    m_list->FlushBarriers();
    if (ID3D12PipelineState* pipeline = Internal::GetMipGraphicsPipeline(texture.format))
        list->SetPipelineState(pipeline);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // One fixed scissor for all levels; the viewport set for each level does the limiting.
    const D3D12_RECT everything{0, 0, 8192, 8192};
    list->RSSetScissorRects(1, &everything);
    // Each worker has its own heap, because the single target view in it is rewritten for each
    // level and another thread must not change it in between.
    ID3D12DescriptorHeap* targetHeap = Internal::GetMipTargetHeap(m_worker);
    const uint32_t mips = texture.mipCount;
    if (mips <= 1 || !targetHeap)
        return;
    D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
    const D3D12_GPU_DESCRIPTOR_HANDLE table = Table(mips - 1, cpu);
    if (!table.ptr)
        return;
    const uint32_t increment = m_list->chunk.increment;
    const D3D12_CPU_DESCRIPTOR_HANDLE targetView = targetHeap->GetCPUDescriptorHandleForHeapStart();
    const D3D12_VERTEX_BUFFER_VIEW quad{vertices.gpuAddress[m_node], vertices.view[1], vertices.view[0]};
    const D3D12_INDEX_BUFFER_VIEW quadIndices{indices.gpuAddress[m_node], indices.view[1],
                                              DXGI_FORMAT(indices.view[0])};
    for (uint32_t m = 1; m < mips; ++m)
    {
        const D3D12_RESOURCE_BARRIER toTarget =
            SubresourceTransition(resource, m, kPixelRead, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ResourceBarrier(1, &toTarget);
        // Each level needs its own source descriptor: the GPU reads this table when the list runs,
        // and a reused entry would show the last level to all the draws.
        const uint64_t offset = uint64_t(increment) * (m - 1);
        const D3D12_SHADER_RESOURCE_VIEW_DESC source = MipSourceView(texture.format, m - 1);
        device->CreateShaderResourceView(resource, &source, {cpu.ptr + offset});
        list->SetGraphicsRootDescriptorTable(0, {table.ptr + offset});
        D3D12_RENDER_TARGET_VIEW_DESC target{};
        target.Format = DXGI_FORMAT(texture.format);
        target.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        target.Texture2D.MipSlice = m;
        // The same descriptor can be overwritten each time, as OMSetRenderTargets takes in its
        // contents while recording.
        device->CreateRenderTargetView(resource, &target, targetView);
        const D3D12_VIEWPORT viewport{
            0.0f, 0.0f, float(std::max(1u, texture.width >> m)), float(std::max(1u, uint32_t(texture.height) >> m)),
            0.0f, 0.0f};
        list->RSSetViewports(1, &viewport);
        list->OMSetRenderTargets(1, &targetView, 0, nullptr);
        // Names level m alone. Discarding the whole resource would lose the level being sampled
        // and those already made.
        const D3D12_DISCARD_REGION region{0, nullptr, m, 1};
        m_list->DiscardResource(resource, &region);
        list->IASetVertexBuffers(0, 1, &quad);
        list->IASetIndexBuffer(&quadIndices);
        // Six indices for the quad, drawn through the tracked list.
        m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
        const D3D12_RESOURCE_BARRIER back =
            SubresourceTransition(resource, m, D3D12_RESOURCE_STATE_RENDER_TARGET, kPixelRead);
        list->ResourceBarrier(1, &back);
    }
}
} // namespace Graphics
