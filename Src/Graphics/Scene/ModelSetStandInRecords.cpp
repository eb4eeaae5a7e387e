// The stand-in's vis records and the messages that change them.
#include "Graphics/Scene/ModelSetStandIn.h"

#include "Platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
// Written by SetMaterialParameter into the queue and read back by SetParameter when the update
// runs.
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

// A vis of the set: the caller's record and what the messages applied to it.
struct ModelSetVis final : VisRecord
{
    // The vis owns its record, so deleting the vis frees both.
    ~ModelSetVis() override { Platform::Free(record); }
    void* record = nullptr;
    AppliedModelVis applied;
    // Lets FindApplied tell a vis without messages from one whose applied values merely equal the
    // defaults.
    bool touched = false; // a message reached it
};

// The apply functions run in UpdateVises's queue jobs, on any thread, several at once: each
// touches its own vis only. The manager checked that the vis is live.
struct ModelVisApply
{
    // The pointer arrives as a VisRecord turned into void, so it is cast back to that base before
    // going down to ModelSetVis; a direct cast would rely on both starting at the same address.
    static ModelSetVis& VisOf(void* vis) { return static_cast<ModelSetVis&>(*static_cast<VisRecord*>(vis)); }
    // Marks the vis as touched and remembers where the message came from; a null source leaves the
    // previous one in place.
    static AppliedModelVis& Of(void* vis, const VisSourceLocation* source)
    {
        ModelSetVis& model = VisOf(vis);
        model.touched = true;
        if (source)
            model.applied.source = *source;
        return model.applied;
    }

    static void AddInstances(uint32_t, void* vis, void* payload, uint32_t size, const VisSourceLocation* source)
    {
        AppliedModelVis& applied = Of(vis, source);
        const auto* records = static_cast<const ModelInstanceRecord*>(payload);
        // The count is recovered from the payload size: 96 bytes are three records of 32.
        // Instances from earlier messages stay in front.
        applied.instances.insert(applied.instances.end(), records, records + size / sizeof(ModelInstanceRecord));
    }

    static void SetParameter(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        const auto& parameter = *static_cast<const ParameterPayload*>(payload);
        AppliedModelVis::Parameter entry = {parameter.id, {}};
        // The entry starts zeroed, so a 12-byte value leaves the other 20 bytes zero.
        std::memcpy(entry.value, parameter.value, std::min<uint32_t>(parameter.size, sizeof(entry.value)));
        // Setting an id again appends a second entry instead of replacing the first; the newest
        // one is last.
        Of(vis, source).parameters.push_back(entry);
    }

    static void SetValueByTag(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        const auto& value = *static_cast<const ValuePayload*>(payload);
        // Reaches just the instances applied before this message, and every one that shares the
        // tag. The value fills the first four reserved bytes and leaves the other four alone.
        for (ModelInstanceRecord& record : Of(vis, source).instances)
            if (record.tag == value.tag)
                std::memcpy(record.reserved, &value.value, sizeof(value.value));
    }

    static void SetScalar(uint32_t, void* vis, void* payload, uint32_t, const VisSourceLocation* source)
    {
        std::memcpy(&Of(vis, source).scalar, payload, sizeof(float));
    }

    // The caller's apply functions take the record, not the vis.
    static void InvokeOnRecord3(VisApplyFunction apply, uint32_t worker, void* vis, void* payload, uint32_t size,
                                const VisSourceLocation* source)
    {
        // Goes through VisOf and not Of, so a caller's own message changes neither touched nor the
        // applied source: a vis that got only such messages still has no FindApplied result.
        VisInvokeApply3(apply, worker, VisOf(vis).record, payload, size, source);
    }
    static void InvokeOnRecord5(VisApplyFunction apply, uint32_t worker, void* vis, void* payload, uint32_t size,
                                const VisSourceLocation* source)
    {
        VisInvokeApply5(apply, worker, VisOf(vis).record, payload, size, source);
    }

    // Run by the manager's update once every queue is applied.
    static void Destroy(void* object, uint32_t, VisRecord* vis, const VisSourceLocation&)
    {
        // The object is the set that DestroyVis was called on, so that set must still be at the
        // same address when the update runs.
        static_cast<ModelSetStandIn*>(object)->m_VisCount.value.fetch_sub(1, std::memory_order_relaxed);
        delete vis;
    }
};

VisHandle* ModelSetStandIn::CreateVis(uint32_t recordSize, VisApply3 init, uint32_t worker)
{
    // At least a header, rounded up to a multiple of 16: a request of 40 bytes gives 48.
    const size_t size = (std::max<size_t>(recordSize, sizeof(ModelVisHeader)) + 15) & ~size_t(15);
    void* record = Platform::AllocateAligned(size, 16);
    if (!record)
        return nullptr;
    std::memset(record, 0, size);
    // Filled in before init runs, so init can read the owner and the rounded size; visClass stays
    // 0 unless init sets it.
    auto* header = static_cast<ModelVisHeader*>(record);
    header->owner = this;
    header->size = static_cast<uint32_t>(size);
    if (init)
        init(worker, record, nullptr);
    // init may have overwritten the whole header, so the owner is set again; the size stays as
    // init left it.
    header->owner = this;
    auto* vis = new (std::nothrow) ModelSetVis();
    if (!vis)
    {
        Platform::Free(record);
        return nullptr;
    }
    // From here the vis owns the record. That is why the failure above frees the record by hand,
    // while the one below deletes only the vis.
    vis->record = record;
    // Without a manager there is no handle, and the count stays unchanged, but init has already
    // run on the discarded record.
    VisHandle* handle = m_pManager ? m_pManager->RegisterVis(*vis) : nullptr;
    if (!handle)
    {
        delete vis;
        return nullptr;
    }
    m_VisCount.value.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

void* ModelSetStandIn::PostToRecord(uint32_t worker, VisHandle* vis, const VisCallbacks& callbacks, uint32_t size,
                                   const VisSourceLocation& source)
{
    if (!vis)
        return nullptr;
    // The caller's apply function is kept and only its invoker is swapped, for one that passes the
    // record in place of the vis. An invoker other than VisInvokeApply3 is taken to be the
    // five-argument form.
    const VisCallbacks onRecord = {callbacks.apply, callbacks.invoke == &VisInvokeApply3 ? &ModelVisApply::InvokeOnRecord3
                                                                                        : &ModelVisApply::InvokeOnRecord5};
    return Post(worker, vis, onRecord, size, source);
}

void* ModelSetStandIn::Post(uint32_t worker, VisHandle* vis, const VisCallbacks& callbacks, uint32_t size,
                           const VisSourceLocation& source)
{
    return m_pManager ? m_pManager->Post(worker, vis, callbacks, size, source) : nullptr;
}

ModelInstanceRecord* ModelSetStandIn::AddInstances(VisHandle* vis, uint32_t count, uint32_t worker,
                                                  const VisSourceLocation& source)
{
    // The result is the message's payload, not the vis's instance list: the caller fills in count
    // records there, and must finish before UpdateVises copies them. A count of 0 posts nothing.
    if (!vis || count == 0)
        return nullptr;
    const uint32_t size = count * static_cast<uint32_t>(sizeof(ModelInstanceRecord));
    return static_cast<ModelInstanceRecord*>(
        Post(worker, vis, MakeVisCallbacks(&ModelVisApply::AddInstances), size, source));
}

void ModelSetStandIn::SetMaterialParameter(VisHandle* vis, uint32_t parameterId, const void* value, uint32_t size,
                                          uint32_t worker, const VisSourceLocation& source)
{
    if (!vis)
        return;
    auto* payload = static_cast<ParameterPayload*>(Post(
        worker, vis, MakeVisCallbacks(&ModelVisApply::SetParameter), sizeof(ParameterPayload), source));
    if (!payload)
        return;
    *payload = {parameterId, std::min<uint32_t>(size, 32), {}};
    // Copied during the call, so the caller's value need not outlive it. The cut size is used: of
    // 48 bytes given, the first 32 are kept.
    std::memcpy(payload->value, value, payload->size);
}

void ModelSetStandIn::SetInstanceValueByTag(uint32_t worker, VisHandle* vis, uint32_t tag, uint32_t value,
                                           const VisSourceLocation& source)
{
    if (!vis)
        return;
    if (auto* payload = static_cast<ValuePayload*>(Post(
            worker, vis, MakeVisCallbacks(&ModelVisApply::SetValueByTag), sizeof(ValuePayload), source)))
        *payload = {tag, value};
}

void ModelSetStandIn::SetInstanceScalar(uint32_t worker, VisHandle* vis, float value, const VisSourceLocation& source)
{
    if (!vis)
        return;
    if (void* payload =
            Post(worker, vis, MakeVisCallbacks(&ModelVisApply::SetScalar), sizeof(float), source))
        std::memcpy(payload, &value, sizeof(value));
}

void ModelSetStandIn::DestroyVis(VisHandle* vis, uint32_t worker, const VisSourceLocation& source)
{
    // Only queues the delete; the vis count drops when the update calls Destroy.
    if (m_pManager)
        m_pManager->PostDelete(worker, {this, &ModelVisApply::Destroy}, vis, source);
}

const void* ModelSetStandIn::FindRecord(const VisHandle* vis) const
{
    // The cast holds for handles from CreateVis; a record registered directly through GetManager
    // need not be a ModelSetVis and must not be looked up here.
    return vis && vis->vis ? static_cast<const ModelSetVis&>(*vis->vis).record : nullptr;
}

const AppliedModelVis* ModelSetStandIn::FindApplied(const VisHandle* vis) const
{
    if (!vis || !vis->vis)
        return nullptr;
    const ModelSetVis& model = static_cast<const ModelSetVis&>(*vis->vis);
    return model.touched ? &model.applied : nullptr;
}
} // namespace Graphics
