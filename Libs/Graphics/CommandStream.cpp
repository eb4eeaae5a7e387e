/*
 * Records rendering work as fixed-size records in arrays owned by the stream, then hands pointers
 * to those records to the submission list. The record at index m_setCount is the one being
 * written. A Begin call fills it and leaves it open, and its End call commits it by advancing the
 * count, while a single command fills and commits in one call. Sets refer to draw ranges and
 * dispatches by half-open index spans, and to bindings and upload bytes by pointer. Reset rewinds
 * the counters and keeps the memory for the next recording.
 */
#include "Graphics/CommandStream.h"

#include <cstring>

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/SubmissionList.h"
#include "Platform/Memory.h"

namespace Graphics
{
namespace
{

constexpr uint32_t kAllMask = 0xFFFFFFFFu;

// Rounds up to a multiple of 16: 20 + 15 = 35, and clearing the low four bits gives 32. Multiples
// of 16, zero included, stay as they are.
uint32_t RoundUp16(uint32_t value)
{
    return (value + 15u) & ~15u;
}

// Returns raw 16-byte-aligned storage without running constructors, so an element must be written
// before it is read. A count of zero gives null, which callers treat like a failed allocation.
template <typename T> T* AllocateArray(uint32_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(Platform::AllocateAligned(size_t(count) * sizeof(T), 16));
}

// Copies, mips and reconstructs run split work on every node.
MultiGpuWord WholeNodesWord(MultiGpuWord word)
{
    // Mode is the low byte and node mask the high byte, so the split word 0x0001 becomes 0x0300:
    // mode "nodes" with mask 3, all nodes. Words with another mode pass through unchanged.
    return (word & 0xFF) == kMultiGpuModeSplit ? MultiGpuWord(kNodeMaskAll << 8) : word;
}

uint32_t KindBits(CommandKind kind)
{
    // DispatchCompute, 6, becomes 0x60000000. The low 28 bits stay free for flags.
    return static_cast<uint32_t>(kind) << kCommandKindShift;
}

} // namespace

// Each capacity is stored only after its array was allocated, so a failed allocation never leaves
// a capacity that promises room which does not exist.
CommandStream::CommandStream(const CommandStreamDesc& desc)
{
    // Closing a command set flushes at most one range of the stream's own draws, hence one range
    // per set on top of the extra ones. With 8 extra ranges and 10 sets that is 18. AppendRange
    // grows the array if more are needed.
    const uint32_t ranges = desc.extraRanges + (desc.nodeDraws != 0 ? desc.commandSets : 0);
    if ((m_ranges = AllocateArray<DrawRange>(ranges)) != nullptr)
        m_rangeCapacity = ranges;
    if ((m_sets = AllocateArray<CommandSet>(desc.commandSets)) != nullptr)
        m_setCapacity = desc.commandSets;
    if ((m_dispatches = AllocateArray<DispatchRecord>(desc.dispatchRecords)) != nullptr)
        m_dispatchCapacity = desc.dispatchRecords;
    if ((m_dispatchDescs = AllocateArray<DispatchDesc>(desc.dispatchDescs)) != nullptr)
        m_dispatchDescCapacity = desc.dispatchDescs;
    // The space is a multiple of 16 because TakeUploadSpace hands it out in multiples of 16.
    const uint32_t upload = RoundUp16(desc.uploadSpace);
    if ((m_uploadBase = AllocateArray<uint8_t>(upload)) != nullptr)
        m_uploadCapacity = upload;
    m_uploadCursor = m_uploadBase;
    const uint32_t budget = RoundUp16(desc.nodeConstantBudget);
    // A stream with neither draws nor constants gets no node, so every method that uses m_node has
    // to allow for null.
    if (desc.nodeDraws != 0 || budget != 0)
        m_node = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{desc.nodeDraws, budget, 0});
}

// Submission entries point at records in m_sets, and those records point into the other buffers,
// so the stream must outlive the use of whatever it submitted.
CommandStream::~CommandStream()
{
    Platform::Free(m_sets);
    Platform::Free(m_ranges);
    Platform::Free(m_dispatches);
    Platform::Free(m_dispatchDescs);
    Platform::Free(m_uploadBase);
    Renderer::ReleaseCommandStreamNode(m_node);
}

// Prepares the record at m_setCount but does not advance the count. Until the caller commits it,
// the next OpenRecord returns the same record again.
CommandSet* CommandStream::OpenRecord(const char* call)
{
    static RendererLog::Site s_full;
    if (m_setCount >= m_setCapacity)
    {
        RendererLog::Counted(s_full, "Error: CommandStream::%s() refused, all %u command-set records are in use.", call,
                             m_setCapacity);
        return nullptr;
    }
    CommandSet* set = &m_sets[m_setCount];
    // Clears what an earlier recording left behind. Callers rely on the zeros for fields they do
    // not set: queue 0 is the graphics queue, multiGpu 0 is the default nodes, and a viewport
    // width of 0 is the whole target.
    std::memset(static_cast<void*>(set), 0, sizeof(CommandSet));
    // Bindings start at the next free pair, so the pairs SetResource appends from here on form one
    // run belonging to this record.
    set->bindingSlots = &m_pairSlots[m_pairCount];
    set->bindingHandles = &m_pairHandles[m_pairCount];
    return set;
}

CommandSet* CommandStream::SingleCommand(CommandKind kind, const char* name, const char* call)
{
    static RendererLog::Site s_open;
    // An open set occupies the record at m_setCount, which OpenRecord would clear. With set 3
    // open, a clear command would wipe record 3.
    if (m_open != 0)
    {
        RendererLog::Counted(s_open, "Error: CommandStream::%s() refused while a command set is open.", call);
        return nullptr;
    }
    CommandSet* set = OpenRecord(call);
    if (set != nullptr)
    {
        // Only the pointer is kept, so the string must live as long as the record is in use.
        // String literals meet this.
        set->name = name;
        set->flagsAndKind = KindBits(kind);
    }
    return set;
}

// Opens a surface set and returns the index that EndCommandSet will return again when it commits
// the set. Draws, bindings and clear values are added between the two calls.
uint32_t CommandStream::BeginCommandSet(const CommandSetDesc& desc, const char* name)
{
    static RendererLog::Site s_targets;
    // The record has fixed arrays of four targets and four UAVs, so larger counts are refused
    // before the copy loops could run past them.
    if (desc.targetCount > kMaxSetTargets || desc.uavCount > kMaxSetUavs)
    {
        RendererLog::Counted(s_targets,
                             "Error: CommandStream::BeginCommandSet() refused %u render targets and %u UAVs, at most "
                             "%u of each.",
                             desc.targetCount, desc.uavCount, kMaxSetTargets);
        return kNoRecord;
    }
    CommandSet* set = OpenRecord("BeginCommandSet");
    if (set == nullptr)
        return kNoRecord;
    set->name = name;
    // Any bits the caller has above bit 27 stay here until EndCommandSet masks them off.
    set->flagsAndKind = desc.flags;
    set->multiGpu = desc.multiGpu;
    set->splitOverlap = desc.splitOverlap;
    SurfaceSetFields& surface = set->surface;
    surface.pipelineTemplate = desc.pipelineTemplate;
    surface.targetCount = desc.targetCount;
    for (uint32_t i = 0; i < desc.targetCount; ++i)
        surface.targets[i] = desc.targets[i];
    surface.uavCount = desc.uavCount;
    for (uint32_t i = 0; i < desc.uavCount; ++i)
        surface.uavs[i] = desc.uavs[i];
    surface.depthTarget = desc.depthTarget;
    surface.reserved = desc.reserved;
    // The set's ranges run from firstRange up to but not including endRange, which is known only
    // once the set is closed.
    surface.firstRange = m_rangeCount;
    surface.endRange = 0;
    if (desc.viewport != nullptr)
        std::memcpy(surface.viewport, desc.viewport, sizeof(surface.viewport));
    m_open = 1;
    return m_setCount;
}

uint32_t CommandStream::BeginCommandSet(uint16_t pipelineTemplate, uint8_t targetCount, const uint16_t* targets,
                                        uint16_t depthTarget, const float* viewport, uint8_t reserved, const char* name,
                                        uint32_t flags)
{
    // Value initialisation zeroes the fields not set below, giving no UAVs and the default
    // multi-GPU word.
    CommandSetDesc desc{};
    desc.pipelineTemplate = pipelineTemplate;
    desc.targetCount = targetCount;
    desc.targets = targets;
    desc.viewport = viewport;
    desc.depthTarget = depthTarget;
    desc.reserved = reserved;
    desc.flags = flags;
    return BeginCommandSet(desc, name);
}

// Commits the open surface set. One without draws ends with firstRange equal to endRange.
uint32_t CommandStream::EndCommandSet()
{
    static RendererLog::Site s_notOpen;
    if (m_open == 0)
    {
        RendererLog::Counted(s_notOpen, "Error: CommandStream::EndCommandSet() without an open command set.");
        return kNoRecord;
    }
    // Must come before endRange is read, since it may append the range that holds the set's last
    // draws.
    FlushDraws();
    CommandSet& set = m_sets[m_setCount];
    // Clearing the top four bits also sets the kind, because SurfaceSet is 0.
    set.flagsAndKind &= kCommandFlagsMask;
    set.queue = kGfxQueue;
    set.surface.endRange = m_rangeCount;
    m_open = 0;
    return m_setCount++;
}

// Opens a dispatch set, which owns the dispatches recorded from firstDispatch up to the
// endDispatch that EndDispatchSet stores.
uint32_t CommandStream::BeginDispatchSet(const DispatchSetDesc& desc, const char* name)
{
    CommandSet* set = OpenRecord("BeginDispatchSet");
    if (set == nullptr)
        return kNoRecord;
    set->name = name;
    // The flags are masked first so that stray high bits cannot alter the kind.
    set->flagsAndKind = (desc.flags & kCommandFlagsMask) | KindBits(CommandKind::DispatchCompute);
    set->queue = desc.queue;
    set->multiGpu = desc.multiGpu;
    set->splitOverlap = desc.splitOverlap;
    set->dispatch.firstDispatch = m_dispatchCount;
    m_open = 1;
    return m_setCount;
}

uint32_t CommandStream::BeginDispatchSet(const char* name, uint32_t flags, uint16_t queue)
{
    return BeginDispatchSet(DispatchSetDesc{queue, flags, 0, 0}, name);
}

uint32_t CommandStream::BeginDispatchSet(const char* name)
{
    return BeginDispatchSet(DispatchSetDesc{0, 0, 0, 0}, name);
}

uint32_t CommandStream::EndDispatchSet()
{
    static RendererLog::Site s_notOpen;
    if (m_open == 0)
    {
        RendererLog::Counted(s_notOpen, "Error: CommandStream::EndDispatchSet() without an open dispatch set.");
        return kNoRecord;
    }
    m_sets[m_setCount].dispatch.endDispatch = m_dispatchCount;
    m_open = 0;
    return m_setCount++;
}

// Appends one slot and handle pair to the open set. If 10 pairs exist when a set opens, its first
// two calls fill pairs 10 and 11 and leave bindingCount at 2. The 512 pairs are shared by all sets
// until Reset.
void CommandStream::SetResource(uint16_t slot, uint16_t handle)
{
    static RendererLog::Site s_refused;
    if (m_open == 0 || m_pairCount >= kMaxBindingPairs)
    {
        RendererLog::Counted(s_refused, "Error: CommandStream::SetResource() refused: %s.",
                             m_open == 0 ? "no open set" : "all 512 binding pairs are in use");
        return;
    }
    ++m_sets[m_setCount].bindingCount;
    m_pairSlots[m_pairCount] = slot;
    m_pairHandles[m_pairCount] = handle;
    ++m_pairCount;
}

// Points the open set at pairs that are already recorded, so several sets can share them without
// using up more of the 512. It replaces the set's earlier bindings. A later SetResource still
// writes at m_pairCount, so it extends this range correctly only if the range ends there.
void CommandStream::SetResourceRange(uint32_t firstPair, uint32_t count)
{
    static RendererLog::Site s_refused;
    // Subtracting instead of adding firstPair and count avoids wrap-around, and the test before it
    // keeps the difference from going negative. With 10 pairs recorded, 8 + 2 passes and 8 + 3 is
    // refused.
    if (m_open == 0 || firstPair > m_pairCount || count > m_pairCount - firstPair)
    {
        RendererLog::Counted(s_refused,
                             "Error: CommandStream::SetResourceRange() refused pairs %u + %u, %u recorded%s.",
                             firstPair, count, m_pairCount, m_open == 0 ? ", no open set" : "");
        return;
    }
    CommandSet& set = m_sets[m_setCount];
    set.bindingCount = count;
    set.bindingSlots = &m_pairSlots[firstPair];
    set.bindingHandles = &m_pairHandles[firstPair];
}

void CommandStream::SetClearValues(uint32_t flags, const float color[4], float depth, uint8_t stencil)
{
    static RendererLog::Site s_notOpen;
    if (m_open == 0)
    {
        RendererLog::Counted(s_notOpen, "Error: CommandStream::SetClearValues() without an open command set.");
        return;
    }
    CommandSet& set = m_sets[m_setCount];
    // The mask lets the depth, target and stencil clear bits through and holds back the discard
    // bits: 0x46 adds 0x06. Bits are only added, so a flag given to BeginCommandSet cannot be
    // removed here.
    set.flagsAndKind |= flags & 0x1Eu;
    set.queue = kGfxQueue;
    set.surface.depthClear = depth;
    set.surface.stencilClear = stencil;
    std::memcpy(set.surface.clearColor, color, sizeof(set.surface.clearColor));
}

// Besides returning the block, this remembers it for Dispatch. Later dispatches all refer to it
// until the next call or Reset. Without a node the result is null.
uint8_t* CommandStream::AllocateConstantData(uint16_t size)
{
    uint8_t* memory = m_node != nullptr ? m_node->AllocateConstantData(size) : nullptr;
    m_lastConstantSize = size;
    m_lastConstants = memory;
    return memory;
}

// A zero state or shader set, or a stream without a node, drops the draw silently. A draw is
// counted only when the node accepts it, because FlushDraws turns the count into indices into the
// node's draws.
void CommandStream::Draw(uint32_t state, uint16_t shaderSet, uint16_t method)
{
    if (state == 0 || shaderSet == 0 || m_node == nullptr)
        return;
    if (m_node->AddDraw(state, shaderSet, method, kAllMask, kAllMask, 0))
        ++m_drawCount;
}

void CommandStream::DrawInstanced(uint32_t state, uint16_t shaderSet, uint16_t method, uint32_t startInstance,
                                  uint16_t instanceCount)
{
    if (state == 0 || shaderSet == 0 || m_node == nullptr)
        return;
    if (m_node->AddDrawInstanced(state, shaderSet, method, startInstance, instanceCount, kAllMask))
        ++m_drawCount;
}

// Appends a range, growing the array when it is full. Sets refer to ranges by index, so moving the
// array needs no repair in the records.
bool CommandStream::AppendRange(const DrawRange& range, const char* call)
{
    static RendererLog::Site s_growth;
    if (m_rangeCount == m_rangeCapacity)
    {
        // Capacity doubles with a floor of 32: 0 or 10 becomes 32, and 18 becomes 36.
        const uint32_t capacity = m_rangeCount * 2 < 32 ? 32 : m_rangeCount * 2;
        DrawRange* ranges = AllocateArray<DrawRange>(capacity);
        // OnRangesGrown is asked while the old array is still in place, so a refusal leaves the
        // recorded ranges intact. It is not called when the allocation failed.
        if (ranges == nullptr || !OnRangesGrown(capacity))
        {
            Platform::Free(ranges);
            RendererLog::Counted(s_growth, "Error: CommandStream::%s() could not grow the range array past %u.", call,
                                 m_rangeCapacity);
            return false;
        }
        if (m_rangeCount != 0)
            std::memcpy(ranges, m_ranges, size_t(m_rangeCount) * sizeof(DrawRange));
        Platform::Free(m_ranges);
        m_ranges = ranges;
        m_rangeCapacity = capacity;
    }
    m_ranges[m_rangeCount++] = range;
    return true;
}

// Turns the draws recorded since the last flush into one range on the stream's own node. With 10
// flushed and 25 recorded, the range starts at 10 and holds 15.
void CommandStream::FlushDraws()
{
    // Both counts are capped at 4096. With 4090 flushed and 4100 recorded, the range holds 6
    // draws, and later flushes find both capped counts equal and add nothing.
    const uint32_t flushed = m_flushedDrawCount < kMaxNodeDraws ? m_flushedDrawCount : kMaxNodeDraws;
    const uint32_t drawn = m_drawCount < kMaxNodeDraws ? m_drawCount : kMaxNodeDraws;
    // This also covers a stream without a node: its draw count never rises, so m_node is not
    // touched below.
    if (flushed == drawn)
        return;
    const DrawRange range{m_node->GetSlot(), kAllMask, kAllMask, m_flushedDrawCount, drawn - flushed};
    // If the range could not be stored, the mark stays put and the next flush tries these draws
    // again.
    if (AppendRange(range, "FlushDraws"))
        m_flushedDrawCount = m_drawCount;
}

// Adds all draws of another node to the stream's ranges, for example one that was recorded
// separately.
void CommandStream::AddNodeDraws(uint16_t node, uint32_t maskA, uint32_t maskB)
{
    // The stream's own pending draws go first, so the ranges keep the order of the calls.
    FlushDraws();
    AppendRange(DrawRange{node, maskA, maskB, kAllNodeDraws, kAllNodeDraws}, "AddNodeDraws");
}

void CommandStream::AddNodeDrawRange(uint16_t node, uint32_t maskA, uint32_t firstDraw, uint32_t drawCount)
{
    FlushDraws();
    AppendRange(DrawRange{node, maskA, kAllMask, firstDraw, drawCount}, "AddNodeDrawRange");
}

// Returns the index with the top bit set, so the third description gives 0x8002. Since a stored
// description always has that bit, 0 can stand for "no room".
uint16_t CommandStream::AddDispatchDesc(const DispatchDesc& desc)
{
    if (m_dispatchDescCount + 1 > m_dispatchDescCapacity)
        return 0;
    m_dispatchDescs[m_dispatchDescCount] = desc;
    return static_cast<uint16_t>(m_dispatchDescCount++ | kStreamDispatchDescBit);
}

// The record shares the constants of the latest AllocateConstantData call. It belongs to a set
// only by position, between that set's first and end index.
void CommandStream::Dispatch(uint16_t dispatchDesc, uint16_t programSet, uint16_t method)
{
    static RendererLog::Site s_full;
    if (m_dispatchCount >= m_dispatchCapacity)
    {
        RendererLog::Counted(s_full, "Error: CommandStream::Dispatch() refused, all %u dispatch records are in use.",
                             m_dispatchCapacity);
        return;
    }
    m_dispatches[m_dispatchCount++] =
        DispatchRecord{m_lastConstants, dispatchDesc, programSet, method, static_cast<uint16_t>(m_lastConstantSize)};
}

uint32_t CommandStream::ClearDS(uint16_t target, float depth, uint8_t stencil)
{
    CommandSet* set = SingleCommand(CommandKind::ClearDS, "ClearDS", "ClearDS");
    if (set == nullptr)
        return kNoRecord;
    // Depth and stencil are both marked for clearing; the two ones are clearDepth and
    // clearStencil.
    set->clearDS = ClearDSFields{target, depth, stencil, 1, 1};
    return m_setCount++;
}

uint32_t CommandStream::ClearRT(uint16_t target, const float color[4])
{
    CommandSet* set = SingleCommand(CommandKind::ClearRT, "ClearRT", "ClearRT");
    if (set == nullptr)
        return kNoRecord;
    set->clearRT.target = target;
    std::memcpy(set->clearRT.color, color, sizeof(set->clearRT.color));
    return m_setCount++;
}

uint32_t CommandStream::ClearUAV(uint16_t resource, bool integer, const uint32_t values[4])
{
    CommandSet* set = SingleCommand(CommandKind::ClearUAV, "ClearUAV", "ClearUAV");
    if (set == nullptr)
        return kNoRecord;
    set->clearUAV.resource = resource;
    set->clearUAV.integer = integer ? 1 : 0;
    // Copied as raw bits. For a float clear, the caller passes the bit patterns of the floats.
    std::memcpy(set->clearUAV.values, values, sizeof(set->clearUAV.values));
    return m_setCount++;
}

uint32_t CommandStream::CopyRenderTexture(const CopyRenderTextureDesc& desc)
{
    CommandSet* set = SingleCommand(CommandKind::CopyRenderTexture, "CopyRenderTexture", "CopyRenderTexture");
    if (set == nullptr)
        return kNoRecord;
    set->copy = CopyFields{desc.source, desc.destination};
    set->queue = desc.queue;
    set->multiGpu = WholeNodesWord(desc.multiGpu);
    set->splitOverlap = desc.splitOverlap;
    return m_setCount++;
}

uint32_t CommandStream::CopyRenderTexture(uint16_t source, uint16_t destination)
{
    return CopyRenderTexture(CopyRenderTextureDesc{source, destination, 0, 0, 0});
}

void CommandStream::CopyResource(const CopyResourceDesc& desc)
{
    CommandSet* set = SingleCommand(CommandKind::CopyTexture, "Copy Resource", "CopyResource");
    if (set == nullptr)
        return;
    // CopyResourceDesc lists the destination first and CopyFields the source first, so the order
    // is swapped here.
    set->copy = CopyFields{desc.source, desc.destination};
    set->queue = desc.queue;
    set->multiGpu = WholeNodesWord(desc.multiGpu);
    set->splitOverlap = desc.splitOverlap;
    ++m_setCount;
}

uint32_t CommandStream::GenerateMips(const GenerateMipsDesc& desc)
{
    CommandSet* set = SingleCommand(CommandKind::GenerateMips, "GenerateMips", "GenerateMips");
    if (set == nullptr)
        return kNoRecord;
    set->mips.texture = desc.texture;
    set->queue = desc.queue;
    set->multiGpu = WholeNodesWord(desc.multiGpu);
    set->splitOverlap = desc.splitOverlap;
    return m_setCount++;
}

uint32_t CommandStream::GenerateMips(uint16_t texture)
{
    return GenerateMips(GenerateMipsDesc{texture, 0, 0, 0});
}

uint32_t CommandStream::TextureReconstruct(const TextureReconstructDesc& desc)
{
    CommandSet* set = SingleCommand(CommandKind::ReconstructResource, "TextureReconstruct", "TextureReconstruct");
    if (set == nullptr)
        return kNoRecord;
    set->reconstruct = ReconstructFields{desc.target, desc.sharedCopy};
    set->queue = desc.queue;
    const uint8_t mode = desc.multiGpu & 0xFF;
    // Modes 0 and 1 are widened to all nodes but, unlike in WholeNodesWord, the split mode is
    // kept: 0x0101 becomes 0x0301. Other modes pass unchanged.
    set->multiGpu = mode <= kMultiGpuModeSplit ? MultiGpuWord((kNodeMaskAll << 8) | mode) : desc.multiGpu;
    set->splitOverlap = desc.splitOverlap;
    return m_setCount++;
}

uint32_t CommandStream::ResolveRenderTexture(uint16_t source, uint16_t destination, uint32_t format)
{
    CommandSet* set = SingleCommand(CommandKind::Resolve, "ResolveRenderTexture", "ResolveRenderTexture");
    if (set == nullptr)
        return kNoRecord;
    set->resolve = ResolveFields{source, destination, format};
    return m_setCount++;
}

uint32_t CommandStream::InsertGPUFence(uint16_t waitQueue, uint16_t signalQueue, const char* name)
{
    CommandSet* set = SingleCommand(CommandKind::GPUFence, name, "InsertGPUFence");
    if (set == nullptr)
        return kNoRecord;
    set->fence = GPUFenceFields{waitQueue, signalQueue};
    return m_setCount++;
}

// Hands out space in multiples of 16 and moves the whole buffer when it is full. Growing
// invalidates raw pointers from earlier calls; only the pointers in committed records are carried
// over. On failure it returns null and the old buffer stays valid.
uint8_t* CommandStream::TakeUploadSpace(uint32_t size)
{
    static RendererLog::Site s_growing;
    // Computed in 64 bits so that a size close to 4 GB does not wrap when rounded up. A size of 20
    // takes 32 bytes.
    const uint64_t request = (uint64_t(size) + 15u) & ~uint64_t(15);
    const uint64_t used = uint64_t(m_uploadCursor - m_uploadBase);
    if (m_uploadBase != nullptr && used + request <= m_uploadCapacity)
    {
        uint8_t* memory = m_uploadCursor;
        m_uploadCursor += request;
        return memory;
    }
    RendererLog::Counted(s_growing, "Growing UpdateSubresource memory space on command stream");
    const uint64_t needed = used + request;
    if (needed > 0xFFFFFFFFu)
        return nullptr;
    uint64_t capacity = m_uploadCapacity;
    if (capacity == 0)
        capacity = needed;
    // With 1024 bytes of capacity and 1040 needed, one step gives 1536. If a step makes no
    // progress, the capacity jumps to what is needed, so the loop always ends.
    while (capacity < needed)
    {
        // Grown in single precision and truncated.
        const uint64_t grown = static_cast<uint64_t>(static_cast<float>(capacity) * 1.5f);
        capacity = grown > capacity ? grown : needed;
    }
    if (capacity > 0xFFFFFFFFu)
        capacity = needed;
    uint8_t* base = AllocateArray<uint8_t>(static_cast<uint32_t>(capacity));
    if (base == nullptr)
        return nullptr;
    if (used != 0)
        std::memcpy(base, m_uploadBase, used);
    // Update records hold absolute pointers, so each is moved to the same offset in the new block.
    // This must happen before the old block is freed and m_uploadBase changes, as the offset is
    // measured from the old base.
    for (uint32_t i = 0; i < m_setCount; ++i)
    {
        if (m_sets[i].Kind() == CommandKind::UpdateSubresource && m_sets[i].update.data != nullptr)
            m_sets[i].update.data = base + (m_sets[i].update.data - m_uploadBase);
    }
    Platform::Free(m_uploadBase);
    m_uploadBase = base;
    m_uploadCapacity = static_cast<uint32_t>(capacity);
    m_uploadCursor = base + used + request;
    return base + used;
}

// Copies the caller's pixels into upload space, so the source may be released on return. Right and
// bottom are exclusive: a rectangle from 0,0 to 64,32 with 4-byte elements has rows of 256 bytes
// and takes 8192 bytes.
uint32_t CommandStream::UpdateSubresource(const UpdateSubresourceDesc& desc)
{
    static RendererLog::Site s_badRect;
    const uint64_t rowBytes = uint64_t(desc.right - desc.left) * desc.elementSize;
    const uint64_t rows = desc.bottom - desc.top;
    const uint64_t bytes = rowBytes * rows;
    // The differences above wrap for a reversed rectangle, but such a result is discarded here.
    // Once rowBytes is known to fit in 32 bits, its product with a 32-bit row count cannot
    // overflow 64 bits, so the test of bytes can be relied on.
    if (desc.right < desc.left || desc.bottom < desc.top || rowBytes > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu ||
        (bytes != 0 && desc.data == nullptr))
    {
        RendererLog::Counted(s_badRect, "Error: CommandStream::UpdateSubresource() refused rectangle %u,%u-%u,%u.",
                             desc.left, desc.top, desc.right, desc.bottom);
        return kNoRecord;
    }
    // Check the record before taking space, so a refused command takes none.
    if (m_open != 0 || m_setCount >= m_setCapacity)
    {
        SingleCommand(CommandKind::UpdateSubresource, "UpdateSubresource", "UpdateSubresource"); // logs the refusal
        return kNoRecord;
    }
    uint8_t* space = TakeUploadSpace(static_cast<uint32_t>(bytes));
    if (space == nullptr)
        return 0;
    const auto* source = static_cast<const uint8_t*>(desc.data);
    // Rows are stored without padding. With a source pitch of 300 and rows of 256 bytes, the last
    // 44 bytes of each source row are skipped; equal pitches allow a single copy.
    if (desc.sourcePitch == rowBytes)
        std::memcpy(space, source, bytes);
    else
        for (uint64_t row = 0; row < rows; ++row)
            std::memcpy(space + row * rowBytes, source + row * desc.sourcePitch, rowBytes);
    // This cannot return null, because the open state and the record count were checked above and
    // have not changed since.
    CommandSet* set = SingleCommand(CommandKind::UpdateSubresource, "UpdateSubresource", "UpdateSubresource");
    set->update = UpdateSubresourceFields{desc.target, desc.subresource, space,       desc.left,
                                          desc.right,  desc.top,         desc.bottom, static_cast<uint32_t>(rowBytes)};
    set->multiGpu = desc.multiGpu;
    set->splitOverlap = desc.splitOverlap;
    return m_setCount++;
}

uint32_t CommandStream::UpdateSubresource(uint16_t target, uint32_t subresource, uint32_t left, uint32_t top,
                                          uint32_t right, uint32_t bottom, const void* data, uint32_t sourcePitch,
                                          uint32_t elementSize)
{
    return UpdateSubresource(
        UpdateSubresourceDesc{target, subresource, left, top, right, bottom, data, sourcePitch, elementSize, 0, 0});
}

// Puts one committed record on the submission list. The list receives its address, so the record
// must not be reused through Reset while the entry is still needed.
void CommandStream::Submit(uint32_t index)
{
    if (index >= m_setCapacity || index >= m_setCount)
        return;
    // When the list refuses the record, the texture copy below must not change either.
    if (!SubmissionList::Add(&m_sets[index], this))
        return;
    // The translation uploads to the device in submission order; the copy the renderer keeps of
    // a texture made from an image (the UI atlas packs from it) takes the bytes at once.
    const CommandSet& set = m_sets[index];
    if (set.Kind() == CommandKind::UpdateSubresource && set.update.subresource == 0)
        Renderer::WriteTextureRegion(set.update.target, set.update.left, set.update.top, set.update.right,
                                     set.update.bottom, set.update.data, set.update.rowBytes);
}

// Submits in recording order. A set that is still open is left out, because m_setCount does not
// include it yet.
void CommandStream::SubmitAll()
{
    for (uint32_t i = 0; i < m_setCount; ++i)
        Submit(i);
}

// Makes all records reusable without freeing anything, so arrays that have grown keep their size.
// Old contents can stay, since OpenRecord clears each record before use.
void CommandStream::Reset()
{
    m_uploadCursor = m_uploadBase;
    m_flushedDrawCount = 0;
    m_drawCount = 0;
    m_rangeCount = 0;
    m_stateCount = 0;
    m_dispatchCount = 0;
    m_setCount = 0;
    m_lastConstantSize = 0;
    m_lastConstants = nullptr;
    m_pairCount = 0;
    m_dispatchDescCount = 0;
    // Called last, so an override finds the counters already at zero.
    OnReset();
}

} // namespace Graphics
