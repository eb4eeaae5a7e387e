// Hybrid mode: draw ranges prepared on workers ahead of recording (views, tables and pipelines
// resolved per draw), then replayed by the recording job with only the calls whose value
// changed. The results equal direct translation of the same range.
#include "Graphics/D3D12/CommandTranslator.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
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
#include "Platform/Memory.h"

#include "D3D12/D3D12States.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
// One block holds the header, then the draws, then the transitions, so a record is a single
// allocation. The counts are widened to size_t before multiplying so that the product is not cut
// to 32 bits.
size_t RecordBytes(uint32_t draws, uint32_t transitions)
{
    return sizeof(PreparedRecord) + size_t(draws) * sizeof(PreparedDraw) +
           size_t(transitions) * sizeof(PreparedTransition);
}

// A table of n null views of the kind in the chunk, refilled from its frame heap when the
// chunk is used up; null when the heap is.
D3D12_GPU_DESCRIPTOR_HANDLE ChunkNullTable(DescriptorChunk& chunk, uint32_t node, uint32_t n, uint32_t kind,
                                           D3D12_CPU_DESCRIPTOR_HANDLE& cpu)
{
    // Without a frame heap there is nowhere to put a table. A zero handle is the failure value
    // that callers test for.
    if (!chunk.frameHeap)
        return {0};
    // The sum is made in 64 bits so it cannot wrap. With used 1020, capacity 1024 and n 6, 1026
    // does not fit and a new chunk is taken. A table has to be contiguous, so the 4 descriptors
    // left in the old chunk stay unused.
    if (chunk.used + uint64_t(n) > chunk.capacity)
    {
        // Read before AllocateChunk, which is handed this same struct to refill. The totals are
        // touched only when the refill worked.
        const uint32_t oldUsed = chunk.used;
        // The larger of the two sizes, so a table longer than the usual chunk still fits in the
        // new one.
        if (!chunk.frameHeap->AllocateChunk(std::max(n, chunk.chunkSize), chunk))
            return {0};
        chunk.usedTotal += oldUsed;
        chunk.allocatedTotal += chunk.capacity;
    }
    // The table starts as a copy of n null views, so callers need to overwrite only the entries
    // they have. The copy reads n descriptors from the null heap's start, hence the check against
    // its capacity.
    const DescriptorHeap& nullHeap = GetNodeDescriptorHeaps(node).nullHeaps[kind];
    if (!nullHeap.heap || n > nullHeap.capacity)
        return {0};
    // The CPU and GPU addresses step by the same offset from their bases: with an increment of 32
    // and 10 descriptors used, both lie 320 bytes in.
    cpu = {chunk.cpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
    if (ID3D12Device* device = GetRenderContext().device)
        device->CopyDescriptorsSimple(n, cpu, nullHeap.cpuStart, D3D12_DESCRIPTOR_HEAP_TYPE(chunk.copyHeapType));
    const D3D12_GPU_DESCRIPTOR_HANDLE table{chunk.gpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
    // Space is claimed only here, so a return above leaves the chunk's free part untouched.
    chunk.used += n;
    return table;
}

void CopyPreparedView(D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_CPU_DESCRIPTOR_HANDLE source)
{
    // The heap type is fixed, so both handles must be of the CBV/SRV/UAV kind. Without a device
    // nothing is copied.
    if (ID3D12Device* device = GetRenderContext().device)
        device->CopyDescriptorsSimple(1, destination, source, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
}

// A table of constant-buffer views: the handles (through the set's slots when viaSlots), the
// rest null views.
D3D12_GPU_DESCRIPTOR_HANDLE ChunkConstantTable(DescriptorChunk& chunk, uint32_t node, uint32_t n,
                                               const uint16_t* handles, uint32_t count, const uint16_t* slots)
{
    D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
    // All n entries hold null views from here on. The loop below replaces some of them and may
    // stop early or skip entries without leaving any undefined.
    const D3D12_GPU_DESCRIPTOR_HANDLE table = ChunkNullTable(chunk, node, n, kDescriptorCBV, cpu);
    if (!table.ptr)
        return table;
    const DescriptorHeap& views = GetNodeDescriptorHeaps(node).constantBufferViews;
    for (uint32_t i = 0; i < count && i < n && handles; ++i)
    {
        // With slots given, a value below kResourceSlots is a slot number and is replaced by that
        // slot's handle; a larger value is already a handle. If slots[2] is 40, an entry of 2
        // copies view 40.
        uint32_t handle = handles[i];
        if (slots && handle < CommandTranslator::kResourceSlots)
            handle = slots[handle];
        // Handle 0, also when it came out of a slot, keeps the null view.
        if (handle != 0 && handle < kConstantBufferHandles && views.heap)
            CopyPreparedView({cpu.ptr + uint64_t(chunk.increment) * i}, views.At(handle));
    }
    return table;
}

// The sample count and format configuration the set's targets select, as binding them does:
// the last render target's samples, replaced by the depth texture's when the template uses depth.
bool SetTargetsKey(const CommandSet& set, uint32_t& config, uint32_t& samples)
{
    const SurfaceSetFields& surface = set.surface;
    const Internal::PipelineTemplate* pipelineTemplate = Internal::GetPipelineTemplate(surface.pipelineTemplate);
    const uint32_t count = std::min<uint32_t>(surface.targetCount, kMaxSetTargets);
    uint32_t formats[kMaxSetTargets] = {};
    samples = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t handle = surface.targets[i];
        // One target without a record fails the whole key, because the format configuration
        // depends on every target's format.
        if (handle == 0 || handle >= kTextureHandles || !GetTextureSlot(handle).record)
            return false;
        const DeviceTextureRecord& texture = GetTextureRecord(handle);
        formats[i] = texture.format;
        // Overwritten on each pass, which is what makes the last target's count win.
        samples = texture.sampleCount;
    }
    const bool needsDepth =
        pipelineTemplate && Internal::GetDepthRasterState(pipelineTemplate->depthRasterState).needsDepthView;
    uint32_t depthFormat = 0;
    if (surface.depthTarget && surface.depthTarget < kDepthHandles && GetDepthSlot(surface.depthTarget).record)
    {
        const DepthRecord& depth = GetDepthRecord(surface.depthTarget);
        // The depth format goes into the key whether or not the template uses depth; only the
        // sample count depends on needsDepth. With a 1-sample colour target and a 4-sample depth
        // target, the result is 4 when depth is used and 1 otherwise.
        depthFormat = depth.depthFormat;
        if (needsDepth)
            samples = depth.sampleCount;
    }
    // Reached, for example, by a set without colour targets whose template does not use depth.
    if (samples == 0)
    {
        static RendererLog::Site noSamples;
        RendererLog::Counted(noSamples, "Couldn't determine render target AA level");
        return false;
    }
    const int32_t found =
        pipelineTemplate ? FindFormatConfig(*pipelineTemplate, count, formats, depthFormat, samples) : -1;
    // A set without a template lands here too, through the -1. config is written only on success.
    if (found < 0)
        return false;
    config = uint32_t(found);
    return true;
}

struct PreparedChunkAllocators
{
    // The allocators take no lock, so two threads must not use the same entry at the same time.
    PreparedChunkAllocator workers[CommandTranslator::kWorkers];
};
} // namespace

const PreparedDraw* PreparedRecord::Draws() const
{
    // The draws begin right behind the header, so a record cannot be copied by value without
    // losing them.
    return reinterpret_cast<const PreparedDraw*>(this + 1);
}

const PreparedTransition* PreparedRecord::Buffers() const
{
    // The position follows from drawCount, so the writer must place the transitions after exactly
    // that many draws.
    return reinterpret_cast<const PreparedTransition*>(Draws() + drawCount);
}

const PreparedTransition* PreparedRecord::Textures() const
{
    return Buffers() + bufferCount;
}

PreparedChunkAllocator& PreparedChunkAllocator::Get(uint32_t worker)
{
    // The static is initialised once even when several workers arrive together. A worker number
    // past the end falls back to entry 0 and shares it with worker 0.
    static PreparedChunkAllocators* s_allocators = new PreparedChunkAllocators; // lives until the program ends
    return s_allocators->workers[worker < CommandTranslator::kWorkers ? worker : 0];
}

PreparedChunkAllocator::~PreparedChunkAllocator()
{
    // FreeAll gives back only the free chunks, so the used ones are freed here. Records still held
    // from this allocator end with it.
    FreeAll();
    for (const Chunk& chunk : m_used)
        Platform::Free(chunk.memory);
}

void* PreparedChunkAllocator::Allocate(size_t bytes)
{
    // First fit: the first free chunk that is large enough is taken whole and moves to the used
    // list. Nothing is split, so a small record may occupy a large chunk.
    for (size_t i = 0; i < m_free.size(); ++i)
    {
        if (m_free[i].bytes >= bytes)
        {
            m_used.push_back(m_free[i]);
            m_free.erase(m_free.begin() + ptrdiff_t(i));
            return m_used.back().memory;
        }
    }
    // Rounded up to whole multiples of kChunkBytes: exactly one unit stays one, one byte more
    // becomes two. Sizes that differ a little can then reuse each other's chunks.
    const size_t size = (bytes + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
    void* memory = Platform::AllocateAligned(size, 16);
    if (!memory)
        return nullptr;
    m_used.push_back({memory, size});
    return memory;
}

void PreparedChunkAllocator::Release(void* memory)
{
    // Null or a pointer that is not in use here is ignored. The memory is kept for the next
    // Allocate, which may overwrite it, so the record must no longer be read after this.
    auto found = std::find_if(m_used.begin(), m_used.end(), [memory](const Chunk& c) { return c.memory == memory; });
    if (found == m_used.end())
        return;
    m_free.push_back(*found);
    m_used.erase(found);
}

void PreparedChunkAllocator::FreeAll()
{
    // Used chunks are left alone, so records still waiting for replay stay valid.
    for (const Chunk& chunk : m_free)
        Platform::Free(chunk.memory);
    m_free.clear();
}

// Works in two passes over the same draws: the first collects the transitions and an upper bound
// of the draw count, the second resolves each draw into the record sized from them. Null comes
// back only when the allocation fails; other failures return a record with all counts zero, which
// replays as nothing. The caller owns the record and gives it back through the allocator's
// Release.
PreparedRecord* CommandTranslator::PrepareDrawCommand(const DrawRange& range, CommandStream* stream,
                                                      const CommandSet& set, PreparedChunkAllocator& allocator,
                                                      DescriptorChunk& chunk, uint32_t node)
{
    static RendererLog::Site badType, full;
    const CommandStreamNode* drawNode = Renderer::GetCommandStreamNode(range.node);
    const DrawRecord* draws = drawNode ? drawNode->GetDraws() : nullptr;
    uint32_t first = 0, last = draws ? drawNode->GetDrawCount() : 0;
    if (range.firstDraw != kAllNodeDraws)
    {
        first = range.firstDraw;
        // The end is computed in 64 bits: firstDraw 10 with a drawCount of 0xFFFFFFFF would wrap
        // to 9 in 32 bits, but here it is cut to the node's draw count.
        last = uint32_t(std::min<uint64_t>(uint64_t(first) + range.drawCount, last));
    }
    // A start past the node's end gives an empty range. The next line limits the record to
    // kMaxDraws draws counted from first.
    first = std::min(first, last);
    last = std::min(last, first + PreparedRecord::kMaxDraws);

    // The set's binding pairs select the global constant sets, from the identity.
    uint16_t slots[kResourceSlots];
    // A slot without a pair keeps its own number as handle. With the single pair (3, 57), slot 3
    // selects 57 and slot 4 still selects 4; of two pairs for one slot the later one wins.
    for (uint32_t i = 0; i < kResourceSlots; ++i)
        slots[i] = uint16_t(i);
    for (uint32_t i = 0; i < set.bindingCount && set.bindingSlots && set.bindingHandles; ++i)
    {
        if (set.bindingSlots[i] < kResourceSlots)
            slots[set.bindingSlots[i]] = set.bindingHandles[i];
    }

    // Transitions first (the record's size depends on them), by the direct path's rules.
    const bool rs11 = UseRootSignature11();
    // The lists are members so that their storage is reused from call to call. One translator can
    // therefore prepare only one range at a time.
    std::vector<PreparedTransition>& bufferList = m_preparedBuffers;
    std::vector<PreparedTransition>& textureList = m_preparedTextures;
    bufferList.clear();
    textureList.clear();
    // Each block is listed once however many draws read it. A null block means the state has no
    // such buffer.
    const auto requireBuffer = [&bufferList](TrackedResource* block) {
        if (!block || std::any_of(bufferList.begin(), bufferList.end(),
                                  [block](const PreparedTransition& t) { return t.record == block; }))
            return;
        bufferList.push_back({block, kShaderReadStates});
    };
    // Counts the draws that pass the masks. The loop below may skip more of them, so this is the
    // most the record can need, not the final count.
    const uint32_t drawCount = ForEachRangeRead(
        draws, first, last, range, rs11, [this, stream](uint32_t id) { return StateOf(id, stream); }, requireBuffer,
        [&textureList](uint16_t, const TextureSlot& slot, uint32_t wanted) {
            auto found = std::find_if(textureList.begin(), textureList.end(),
                                      [&slot](const PreparedTransition& t) { return t.record == slot.record; });
            // The transitions are all made before the first draw, so one texture needs the read
            // states of every draw together. Read by a vertex shader in one draw and a pixel
            // shader in another, it ends up with both bits.
            if (found == textureList.end())
                textureList.push_back({slot.record, wanted});
            else
                found->state |= wanted;
        });

    auto* record = static_cast<PreparedRecord*>(
        allocator.Allocate(RecordBytes(drawCount, uint32_t(bufferList.size() + textureList.size()))));
    // The header is written with zero counts first. They stay zero until the end, so an early
    // return hands back a well-formed empty record.
    if (!record)
        return nullptr;
    *record = {0, node, 0, 0};
    uint32_t config = 0, samples = 0;
    if (drawCount == 0 || !SetTargetsKey(set, config, samples))
        return record;

    auto* out = reinterpret_cast<PreparedDraw*>(record + 1);
    // One sampler table serves all draws of the range.
    const D3D12_GPU_DESCRIPTOR_HANDLE samplers = Internal::GetSamplerPair(node, 0, 0);
    // Tables are reused while what selects them stays the same.
    uint32_t lookedUpSet = 0xFFFFFFFF, package = 0, tablePackage = 0xFFFFFFFF, tableSet = 0xFFFFFFFF;
    // Table addresses of the latest draw built. The keys beside them start at 0xFFFFFFFF or null
    // so that the first draw builds its own tables.
    uint64_t globalsTable = 0, setTable = 0, textureTable = 0;
    const DrawState* textureState = nullptr;
    uint32_t textureMethod = 0xFFFFFFFF;
    uint32_t n = 0;
    for (uint32_t d = first; d < last; ++d)
    {
        const DrawRecord& draw = draws[d];
        // Must stay the same test as in ForEachRangeRead: a draw accepted here but not counted
        // there would be written past the space reserved for draws.
        if (!(draw.maskA & range.maskA) || !(draw.maskB & range.maskB))
            continue;
        const DrawState* state = StateOf(draw.state, stream);
        if (!state)
            continue;
        if (draw.shaderSet != lookedUpSet)
        {
            PackageInstanceInfo info{};
            // On failure lookedUpSet keeps its old value, so package still belongs to it and a
            // later draw with the old set needs no new lookup.
            if (!GetShaderSetInfo(draw.shaderSet, info))
                continue;
            lookedUpSet = draw.shaderSet;
            package = info.package;
        }
        // Checked before the type indexes kVerticesPerPrimitive, which has kPrimitiveTypes
        // entries.
        if (state->primitiveType >= kPrimitiveTypes)
        {
            RendererLog::Counted(badType, "Draw state with primitive type %u skipped", state->primitiveType);
            continue;
        }
        // n moves on only after a draw is complete, so the record has no gaps for skipped draws.
        // The entry is cleared because zero means "none" for the buffer views and the constant
        // address during replay.
        PreparedDraw& p = out[n];
        p = {};
        p.state = state;
        const Internal::TopologyEntry& topology = Internal::GetTopology(state->primitiveType);
        p.topology = topology.topology;
        p.multiplier = kVerticesPerPrimitive[state->primitiveType];
        p.indexed = topology.indexed;
        uint8_t vertexFormat = Internal::kNoVertexFormat;
        // Handle 0 or one out of range leaves the view zeroed, which the replay turns into
        // unbinding the index buffer.
        if (state->indexBuffer != 0 && state->indexBuffer < kIndexBufferHandles)
        {
            const ResourceManager::BufferAddress& address = GetIndexBufferRecord(state->indexBuffer).address;
            p.indexBuffer = {address.gpuAddress[node], address.view[1], DXGI_FORMAT(address.view[0])};
        }
        if (state->vertexBuffer != 0 && state->vertexBuffer < kVertexBufferHandles)
        {
            const ResourceManager::BufferAddress& address = GetVertexBufferRecord(state->vertexBuffer).address;
            p.vertexBuffer = {address.gpuAddress[node], address.view[1], address.view[0]};
            // The third view word of a vertex buffer is its vertex format. It is not part of the
            // D3D12 view but goes into the pipeline key below.
            vertexFormat = uint8_t(address.view[2]);
        }
        p.instanceCount = draw.instanceCount;
        p.startInstance = draw.startInstance;
        // The address is left at 0 when the draw brings no constants or its package takes none.
        if (draw.constants && draw.constantSize != 0 && Internal::GetPackageDynamicSize(package) != 0)
            p.constantAddress = TransientPool::ResolveAddress(draw.constants, node);

        // The globals depend on the package and on slots. slots is fixed for the whole range, so
        // comparing the package is enough.
        if (package != tablePackage)
        {
            uint32_t slotCount = 0;
            const uint16_t* globals = Internal::GetPackageGlobals(package, slotCount);
            globalsTable = ChunkConstantTable(chunk, node, 6, globals, globals ? slotCount : 0, slots).ptr;
            tablePackage = package;
        }
        if (draw.shaderSet != tableSet)
        {
            PackageInstanceInfo info{};
            GetShaderSetInfo(draw.shaderSet, info);
            // Has to run between the lookup and the copy, since the table is built from info as
            // this call leaves it.
            UseSetClones(set, info);
            setTable = ChunkConstantTable(chunk, node, 4, info.handles, info.count, nullptr).ptr;
            tableSet = draw.shaderSet;
        }
        // The method counts as well as the state, because its masks decide which of the state's
        // textures are copied.
        if (state != textureState || draw.method != textureMethod)
        {
            const Internal::MethodPipelineRange& masks = Internal::GetMethodPipelineRange(package, draw.method);
            const uint32_t count = std::min<uint32_t>(state->textureCount, kTableTextures);
            // Keeps the texture bits below count: with masks 0x26 and 5 textures, 0x26 & 0x1F
            // leaves 0x06, textures 1 and 2. A shift by 32 is undefined in C++, hence the separate
            // case.
            const uint32_t used = count == 0 ? 0
                                             : (masks.pixelTextureMask | masks.vertexTextureMask) &
                                                   (count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1);
            // A draw that reads no texture shares the heap's null table and takes no space from
            // the chunk.
            textureTable = chunk.frameHeap ? chunk.frameHeap->nullSRVTable.ptr : 0;
            if (used != 0)
            {
                // Entries past the state's slots hold null views too, as on the direct path.
                D3D12_CPU_DESCRIPTOR_HANDLE cpu{0};
                textureTable = ChunkNullTable(chunk, node, kTableTextures, kDescriptorSRV, cpu).ptr;
                const DescriptorHeap& views = GetNodeDescriptorHeaps(node).shaderResourceViews;
                for (uint32_t i = 0; textureTable && i < count; ++i)
                {
                    const uint16_t handle = state->textures[i];
                    if ((used & (1u << i)) && handle != 0 && handle < kTextureHandles && views.heap)
                        CopyPreparedView({cpu.ptr + uint64_t(chunk.increment) * i}, views.At(handle));
                }
            }
            textureState = state;
            textureMethod = draw.method;
        }
        // The counts are still zero at this point, so the draws already written are dropped
        // together with the transitions.
        if (!globalsTable || !setTable || !textureTable)
        {
            // The frame heap is used up: the range draws nothing, the frame goes on.
            RendererLog::Counted(full, "Descriptor chunk unavailable: the draw range is skipped");
            return record;
        }
        // The order matters to the replay: tables 0 to 3 go to root parameters 2 to 5.
        p.tables[0] = textureTable;
        p.tables[1] = setTable;
        p.tables[2] = globalsTable;
        p.tables[3] = samplers.ptr;

        const Internal::MethodPipelineRange& pipelines = Internal::GetMethodPipelineRange(package, draw.method);
        // Combines what the set's targets chose (config, samples) with what the draw chose
        // (package, method, vertex format, topology type). The search is limited to the method's
        // own pipelines, first to last.
        const Internal::PipelineLookupState key{uint16_t(package), uint8_t(draw.method), set.surface.pipelineTemplate,
                                                uint8_t(config),   uint8_t(samples),     vertexFormat,
                                                topology.type};
        p.pipeline = Internal::GetGraphicsPipeline(Internal::FindPipelineState(key, pipelines.first, pipelines.last));
        if (!p.pipeline)
            return record; // a key miss (the line is written): the range draws nothing
        // Primitives become vertices or indices: 10 primitives of type 0 give 10 * 3 = 30, of type
        // 3 they give 10 * 4 = 40.
        p.count = state->primitiveCount * p.multiplier;
        // Used as the first index of an indexed draw and as the first vertex of any other. A base
        // vertex exists only for indexed draws.
        p.first = state->firstIndex;
        p.baseVertex = p.indexed ? state->baseVertex : 0;
        ++n;
    }
    // Transitions after the draws.
    auto* transitions = reinterpret_cast<PreparedTransition*>(out + n);
    // Placed after the n draws written, not after the space reserved, since Buffers() and
    // Textures() derive their positions from the counts. If 10 draws were counted and 7 kept, the
    // transitions follow the seventh.
    std::copy(bufferList.begin(), bufferList.end(), transitions);
    std::copy(textureList.begin(), textureList.end(), transitions + bufferList.size());
    // Set last, once everything they describe is in place.
    record->drawCount = n;
    record->bufferCount = uint32_t(bufferList.size());
    record->textureCount = uint32_t(textureList.size());
    return record;
}

void CommandTranslator::ForgetDrawBindings()
{
    // The replay binds straight on the list without updating these members. They are reset so that
    // a direct draw afterwards does not take an old value for what is bound and leave out a call
    // it needs.
    m_package = 0xFFFF;
    m_method = 0xFFFF;
    m_indexBuffer = 0xFFFFFFFF;
    m_vertexBuffer = 0xFFFFFFFF;
    m_topologyType = 0xFF;
    // One past the last valid type, so no drawable state compares equal to it.
    m_primitiveType = kPrimitiveTypes;
    m_pipeline = 0xFFFFFFFF;
    m_lookup = true;
    m_state = nullptr;
    m_shaderSet = 0xFFFFFFFF;
    m_packageRecord = 0xFFFFFFFF;
    m_textureMask = 0;
    std::memset(m_textures, 0, sizeof(m_textures));
    m_constants = nullptr;
    m_constantAddress = 0;
}

void CommandTranslator::ReplayPreparedCommand(const PreparedRecord& record)
{
    ID3D12GraphicsCommandList* list = m_list->openList;
    if (!list)
        return;
    // A newly set root signature leaves the earlier root arguments invalid in D3D12, so the tables
    // are bound to null views and the remembered state is reset before any draw.
    if (m_list->SetRootSignature(0, m_rootSignature))
    {
        BindNullTables(false);
        ResetState();
    }
    // The states cover the whole range, so all of them are asked for up front and the draw loop
    // requires none itself.
    for (uint32_t i = 0; i < record.bufferCount; ++i)
        m_list->RequireState(*record.Buffers()[i].record, record.Buffers()[i].state);
    for (uint32_t i = 0; i < record.textureCount; ++i)
        m_list->RequireState(*record.Textures()[i].record, record.Textures()[i].state);
    // Null for the first draw, which therefore sets everything: what the list had bound before is
    // not known here.
    const PreparedDraw* previous = nullptr;
    const PreparedDraw* draws = record.Draws();
    for (uint32_t d = 0; d < record.drawCount; ++d)
    {
        const PreparedDraw& p = draws[d];
        if (!previous || p.topology != previous->topology)
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY(p.topology));
        // Comparing bytes is sound because the view is one 8-byte and two 4-byte fields without
        // padding; the same holds for the vertex buffer view.
        if (!previous || std::memcmp(&p.indexBuffer, &previous->indexBuffer, sizeof(p.indexBuffer)) != 0)
            list->IASetIndexBuffer(p.indexBuffer.BufferLocation ? &p.indexBuffer : nullptr);
        if (!previous || std::memcmp(&p.vertexBuffer, &previous->vertexBuffer, sizeof(p.vertexBuffer)) != 0)
        {
            if (p.vertexBuffer.BufferLocation)
                list->IASetVertexBuffers(0, 1, &p.vertexBuffer);
            else
                list->IASetVertexBuffers(0, 0, nullptr);
        }
        constexpr uint32_t kParameters[4] = {2, 3, 4, 5};
        for (uint32_t t : {2u, 1u, 0u, 3u}) // tables 4, 3, 2 and 5
        {
            // Table 0 goes to root parameter 2, table 1 to 3 and so on. Equal addresses mean the
            // preparation reused the table, so the binding still holds.
            if (!previous || p.tables[t] != previous->tables[t])
                list->SetGraphicsRootDescriptorTable(kParameters[t], {p.tables[t]});
        }
        if (!previous || p.pipeline != previous->pipeline)
            list->SetPipelineState(p.pipeline);
        // A draw without constants leaves the parameter as it is. The comparison is with the draw
        // just before, so for addresses A, 0, A the third draw sets A again.
        if (p.constantAddress && (!previous || p.constantAddress != previous->constantAddress))
            list->SetGraphicsRootConstantBufferView(0, p.constantAddress);
        // Barriers have to reach the list before the draw that relies on them. In practice the
        // first draw flushes those queued above.
        if (!m_list->pendingBarriers.empty())
            m_list->FlushBarriers();
        if (p.indexed)
            list->DrawIndexedInstanced(p.count, p.instanceCount, p.first, p.baseVertex, p.startInstance);
        else
            list->DrawInstanced(p.count, p.instanceCount, p.first, p.startInstance);
        previous = &p;
    }
    // Also sends the barriers of a record that has transitions but no draws.
    m_list->FlushBarriers();
    ForgetDrawBindings();
}
} // namespace Graphics
