// Command queues. Work runs when it is submitted, unless the queue is held by a Wait for a
// fence value not yet reached: then its later executions, signals and waits are kept in
// order and run when a signal (from another queue or the CPU) reaches the value.
#include "Internal.h"

#include <deque>
#include <set>

namespace D3D12Internal
{
namespace
{
// Runs lists, signals and waits inside the call while a queue holds nothing. A Wait that finds its
// fence short of the value goes into that queue's deque, and so does everything submitted after
// it. RunHeldQueues takes held work from the front of each registered queue and goes round all
// queues until a pass gets nothing done, since one queue's signal can free another. The registry
// and the deques are guarded by the one recursive QueueLock, which a thread running held work can
// take again. Work still held when a queue is destroyed or FlushQueues is called is reported and
// dropped, not run.
struct HeldOperation
{
    enum Kind
    {
        Execute,
        Signal,
        Wait,
    } kind;
    // Each list is kept with what HoldList returned for it; the pair goes to DropHeldList once,
    // after the list has run or when the work is dropped.
    std::vector<std::pair<ID3D12CommandList*, ID3D12CommandAllocator*>> lists;
    ID3D12Fence* fence = nullptr; // referenced
    UINT64 value = 0;
};

const char* TypeName(D3D12_COMMAND_LIST_TYPE type)
{
    switch (type)
    {
    case D3D12_COMMAND_LIST_TYPE_DIRECT:
        return "DIRECT";
    case D3D12_COMMAND_LIST_TYPE_COMPUTE:
        return "COMPUTE";
    case D3D12_COMMAND_LIST_TYPE_COPY:
        return "COPY";
    }
    return "unknown";
}

class CommandQueue;

struct QueueRegistry
{
    // Plain pointers without a reference: the constructor inserts and the destructor erases under
    // QueueLock, so an entry is only valid while that lock is held.
    std::set<CommandQueue*> queues;
    bool running = false;
    bool again = false;
};

QueueRegistry& Queues()
{
    // Never destroyed: queues released during exit still unregister. Guarded by QueueLock.
    static QueueRegistry* registry = new QueueRegistry();
    return *registry;
}

class CommandQueue final : public ID3D12CommandQueue
{
public:
    CommandQueue(ID3D12Device* device, const D3D12_COMMAND_QUEUE_DESC& desc) : m_device(device), m_desc(desc)
    {
        m_device->AddRef();
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        Queues().queues.insert(this);
    }
    ~CommandQueue() override
    {
        {
            // This block gives the lock back before the device is released, which may be the
            // device's last reference.
            std::lock_guard<std::recursive_mutex> guard(QueueLock());
            Queues().queues.erase(this);
            ReportAndDropHeldWork();
        }
        m_device->Release();
    }

    void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override
    {
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        HeldOperation operation{HeldOperation::Execute, {}};
        for (UINT i = 0; i < count && lists; ++i)
        {
            ID3D12CommandList* list = lists[i];
            if (!list || !ListIsClosed(list))
            {
                CountRejectedAs(D3D12_MESSAGE_ID_EXECUTING_OPEN_LIST,
                                "ExecuteCommandLists: a command list is null or still open");
                // Only this list is skipped; the others of the same call still run or are held.
                continue;
            }
            if (list->GetType() != m_desc.Type)
            {
                RaiseCheck(D3D12_MESSAGE_ID_LIST_TYPE_MISMATCH, "ExecuteCommandLists: a %s command list on a %s queue",
                           TypeName(list->GetType()), TypeName(m_desc.Type));
                continue;
            }
            // With nothing held, no earlier work is pending and the list runs now. Otherwise it
            // would overtake a Wait, so it joins the queue.
            if (m_held.empty())
                RunList(list);
            else
                operation.lists.push_back({list, HoldList(list)});
        }
        // The lists kept from one call make one operation, and a call that kept none adds no empty
        // entry.
        if (!operation.lists.empty())
            m_held.push_back(std::move(operation));
    }
    HRESULT Signal(ID3D12Fence* fence, UINT64 value) override
    {
        if (!fence)
            return E_INVALIDARG;
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        // A signal must not show before the work ahead of it is done. When it is held, the caller
        // gets S_OK although the fence has not been touched yet.
        if (m_held.empty())
            return fence->Signal(value);
        Hold(HeldOperation::Signal, fence, value);
        return S_OK;
    }
    HRESULT Wait(ID3D12Fence* fence, UINT64 value) override
    {
        if (!fence)
            return E_INVALIDARG;
        std::lock_guard<std::recursive_mutex> guard(QueueLock());
        // With 5 completed, Wait for 5 passes and Wait for 6 is held. Behind other held work even
        // a reached value is queued, to keep the order.
        if (m_held.empty() && fence->GetCompletedValue() >= value)
            return S_OK;
        Hold(HeldOperation::Wait, fence, value);
        return S_OK;
    }
    D3D12_COMMAND_QUEUE_DESC GetDesc() override { return m_desc; }
    ID3D12Device* GetDevice() { return m_device; }

    // Caller holds QueueLock. True when something ran.
    bool RunReady()
    {
        bool progress = false;
        while (!m_held.empty())
        {
            HeldOperation operation = std::move(m_held.front());
            if (operation.kind == HeldOperation::Wait && operation.fence->GetCompletedValue() < operation.value)
            {
                // Moved back in place: the unmet Wait stays at the front and goes on blocking what
                // follows.
                m_held.front() = std::move(operation);
                break;
            }
            // Popped before it runs, so HasSignalReaching no longer counts a signal that is being
            // made. Passing a met Wait is progress too.
            m_held.pop_front();
            progress = true;
            if (operation.kind == HeldOperation::Execute)
            {
                for (auto& [list, allocator] : operation.lists)
                {
                    RunList(list);
                    DropHeldList(list, allocator);
                }
            }
            else if (operation.kind == HeldOperation::Signal)
                operation.fence->Signal(operation.value);
            // Gives back the reference Hold took; an Execute has no fence.
            if (operation.fence)
                operation.fence->Release();
        }
        return progress;
    }
    bool HasSignalReaching(ID3D12Fence* fence, UINT64 value) const
    {
        for (const HeldOperation& operation : m_held)
        {
            // A higher value counts as well: a held Signal of 7 answers for 5 but not for 8. Waits
            // standing before the signal are not looked at.
            if (operation.kind == HeldOperation::Signal && operation.fence == fence && operation.value >= value)
                return true;
        }
        return false;
    }
    // Caller holds QueueLock.
    void ReportAndDropHeldWork()
    {
        if (m_held.empty())
            return;
        // An empty queue holds only an unmet Wait, and RunReady stops only at one, so between
        // calls the front is a Wait and its fence is not null.
        const HeldOperation& blocker = m_held.front();
        RaiseCheck(D3D12_MESSAGE_ID_QUEUE_WAIT_NEVER_SATISFIED,
                   "ID3D12CommandQueue::Wait: fence value %llu is never reached (completed %llu); %zu held "
                   "operations dropped",
                   (unsigned long long)blocker.value, (unsigned long long)blocker.fence->GetCompletedValue(),
                   m_held.size());
        for (HeldOperation& operation : m_held)
        {
            for (auto& [list, allocator] : operation.lists)
                DropHeldList(list, allocator);
            if (operation.fence)
                operation.fence->Release();
        }
        m_held.clear();
    }

private:
    void Hold(HeldOperation::Kind kind, ID3D12Fence* fence, UINT64 value)
    {
        HeldOperation operation{kind, {}};
        // Keeps the fence alive while the operation is held, even if the application releases its
        // own reference.
        fence->AddRef();
        operation.fence = fence;
        operation.value = value;
        m_held.push_back(std::move(operation));
    }

    ID3D12Device* m_device;
    D3D12_COMMAND_QUEUE_DESC m_desc;
    std::deque<HeldOperation> m_held;
};
} // namespace

std::recursive_mutex& QueueLock()
{
    // Never destroyed, like the registry, so queues released during exit can still lock it.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

void RunHeldQueues()
{
    std::lock_guard<std::recursive_mutex> guard(QueueLock());
    QueueRegistry& registry = Queues();
    if (registry.running)
    {
        registry.again = true; // a signal made by held work: the outer loop goes round again
        return;
    }
    registry.running = true;
    bool progress = true;
    // If A waits for a signal that B holds and A is visited first, B's signal comes in the first
    // pass and A runs in the second.
    while (progress || registry.again)
    {
        progress = false;
        registry.again = false;
        // RunReady stands left of the ||, so it is called for each queue even when progress is
        // already true.
        for (CommandQueue* queue : registry.queues)
            progress = queue->RunReady() || progress;
    }
    registry.running = false;
}

bool HeldSignalReaches(ID3D12Fence* fence, UINT64 value)
{
    std::lock_guard<std::recursive_mutex> guard(QueueLock());
    for (CommandQueue* queue : Queues().queues)
    {
        if (queue->HasSignalReaching(fence, value))
            return true;
    }
    return false;
}

ID3D12CommandQueue* CreateQueueObject(ID3D12Device* device, const D3D12_COMMAND_QUEUE_DESC& desc)
{
    return new CommandQueue(device, desc);
}

ID3D12Device* GetQueueDevice(ID3D12CommandQueue* queue)
{
    // The cast is unchecked: the queue must come from CreateQueueObject.
    return queue ? static_cast<CommandQueue*>(queue)->GetDevice() : nullptr;
}
} // namespace D3D12Internal

void D3D12Test::FlushQueues()
{
    std::lock_guard<std::recursive_mutex> guard(D3D12Internal::QueueLock());
    for (D3D12Internal::CommandQueue* queue : D3D12Internal::Queues().queues)
        queue->ReportAndDropHeldWork();
}
