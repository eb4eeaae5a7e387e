// The stand-in's vis records and the messages that change them.
#include "Graphics/Scene/ModelVisSystem.h"

#include "Platform/Memory.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace Graphics
{
namespace
{
// Body of a parameter message, written by SetMaterialParameter and read back by SetParameter. The
// value field has a fixed 32 bytes, so size says how many of them carry data.
struct ParameterPayload
{
    uint32_t id;
    uint32_t size;
    uint8_t value[32];
};

struct ValuePayload
{
    uint32_t tag;
    uint32_t value;
};
} // namespace

// The apply functions run in UpdateVises's queue jobs, on any thread, several at once: each
// touches the entry of its own vis only. The applier checked that the entry exists.
struct ModelVisApply
{
    // Reaches the system through the owner pointer at the start of the vis, so a target must begin
    // with a ModelVisHeader. Marking the entry touched is what lets FindApplied return it. A
    // message without a source leaves the previous source in place.
    static AppliedModelVis& Of(void* vis, const VisSourceLocation* source)
    {
        ModelVisSystem& system = *static_cast<ModelVisHeader*>(vis)->owner;
        ModelVisSystem::VisEntry& entry = *system.FindEntry(ModelVisQueueJob::Current(), vis);
        entry.touched = true;
        if (source)
            entry.applied.source = *source;
        return entry.applied;
    }

    static void AddInstances(uint32_t, void* vis, void* payload, uint32_t size, const VisSourceLocation* source)
    {
        AppliedModelVis& applied = Of(vis, source);
        const auto* records = static_cast<const ModelInstanceRecord*>(payload);
        // The record count comes from the payload's byte size: 96 bytes append three 32-byte
        // records.
        applied.instances.insert(applied.instances.end(), records, records + size / sizeof(ModelInstanceRecord));
    }

    static void SetParameter(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        const auto& parameter = *static_cast<const ParameterPayload*>(payload);
        // The value starts zeroed, so a 12-byte parameter leaves the remaining 20 bytes at zero.
        // Setting an id again appends a second entry and does not replace the first.
        AppliedModelVis::Parameter entry = {parameter.id, {}};
        std::memcpy(entry.value, parameter.value, std::min<uint32_t>(parameter.size, sizeof(entry.value)));
        Of(vis, source).parameters.push_back(entry);
    }

    static void SetValueByTag(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        const auto& value = *static_cast<const ValuePayload*>(payload);
        // Changes the instances present at this moment; records appended by a later message keep
        // their own bytes. The value fills the first four of the eight reserved bytes.
        for (ModelInstanceRecord& record : Of(vis, source).instances)
            if (record.tag == value.tag)
                std::memcpy(record.reserved, &value.value, sizeof(value.value));
    }

    static void SetScalar(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        std::memcpy(&Of(vis, source).scalar, payload, sizeof(float));
    }

    // The vis takes no further message; it is freed once every queue is applied, since
    // another queue's job may still be looking its entry up.
    static void Destroy(uint32_t, void* vis, void*, uint32_t, const VisSourceLocation*)
    {
        ModelVisSystem& system = *static_cast<ModelVisHeader*>(vis)->owner;
        ModelVisQueueJob* job = ModelVisQueueJob::Current();
        // From here TargetStateOf reports the vis as Deleting, to the other queues' jobs too. The
        // entry itself stays in the map until the jobs have been waited for.
        system.FindEntry(job, vis)->destroyed.store(true, std::memory_order_relaxed);
        assert(job && "destroy messages are applied by the queue jobs");
        if (job)
            job->destroyed.push_back(vis);
    }
};

void ModelVisSystem::FreeDestroyedVises()
{
    // UpdateVises calls this after its wait, when no queue job can still hold an entry.
    Platform::SpinLockGuard guard(m_VisLock.lock);
    for (ModelVisQueueJob& job : m_QueueJobs.jobs)
    {
        for (void* vis : job.destroyed)
        {
            m_Entries.erase(vis);
            // Two queues may both have listed the same vis. The second erase then finds nothing,
            // so the memory is freed once. A vis known through RegisterVis alone loses its entry
            // but is not freed here.
            if (m_Owned.erase(vis))
                Platform::Free(vis);
        }
        job.destroyed.clear();
    }
}

void* ModelVisSystem::CreateVis(uint32_t recordSize, VisApply3 init, uint32_t worker)
{
    // Room for at least the header, rounded up to a multiple of 16: a recordSize of 40 gives 48.
    const size_t size = (std::max<size_t>(recordSize, sizeof(ModelVisHeader)) + 15) & ~size_t(15);
    void* vis = Platform::AllocateAligned(size, 16);
    if (!vis)
        return nullptr;
    std::memset(vis, 0, size);
    auto* header = static_cast<ModelVisHeader*>(vis);
    // Set before init runs, so that init can already read the owner and the size.
    header->owner = this;
    header->size = static_cast<uint32_t>(size);
    if (init)
        init(worker, vis, nullptr);
    // Init may have written over the header, and the apply functions find the system through this
    // pointer.
    header->owner = this;
    // The lock covers just the two inserts; init has already run outside it.
    Platform::SpinLockGuard guard(m_VisLock.lock);
    m_Entries.try_emplace(vis);
    m_Owned.insert(vis);
    return vis;
}

ModelInstanceRecord* ModelVisSystem::AddInstances(void* vis, uint32_t count, uint32_t worker,
                                                  const VisSourceLocation& source)
{
    if (!vis || count == 0)
        return nullptr;
    const uint32_t size = count * static_cast<uint32_t>(sizeof(ModelInstanceRecord));
    // The caller fills the returned records in place inside the queued message. They must be
    // complete before UpdateVises applies the queue, and the pointer is not for use after that.
    return static_cast<ModelInstanceRecord*>(
        GetQueue(worker).Allocate(MakeVisCallbacks(&ModelVisApply::AddInstances), vis, size, source));
}

void ModelVisSystem::SetMaterialParameter(void* vis, uint32_t parameterId, const void* value, uint32_t size,
                                          uint32_t worker, const VisSourceLocation& source)
{
    if (!vis)
        return;
    auto* payload = static_cast<ParameterPayload*>(GetQueue(worker).Allocate(
        MakeVisCallbacks(&ModelVisApply::SetParameter), vis, sizeof(ParameterPayload), source));
    if (!payload)
        return;
    *payload = {parameterId, std::min<uint32_t>(size, 32), {}};
    // Copies the value into the message, so the caller's buffer may go away at once. The size was
    // cut to 32 above: a 48-byte value sends its first 32 bytes.
    std::memcpy(payload->value, value, payload->size);
}

void ModelVisSystem::SetInstanceValueByTag(uint32_t worker, void* vis, uint32_t tag, uint32_t value,
                                           const VisSourceLocation& source)
{
    if (!vis)
        return;
    if (auto* payload = static_cast<ValuePayload*>(GetQueue(worker).Allocate(
            MakeVisCallbacks(&ModelVisApply::SetValueByTag), vis, sizeof(ValuePayload), source)))
        *payload = {tag, value};
}

void ModelVisSystem::SetInstanceScalar(uint32_t worker, void* vis, float value, const VisSourceLocation& source)
{
    if (!vis)
        return;
    if (void* payload = GetQueue(worker).Allocate(MakeVisCallbacks(&ModelVisApply::SetScalar), vis, sizeof(float),
                                                  source))
        std::memcpy(payload, &value, sizeof(value));
}

void ModelVisSystem::DestroyVis(void* vis, uint32_t worker, const VisSourceLocation& source)
{
    // Nothing is freed here. The message has no payload, and the vis remains known until the end
    // of the update that applies it.
    if (vis)
        GetQueue(worker).Allocate(MakeVisCallbacks(&ModelVisApply::Destroy), vis, 0, source);
}

const AppliedModelVis* ModelVisSystem::FindApplied(const void* vis) const
{
    const auto found = m_Entries.find(vis);
    // Points into the map's own entry, which stays at its address until it is erased; later
    // updates change what it holds.
    return found == m_Entries.end() || !found->second.touched ? nullptr : &found->second.applied;
}

// Frees the records whether or not they were destroyed by message. Shutdown and Release both empty
// the queues first, because a message left there would name freed memory.
void ModelVisSystem::FreeOwnedVises()
{
    for (void* vis : m_Owned)
        Platform::Free(vis);
    m_Owned.clear();
    m_Entries.clear();
    for (ModelVisQueueJob& job : m_QueueJobs.jobs)
        job.destroyed.clear();
}
} // namespace Graphics
