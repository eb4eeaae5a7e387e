/*
 * Creates, changes and frees fog-of-war mesh vises that live in a pool. Setters do not touch a
 * vis: they copy their arguments into a queued message, and its Apply function edits the vis
 * later, inside UpdateVises. ApplyAddInstances also keeps the vis's boxes in step with its
 * instances. m_PoolLock guards the free list, but the fields of a vis have no lock and rely on
 * changes being made in the update. Load must have made the queues before posts and deletes are
 * accepted, and the vises must be freed before the manager and the pool blocks go.
 */
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"

#include "Graphics/Renderer.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisMath.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <mutex>
#include <new>

namespace Graphics
{
namespace
{
constexpr const char* kUpdateJobName = "FOWMesh Vis Update";

// The log's %s needs a real string, so a missing location or file name becomes an empty one.
const char* FileOf(const VisSourceLocation* source)
{
    return source && source->file ? source->file : "";
}

// The vis a message names, or null (logged) when the record is not one of ours: a handle of
// another system's vis must never be written as if it were a fog-of-war mesh vis.
FOWMeshVis* OwnVis(void* target, const VisSourceLocation* source)
{
    // The dynamic cast needs the VisRecord type first, and gives null for a null target or another
    // type. TakeVis sets system, so a record that did not come from the pool is refused too.
    auto* vis = dynamic_cast<FOWMeshVis*>(static_cast<VisRecord*>(target));
    if (!vis || !vis->system)
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                " Message dispatched to invalid vis handle.  Sent from: '%s':%u\r\n", FileOf(source),
                                source ? source->line : 0u);
    return vis && vis->system ? vis : nullptr;
}

void ApplyAddInstances(uint32_t, void* target, void* payload, uint32_t size, const VisSourceLocation* source)
{
    FOWMeshVis* vis = OwnVis(target, source);
    if (!vis)
        return;
    auto* records = static_cast<FOWMeshInstance*>(payload);
    const uint32_t count = size / static_cast<uint32_t>(sizeof(FOWMeshInstance));
    // Compact in place: a record with no batches is not an instance.
    uint32_t kept = 0;
    // kept never passes i, so a copy only overwrites records already read. Batch counts 3, 0, 5
    // keep two records, the third moving to slot 1.
    for (uint32_t i = 0; i < count; ++i)
        if (records[i].batchCount != 0)
            records[kept++] = records[i];
    if (kept == 0)
        return;
    // Reserving just the needed size would reallocate on nearly every message. With size and
    // capacity 4 and one new record this reserves max(5, 8) = 8.
    if (vis->instances.capacity() < vis->instances.size() + kept)
        vis->instances.reserve(std::max(vis->instances.size() + kept, 2 * vis->instances.capacity()));
    float box[6];
    FOWMeshEmptyBox(box);
    for (uint32_t i = 0; i < kept; ++i)
    {
        const FOWMeshInstance& record = records[i];
        FOWMeshVisInstance instance;
        // Element 4 * j + k transposes the caller's matrix: rows[0][3] takes matrix[12], the x
        // translation, and rows[1][0] takes matrix[1].
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                instance.rows[k][j] = record.matrix[4 * j + k];
        instance.mesh = record.mesh;
        instance.extraConstants = record.extraConstants;
        instance.firstBatch = record.firstBatch;
        instance.batchCount = record.batchCount;
        instance.batchMask = record.batchMask;
        // New instances start opaque, whatever opacity earlier messages gave the others.
        instance.opacity = 1.0f;
        instance.tag = record.tag;
        vis->instances.push_back(instance);
        // Adds the count as requested, not as clamped to the mesh by FOWMeshBatches.
        vis->batchTotal += record.batchCount;
        float instanceBox[6];
        // An instance without a usable box is still stored; it just adds nothing to the bounds.
        if (FOWMeshInstanceBox(instance, instanceBox))
            FOWMeshUniteBox(box, instanceBox);
    }
    // The local box only ever grows, since instances are added and not removed. The world box is
    // derived from it afresh, and stays empty while no instance has a box.
    FOWMeshUniteBox(vis->localBox, box);
    FOWMeshTransformBox(vis->transform, vis->localBox, vis->worldBox);
}

void ApplyOpacity(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation* source)
{
    if (FOWMeshVis* vis = OwnVis(target, source))
    {
        float value;
        std::memcpy(&value, payload, sizeof value);
        // Reaches the instances stored at this moment; those added by a later message keep their
        // own starting value.
        for (FOWMeshVisInstance& instance : vis->instances)
            instance.opacity = value;
    }
}

// Payload shared by the two selective opacity messages: word is the key to match and value holds
// the bits of a float.
struct WordAndValue
{
    uint32_t word;
    uint32_t value;
};

void ApplyOpacityByBatch(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation* source)
{
    if (FOWMeshVis* vis = OwnVis(target, source))
    {
        const WordAndValue given = *static_cast<const WordAndValue*>(payload);
        // Matches the start of the range, not its contents: an instance with first batch 4 and
        // count 3 answers to 4 but not to 5.
        for (FOWMeshVisInstance& instance : vis->instances)
            if (instance.firstBatch == given.word)
                std::memcpy(&instance.opacity, &given.value, sizeof(float));
    }
}

void ApplyOpacityByTag(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation* source)
{
    if (FOWMeshVis* vis = OwnVis(target, source))
    {
        const WordAndValue given = *static_cast<const WordAndValue*>(payload);
        // Tags need not be unique, so one message can change several instances.
        for (FOWMeshVisInstance& instance : vis->instances)
            if (instance.tag == given.word)
                std::memcpy(&instance.opacity, &given.value, sizeof(float));
    }
}

void ApplyBatchMask(uint32_t, void* target, void* payload, uint32_t, const VisSourceLocation* source)
{
    if (FOWMeshVis* vis = OwnVis(target, source))
    {
        uint32_t mask;
        std::memcpy(&mask, payload, sizeof mask);
        for (FOWMeshVisInstance& instance : vis->instances)
            instance.batchMask = mask;
    }
}

uint32_t QueueCount()
{
    // At least one queue, even if the job manager reports no threads; the signed maximum keeps a
    // negative count from becoming a huge unsigned one.
    return static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount()));
}
} // namespace

// A 4,096-byte block of vis records; the first words link the blocks.
struct FOWMeshVisSystem::PoolBlock
{
    static constexpr size_t kBytes = 4096;
    static constexpr size_t kRecordBytes = (sizeof(FOWMeshVis) + alignof(FOWMeshVis) - 1) & ~(alignof(FOWMeshVis) - 1);
    // One alignment unit is set aside for the link before the records. With an alignment of 8 and
    // records of 400 bytes, (4096 - 8) / 400 gives 10 records.
    static constexpr size_t kRecords = (kBytes - alignof(FOWMeshVis)) / kRecordBytes;
    static_assert(kRecords > 0);
    PoolBlock* next;
    alignas(FOWMeshVis) unsigned char records[kRecords * kRecordBytes];
};

namespace
{
// A free record slot holds only the link to the next.
struct FreeSlot
{
    FreeSlot* next;
};
} // namespace

FOWMeshVisSystem::FOWMeshVisSystem() = default;

FOWMeshVisSystem::~FOWMeshVisSystem()
{
    // Release runs the destructors of live vises, whose memory is in the blocks, so it must come
    // before the blocks are deleted.
    Release();
    Platform::JobManager::DestroyJobSet(&m_Jobs);
    while (m_pBlocks)
    {
        PoolBlock* block = m_pBlocks;
        m_pBlocks = block->next;
        ::operator delete(block);
    }
}

bool FOWMeshVisSystem::Load()
{
    // Set even when the sort cannot be created, so IsLoaded does not promise a sort; the return
    // value tells that.
    m_bLoaded = true;
    const uint32_t threads = QueueCount();
    // Both checks make a repeated Load keep what exists. The sort and the manager get the same
    // thread count.
    if (!m_pSort)
        m_pSort = StateSort::Create({64, 4096, 0x10000, threads, 1, 0}, 0);
    if (m_Manager.GetQueueCount() == 0)
        m_Manager.Init(threads);
    return m_pSort != nullptr;
}

void FOWMeshVisSystem::Release()
{
    m_bLoaded = false;
    // The walk over the vises needs the manager's handles, so this precedes the manager's release.
    // Clearing m_pSort lets Release run again, as the destructor does.
    FreeAllVises();
    if (m_pSort)
    {
        m_pSort->Destroy();
        m_pSort = nullptr;
    }
    m_Manager.Release();
}

void FOWMeshVisSystem::CreateResources()
{
    constexpr uint16_t kHandleSetTag = 37;
    // Zero stands for no set, so a repeated call keeps the one already made.
    if (m_uHandleSet == 0)
        m_uHandleSet = Renderer::CreateHandleSet(kHandleSetTag, 0, nullptr, 0);
}

void FOWMeshVisSystem::ReleaseResources()
{
    if (m_uHandleSet != 0)
        Renderer::ReleaseHandleSet(m_uHandleSet);
    m_uHandleSet = 0;
}

void FOWMeshVisSystem::Shutdown()
{
    // The sort, the queues and the loaded flag stay, so new vises can be made without another
    // Load.
    FreeAllVises();
}

void FOWMeshVisSystem::FreeAllVises()
{
    // Each handle is emptied before its record goes back to the pool, so it never points at a
    // recycled slot. The cast is unchecked: records registered with this manager must come from
    // TakeVis.
    m_Manager.ForEachHandle([&](VisHandle& handle) {
        auto* vis = static_cast<FOWMeshVis*>(handle.vis);
        handle.vis = nullptr;
        GiveBack(vis);
    });
    m_Manager.Clear();
}

FOWMeshVis* FOWMeshVisSystem::TakeVis()
{
    // Held to the end, so taking a slot and growing the pool are one step for threads that create
    // vises at once.
    std::lock_guard guard(m_PoolLock);
    if (!m_pFreeVis)
    {
        auto* block = static_cast<PoolBlock*>(::operator new(sizeof(PoolBlock), std::nothrow));
        if (!block)
            return nullptr;
        block->next = m_pBlocks;
        m_pBlocks = block;
        // Pushing from the last slot to the first leaves slot 0 at the head, so a new block is
        // handed out in address order.
        for (size_t i = PoolBlock::kRecords; i-- > 0;)
        {
            auto* slot = new (block->records + i * PoolBlock::kRecordBytes) FreeSlot{nullptr};
            slot->next = reinterpret_cast<FreeSlot*>(m_pFreeVis);
            m_pFreeVis = reinterpret_cast<FOWMeshVis*>(slot);
        }
    }
    // While a slot is free, m_pFreeVis points at a FreeSlot despite its type; it must not be used
    // as a vis until one is constructed there.
    auto* slot = reinterpret_cast<FreeSlot*>(m_pFreeVis);
    m_pFreeVis = reinterpret_cast<FOWMeshVis*>(slot->next);
    slot->~FreeSlot();
    m_uLive.fetch_add(1, std::memory_order_relaxed);
    auto* vis = new (slot) FOWMeshVis();
    // The struct gives localBox no initial value. It must start empty, because a box of zeros
    // would pull the origin into the bounds.
    FOWMeshEmptyBox(vis->localBox);
    vis->system = this;
    return vis;
}

void FOWMeshVisSystem::GiveBack(FOWMeshVis* vis)
{
    // The destructor can run outside the lock because the slot is not yet on the free list. The
    // slot is then the next one taken; its block is kept until the system is destroyed.
    vis->~FOWMeshVis();
    std::lock_guard guard(m_PoolLock);
    auto* slot = new (vis) FreeSlot{reinterpret_cast<FreeSlot*>(m_pFreeVis)};
    m_pFreeVis = reinterpret_cast<FOWMeshVis*>(slot);
    m_uLive.fetch_sub(1, std::memory_order_relaxed);
}

// Delete callback: object is the system given to PostDelete, and the record is recycled instead of
// deleted.
void FOWMeshVisSystem::FreeVis(void* object, uint32_t, VisRecord* vis, const VisSourceLocation&)
{
    static_cast<FOWMeshVisSystem*>(object)->GiveBack(static_cast<FOWMeshVis*>(vis));
}

VisRef FOWMeshVisSystem::CreateVis(uint32_t, const VisSourceLocation&)
{
    FOWMeshVis* vis = TakeVis();
    if (!vis)
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog, " No memory for a fog-of-war mesh vis.\r\n");
        return nullptr;
    }
    VisHandle* handle = m_Manager.RegisterVis(*vis);
    // An unregistered vis has no handle through which it could be freed later, so it goes back at
    // once.
    if (!handle)
        GiveBack(vis);
    return handle;
}

const FOWMeshVis* FOWMeshVisSystem::FindVis(const VisHandle* vis)
{
    // Gives null for an emptied handle or another type of record, without the log line that OwnVis
    // writes.
    return vis ? dynamic_cast<const FOWMeshVis*>(vis->vis) : nullptr;
}

void* FOWMeshVisSystem::Post(uint32_t worker, VisRef vis, VisApply5 apply, uint32_t size,
                             const VisSourceLocation& source)
{
    // The one gate for all setters: before Load or after Release they get null here and skip
    // writing their payload.
    if (!vis || m_Manager.GetQueueCount() == 0)
        return nullptr;
    return m_Manager.Post(worker, vis, MakeVisCallbacks(apply), size, source);
}

FOWMeshInstance* FOWMeshVisSystem::SetInstances(uint32_t worker, VisRef vis, uint32_t count,
                                                const VisSourceLocation& source)
{
    // The payload size is a 32-bit word: larger sets are refused rather than wrapped.
    if (count == 0 || count > UINT32_MAX / sizeof(FOWMeshInstance) / 2)
        return nullptr;
    // The count is at most 22,369,621 here, so the product reaches 2,147,483,616 bytes at most,
    // just below 2^31.
    return static_cast<FOWMeshInstance*>(
        Post(worker, vis, &ApplyAddInstances, count * static_cast<uint32_t>(sizeof(FOWMeshInstance)), source));
}

void FOWMeshVisSystem::SetInstanceScalar(uint32_t worker, VisRef vis, float value, const VisSourceLocation& source)
{
    if (void* payload = Post(worker, vis, &ApplyOpacity, sizeof value, source))
        std::memcpy(payload, &value, sizeof value);
}

void FOWMeshVisSystem::SetInstanceScalarByBatch(uint32_t worker, VisRef vis, uint32_t firstBatch, float value,
                                                const VisSourceLocation& source)
{
    if (void* payload = Post(worker, vis, &ApplyOpacityByBatch, sizeof(WordAndValue), source))
    {
        // The float travels as its bits, so this message has the same layout as the one by tag:
        // key at byte 0, value at byte 4.
        WordAndValue given{firstBatch, 0};
        std::memcpy(&given.value, &value, sizeof value);
        std::memcpy(payload, &given, sizeof given);
    }
}

void FOWMeshVisSystem::SetInstanceBatchMask(uint32_t worker, VisRef vis, uint32_t mask, const VisSourceLocation& source)
{
    if (void* payload = Post(worker, vis, &ApplyBatchMask, sizeof mask, source))
        std::memcpy(payload, &mask, sizeof mask);
}

void FOWMeshVisSystem::SetInstanceValueByTag(uint32_t worker, VisRef vis, uint32_t tag, uint32_t value,
                                             const VisSourceLocation& source)
{
    if (void* payload = Post(worker, vis, &ApplyOpacityByTag, sizeof(WordAndValue), source))
    {
        // The value is passed on unconverted, so the caller must supply float bits: 0x3F800000
        // sets an opacity of 1, while the integer 1 would be almost 0.
        const WordAndValue given{tag, value};
        std::memcpy(payload, &given, sizeof given);
    }
}

void FOWMeshVisSystem::DestroyVis(VisRef vis, uint32_t worker, const VisSourceLocation& source)
{
    // A stale reference names whatever vis took its handle since: that one is not this caller's.
    if (!vis.IsCurrent() || m_Manager.GetQueueCount() == 0)
        return;
    VisRecord* record = vis->vis;
    // FreeVis casts without a check, so a foreign record let through would end up in this pool.
    if (record && !dynamic_cast<FOWMeshVis*>(record))
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog, " Delete of invalid Vis handle at: %s(%u)\r\n", FileOf(&source),
                                source.line);
        return;
    }
    // A second delete would push the same slot onto the free list twice, and two later vises would
    // then share its memory.
    if (record && (record->flags.load(std::memory_order_acquire) & VisRecord::kDeletePending))
    {
        Platform::LogLinePrintf(kVisManagerErrorsLog,
                                " Double-delete of vis in same update cycle. Extra delete at: %s(%u)\r\n",
                                FileOf(&source), source.line);
        return;
    }
    m_Manager.PostDelete(worker, {this, &FreeVis}, vis, source);
}

// Recognizes a message by comparing its function pointer with the Apply functions, so a new kind
// of message needs a branch here.
const char* FOWMeshVisSystem::DescribeMessage(const VisMessage& message, uint32_t size, std::vector<double>& values)
{
    const void* payload = reinterpret_cast<const char*>(&message) + kVisMessageHeaderBytes;
    const auto apply = message.apply;
    // Copies the bytes, so the payload offset needs no particular alignment.
    const auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, static_cast<const char*>(payload) + at, sizeof v);
        return v;
    };
    const auto real = [&](size_t at) { return static_cast<double>(std::bit_cast<float>(word(at))); };
    if (apply == reinterpret_cast<VisApplyFunction>(&ApplyAddInstances))
    {
        // Counts the records as posted, including those that ApplyAddInstances will skip for
        // having no batches: 192 bytes give 2.
        values = {static_cast<double>(size / sizeof(FOWMeshInstance))};
        return "AddInstances";
    }
    if (apply == reinterpret_cast<VisApplyFunction>(&ApplyOpacity))
        return values = {real(0)}, "SetOpacity";
    if (apply == reinterpret_cast<VisApplyFunction>(&ApplyOpacityByBatch))
        return values = {static_cast<double>(word(0)), real(4)}, "SetOpacityByBatch";
    if (apply == reinterpret_cast<VisApplyFunction>(&ApplyOpacityByTag))
        return values = {static_cast<double>(word(0)), real(4)}, "SetOpacityByTag";
    if (apply == reinterpret_cast<VisApplyFunction>(&ApplyBatchMask))
        return values = {static_cast<double>(word(0))}, "SetBatchMask";
    // values is left as it was for an unknown message.
    return nullptr;
}

void FOWMeshVisSystem::UpdateVises(uint32_t worker)
{
    // Does nothing before Load or after Release, when there are no queues to apply.
    if (m_Manager.GetQueueCount() != 0)
        m_Manager.Update(worker, m_Jobs, kUpdateJobName);
}

} // namespace Graphics
