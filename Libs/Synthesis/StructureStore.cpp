/*
 * Keeps structures of several kinds in one fixed array of slots, found by id, and builds and frees
 * the memory their payloads point to. The slot's kind decides which payload member is in use, so
 * it has to match the Make function that filled it. Payload arrays must be released through the
 * allocator they were made with. StructureBuild brackets the making of one structure: it marks the
 * scratch memory, and at the end pops the mark and logs time and memory.
 */
#include "Synthesis/StructureStore.h"

#include "Synthesis/LogLines.h"

#include <cstring>

namespace Synthesis
{
// A linear search in which the first match wins. Append does not look for duplicates, so a second
// slot with the same id would stay hidden behind the first.
StructureSlot* StructureStore::Find(uint32_t id) const
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (slots[i].id == id)
            return &slots[i];
    }
    return nullptr;
}

StructureSlot* StructureStore::Append(uint32_t id, PayloadKind kind)
{
    // The array never grows or moves here, so slot pointers stay valid across appends; a full or
    // absent array gives null.
    if (!slots || count >= capacity)
        return nullptr;
    StructureSlot& slot = slots[count++];
    slot.id = id;
    slot.kind = kind;
    // Leaves null pointers and zero counts in the slot until its payload is built, whatever the
    // kind.
    std::memset(&slot.payload, 0, sizeof slot.payload);
    return &slot;
}

// Frees what the payloads own but keeps count, ids and kinds, so Find still returns the slots, now
// emptied. Pointers are cleared after each free so that a second call does not free the same
// memory again.
void StructureStore::Release(const AllocatorRef& persistent)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        StructurePayload& payload = slots[i].payload;
        switch (slots[i].kind)
        {
        case PayloadKind::FeatureLineGraph:
            persistent.Free(payload.graph.aux);
            payload.graph.aux = nullptr;
            payload.graph.auxCount = 0;
            payload.graph.graph.Release(persistent);
            payload.graph.graph.componentCount = 0;
            break;
        case PayloadKind::ChainIndex:
            persistent.Free(payload.chainIndex.chains);
            persistent.Free(payload.chainIndex.entries);
            payload.chainIndex = ChainIndexPayload{};
            break;
        case PayloadKind::ArrayPair:
            persistent.Free(payload.arrays.first);
            persistent.Free(payload.arrays.second);
            payload.arrays = ArrayPairPayload{};
            break;
        case PayloadKind::DetailGrid:
            persistent.Free(payload.detailGrid.cells);
            payload.detailGrid = FloatGridPayload{};
            break;
        case PayloadKind::ShortGrid:
            persistent.Free(payload.shortGrid.cells);
            payload.shortGrid = ShortGridPayload{};
            break;
        case PayloadKind::Placements:
            persistent.Free(payload.placements.records);
            payload.placements = PlacementsPayload{};
            break;
        case PayloadKind::Instances:
            persistent.Free(payload.instances.groups);
            persistent.Free(payload.instances.instances);
            payload.instances.groupCount = 0;
            payload.instances.groups = nullptr;
            payload.instances.instances = nullptr;
            break;
        default:
            break;
        }
    }
}

namespace
{
// A width x height grid of one value, with its size; the wrap flag is the caller's.
template <class Payload, class Cell>
bool MakeGrid(Payload& payload, int32_t width, int32_t height, Cell fill, uint64_t alignment,
              const AllocatorRef& reference)
{
    // Cleared before the checks, so every failure leaves an empty grid.
    payload.width = payload.height = 0;
    payload.cells = nullptr;
    if (width < 0 || height < 0)
        return false;
    // Widened before multiplying: 65,536 x 65,536 would wrap to 0 in 32 bits. A zero side succeeds
    // with null cells and keeps both sizes, such as 0 x 5.
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    Cell* data = cells ? reference.AllocateArray<Cell>(cells, alignment) : nullptr;
    if (cells && !data)
        return false;
    for (uint64_t i = 0; i < cells; ++i)
        data[i] = fill;
    payload.width = width;
    payload.height = height;
    payload.cells = data;
    return true;
}
} // namespace

bool MakeFloatGrid(FloatGridPayload& payload, int32_t width, int32_t height, float fill, const AllocatorRef& reference)
{
    return MakeGrid(payload, width, height, fill, 4, reference);
}

bool MakeShortGrid(ShortGridPayload& payload, int32_t width, int32_t height, uint16_t fill,
                   const AllocatorRef& reference)
{
    return MakeGrid(payload, width, height, fill, 1, reference);
}

bool MakeChainIndex(ChainIndexPayload& payload, uint32_t chains, uint32_t entries, uint32_t blockSize, uint32_t mode,
                    const AllocatorRef& reference)
{
    // Stays empty unless both arrays are obtained, so a failed call leaves no half-built index.
    // The contents of the arrays are left for the caller to write.
    payload = ChainIndexPayload{};
    ChainRecord* records = chains ? reference.AllocateArray<ChainRecord>(chains, 16) : nullptr;
    ChainEntry* list = entries ? reference.AllocateArray<ChainEntry>(entries, 16) : nullptr;
    if ((chains && !records) || (entries && !list))
    {
        reference.Free(records);
        reference.Free(list);
        return false;
    }
    payload = ChainIndexPayload{chains, entries, blockSize, mode, records, list};
    return true;
}

bool MakeGraph(GraphPayload& payload, uint32_t blockCount, uint32_t blockShift, uint32_t auxCount,
               const AllocatorRef& reference)
{
    payload.auxCount = 0;
    payload.aux = nullptr;
    // Done before the first allocation, so an early return still leaves an initialised graph.
    payload.graph.Init();
    if (auxCount)
    {
        // Each aux record is three uint32_t, 12 bytes, so 10 records take 120.
        payload.aux = static_cast<uint32_t(*)[3]>(reference.Allocate(uint64_t(auxCount) * 12, 16));
        if (!payload.aux)
            return false;
        payload.auxCount = auxCount;
    }
    // The aux array already exists at this point and must be given back if the graph fails.
    if (!payload.graph.Allocate(blockCount, blockShift, reference))
    {
        reference.Free(payload.aux);
        payload.aux = nullptr;
        payload.auxCount = 0;
        return false;
    }
    return true;
}

bool MakeInstanceList(InstanceListPayload& payload, uint32_t groups, uint32_t instances, const AllocatorRef& reference)
{
    payload = InstanceListPayload{};
    InstanceGroup* groupArray = groups ? reference.AllocateArray<InstanceGroup>(groups, 16) : nullptr;
    Instance* instanceArray = instances ? reference.AllocateArray<Instance>(instances, 16) : nullptr;
    if ((groups && !groupArray) || (instances && !instanceArray))
    {
        reference.Free(groupArray);
        reference.Free(instanceArray);
        return false;
    }
    payload = InstanceListPayload{groups, groupArray, instanceArray};
    return true;
}

StructureBuild::StructureBuild(const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                               const char* name)
    : m_persistent(persistent), m_scratch(scratch), m_log(log), m_name(name ? name : "UNKNOWN")
{
    m_timer.Start();
    if (m_log)
    {
        m_timer.Start();
        m_megabytesAtStart = m_persistent.MegabytesInUse();
    }
    // Remembers whether a mark was pushed, so Finish pops only its own. Scratch memory taken
    // during the build must not be used after Finish.
    m_marked = m_scratch.arena && m_scratch.PushMark(true);
}

// Lets an early return from a build still pop the mark and write its log line; after an explicit
// Finish this does nothing.
StructureBuild::~StructureBuild()
{
    Finish();
}

// Only reports a missing input; the caller still has to handle the null.
StructureSlot* StructureBuild::Require(const StructureStore& store, uint32_t id)
{
    StructureSlot* slot = store.Find(id);
    if (!slot && m_log)
        m_log->AddFormatted("Structure: %s: input structure %u is missing\n", m_name, id);
    return slot;
}

void StructureBuild::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_marked)
        m_scratch.PopMark();
    // The memory figure is the net change since construction: going from 100 to 112.5 MB in use
    // logs 12.5000.
    if (m_log)
        m_log->AddFormatted("Structure: %s: %.4f MB, %.2fs\n", m_name,
                            static_cast<double>(m_persistent.MegabytesInUse() - m_megabytesAtStart),
                            static_cast<double>(static_cast<float>(Platform::GetSeconds() - m_timer.m_dStartSeconds)));
}
} // namespace Synthesis
