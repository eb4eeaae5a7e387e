/*
 * Keeps video memory within the system's budget by evicting objects that have not been used lately
 * and bringing them back before command lists need them. Each list collects its objects in a
 * ResidencySet, which must be closed before execution. ExecuteCommandLists merges the sets, pages
 * in what is missing, runs the lists and records a sync point of fence values, from which later
 * executions learn which generations the GPU has finished. The execution lock keeps generations
 * and paging values in submission order, the LRU lock guards lists and counters, and the sync
 * point lock guards fences and points in flight.
 */
#include "Graphics/D3D12/Residency.h"

#include "D3D12/D3D12.h"
#include "Platform/NumberConversion.h"
#include "Platform/Time.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
// Makes Reserve refuse to grow, so that the out-of-memory path can be tested without exhausting
// memory.
std::atomic<bool> g_growthFails{false};

// Our own identifier of the queue fence record in a queue's private data; the last byte is
// the node, so the managers of two nodes never read each other's records.
GUID QueueFenceGuid(uint32_t node)
{
    return {0xAE760F00u, 0x0000, 0x000D, {0x52, 0x45, 0x53, 0x49, 0x44, 0x45, 0x4E, uint8_t(node)}};
}

// Used only when an empty set grows through Insert; a set sized with Reserve beforehand skips it.
constexpr uint32_t kFirstSetCapacity = 4096;
} // namespace

// --- ResidencySet ---

ResidencySet::ResidencySet(ResidencySetSlots* slotTable) : slots(slotTable)
{
}

// A set destroyed while open still has to clear its marks and give back its index, or that index
// would stay taken. The error flag is dropped first because nobody reads the result here.
ResidencySet::~ResidencySet()
{
    if (isOpen)
    {
        outOfMemory = false;
        Close();
    }
    delete[] items;
}

void ResidencySet::Test::SetGrowthFails(bool fails)
{
    g_growthFails.store(fails);
}

// Claims a free index, which is this set's position in the mark array of every object. Fails when
// all kMaxResidencySets indices are held by open sets.
HRESULT ResidencySet::Open()
{
    if (isOpen)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < kMaxResidencySets; ++i)
    {
        std::atomic<uint8_t>& slot = slots->inUse[i];
        // The plain load skips taken slots cheaply; the exchange settles a race, since only one
        // thread can read 0 from it. Acquire pairs with the release in Close, so the marks cleared
        // by the former owner are seen as cleared.
        if (slot.load(std::memory_order_relaxed) == 0 && slot.exchange(1, std::memory_order_acquire) == 0)
        {
            index = int32_t(i);
            // Only the count is reset. The array stays allocated and serves the next recording.
            count = 0;
            isOpen = true;
            outOfMemory = false;
            marked = false;
            return S_OK;
        }
    }
    return E_OUTOFMEMORY;
}

// On failure the old array, its count and its capacity are unchanged, so the set remains usable.
bool ResidencySet::Reserve(int32_t wanted)
{
    if (wanted <= capacity)
        return true;
    if (g_growthFails.load())
        return false;
    auto* grown = new (std::nothrow) ResidentObject*[size_t(wanted)];
    if (!grown)
        return false;
    if (count > 0)
        std::memcpy(grown, items, sizeof(ResidentObject*) * size_t(count));
    delete[] items;
    items = grown;
    capacity = wanted;
    return true;
}

// From 4096 the capacity goes to 6144, then 9216. With a capacity of 1, half is 0, so the minimum
// of one takes it to 2.
bool ResidencySet::Grow()
{
    // 1.5 times, and at least one more (a set reserved for one entry must still grow).
    int64_t wanted = capacity == 0 ? kFirstSetCapacity : int64_t(capacity) + std::max(capacity / 2, 1);
    if (wanted > INT32_MAX)
        return false;
    return Reserve(int32_t(wanted));
}

// True only when the object is new to the set. False also stands for a duplicate, which is no
// error; running out of memory is remembered separately and reported by Close.
bool ResidencySet::Insert(ResidentObject* object)
{
    if (!isOpen || !object)
        return false;
    // Small sets find duplicates by scanning. Once kScannedItems objects are in, all of them are
    // marked and later lookups read one byte per object instead.
    if (!marked)
    {
        for (int32_t i = 0; i < count; ++i)
            if (items[i] == object)
                return false;
        if (count >= kScannedItems)
        {
            for (int32_t i = 0; i < count; ++i)
                items[i]->setMarks[index] = 1;
            marked = true;
        }
    }
    else if (object->setMarks[index])
        return false;
    if (count == capacity && !Grow())
    {
        // The flag stays set until Close, so one lost object makes the whole recording report
        // failure even if later inserts succeed.
        outOfMemory = true;
        return false;
    }
    if (marked)
        object->setMarks[index] = 1;
    items[count++] = object;
    return true;
}

// The items and their count survive closing, because execution reads them afterwards.
HRESULT ResidencySet::Close()
{
    if (!isOpen)
        return E_INVALIDARG;
    // Marks and index are released even after running out of memory, so the objects can be
    // inserted again and the index serves later sets.
    if (marked)
        for (int32_t i = 0; i < count; ++i)
            items[i]->setMarks[index] = 0;
    marked = false;
    // The index is released after the marks are cleared. The other way round, a new owner could
    // find old marks and take its objects for duplicates.
    slots->inUse[index].store(0, std::memory_order_release);
    index = -1;
    isOpen = false;
    if (outOfMemory)
    {
        outOfMemory = false;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// --- the LRU lists ---

void ResidencyManager::List::Remove(ResidentObject* object)
{
    (object->previous ? object->previous->next : head) = object->next;
    (object->next ? object->next->previous : tail) = object->previous;
    // Cleared links mean the object is in no list. Removing it a second time would then set both
    // head and tail to null and lose the rest of the list.
    object->previous = object->next = nullptr;
}

// The back holds the most recently used objects.
void ResidencyManager::List::PushBack(ResidentObject* object)
{
    object->previous = tail;
    object->next = nullptr;
    (tail ? tail->next : head) = object;
    tail = object;
}

// The front is where eviction starts looking.
void ResidencyManager::List::PushFront(ResidentObject* object)
{
    object->previous = nullptr;
    object->next = head;
    (head ? head->previous : tail) = object;
    head = object;
}

// --- ResidencyManager ---

ResidencyManager::ResidencyManager() = default;

ResidencyManager::~ResidencyManager()
{
    Shutdown();
}

// There are two managers; a node number above 1 falls back to the first.
ResidencyManager& ResidencyManager::Get(uint32_t node)
{
    static ResidencyManager managers[2];
    return managers[node < 2 ? node : 0];
}

// A fixed test time, given in seconds, replaces the clock when set. Negative times become 0,
// because the result is unsigned.
uint64_t ResidencyManager::NowTicks()
{
    int64_t fixed = 0;
    if (Platform::GetFixedTimeForTests(fixed))
        return uint64_t(std::max<int64_t>(fixed, 0)) * kTicksPerSecond;
    return uint64_t(std::max<int64_t>(Platform::ClampToInt64(Platform::GetSeconds() * double(kTicksPerSecond)), 0));
}

HRESULT ResidencyManager::Initialize(ID3D12Device* device, uint32_t nodeIndex, IDXGIAdapter3* adapter, uint32_t)
{
    if (!device || !adapter)
        return E_INVALIDARG;
    // Initialising again first drops the fences and records of the earlier device.
    Shutdown();
    m_device = device;
    m_nodeIndex = nodeIndex;
    m_adapter = adapter;
    m_minGraceTicks = uint64_t(Platform::ClampToInt64(double(m_minGraceSeconds) * double(kTicksPerSecond)));
    m_maxGraceTicks = uint64_t(Platform::ClampToInt64(double(m_maxGraceSeconds) * double(kTicksPerSecond)));
    m_generation = 0;
    // The fence starts at 0, so the first value to wait for has to be 1; a wait for 0 would
    // already be satisfied.
    m_pagingFenceValue = 1;
    HRESULT result = device->CreateFence(0, 0, &m_pagingFence);
    if (FAILED(result))
    {
        m_pagingFence = nullptr;
        return result;
    }
    m_completionEvent = new FenceEvent();
    return S_OK;
}

void ResidencyManager::Shutdown()
{
    {
        // Sync points hold pointers to the queue fence records, so they go before the records are
        // deleted.
        std::lock_guard<std::mutex> guard(m_syncPointLock);
        m_inFlight.clear();
    }
    for (QueueFence* record : m_queueFences)
    {
        GUID guid = QueueFenceGuid(m_nodeIndex);
        // The queue may outlive this manager. Removing its private data keeps a later lookup from
        // returning a deleted record.
        record->queue->SetPrivateData(guid, 0, nullptr);
        record->queue->Release();
        if (record->fence)
            record->fence->Release();
        delete record;
    }
    m_queueFences.clear();
    m_queuesSeen.store(0);
    if (m_pagingFence)
        m_pagingFence->Release();
    m_pagingFence = nullptr;
    delete m_completionEvent;
    m_completionEvent = nullptr;
    m_device = nullptr;
    m_adapter = nullptr;
}

// New objects enter at the front, since no execution has used them yet. The size must not change
// while an object is tracked: the same value is subtracted from the total later.
void ResidencyManager::BeginTrackingObject(ResidentObject* object)
{
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    if (object->status == ResidentObject::kResident)
    {
        m_resident.PushFront(object);
        ++m_residentCount;
        m_residentSize += object->size;
    }
    else
    {
        m_evicted.PushFront(object);
        ++m_evictedCount;
    }
}

void ResidencyManager::RegisterNewObject(ResidentObject* object)
{
    if (!object)
        return;
    // BeginTrackingObject takes this lock again, which works because the mutex is recursive.
    // Holding it across both steps keeps status and list in agreement.
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    if (EvictsNewResources() && m_device && object->pageable && object->status == ResidentObject::kResident)
    {
        ID3D12Pageable* pageable = object->pageable;
        // The status changes only if the eviction succeeded, as it decides which list the object
        // joins.
        if (SUCCEEDED(m_device->Evict(1, &pageable)))
            object->status = ResidentObject::kEvicted;
    }
    BeginTrackingObject(object);
}

void ResidencyManager::SetEvictNewResources(bool evict)
{
    m_evictNewResources.store(evict, std::memory_order_relaxed);
}

// The object must be tracked at this point, and its status selects the list it is unlinked from.
// Call this before the object is destroyed, or the list keeps a dangling pointer.
void ResidencyManager::EndTrackingObject(ResidentObject* object)
{
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    if (object->status == ResidentObject::kResident)
    {
        m_resident.Remove(object);
        --m_residentCount;
        m_residentSize -= object->size;
    }
    else
    {
        m_evicted.Remove(object);
        --m_evictedCount;
    }
}

uint32_t ResidencyManager::GetResidentCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    return m_residentCount;
}

uint32_t ResidencyManager::GetEvictedCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    return m_evictedCount;
}

uint64_t ResidencyManager::GetResidentSize()
{
    std::lock_guard<std::recursive_mutex> guard(m_lruLock);
    return m_residentSize;
}

// After a split execution these are the figures of the last piece that ran, not of the whole call.
void ResidencyManager::GetLastWorkingSet(uint32_t& count, uint64_t& bytes) const
{
    count = m_lastWorkingSetCount;
    bytes = m_lastWorkingSetBytes;
}

// How long an unused object may stay, falling in a straight line from the maximum at the threshold
// to the minimum at full pressure. With a threshold of 0.5, a minimum of 10 and a maximum of 110
// ticks, a pressure of 0.75 gives (1 - 0.25 / 0.5) * 100 + 10 = 60.
uint64_t ResidencyManager::GraceTicks(double pressure) const
{
    // The largest value stands for no ageing at all. Written as a negation, the test also catches
    // a pressure that is not a number.
    if (!(pressure > m_pressureThreshold))
        return UINT64_MAX;
    pressure = std::min(pressure, 1.0);
    double span = double(m_maxGraceTicks - m_minGraceTicks);
    double grace =
        (1.0 - (pressure - m_pressureThreshold) / (1.0 - m_pressureThreshold)) * span + double(m_minGraceTicks);
    return uint64_t(std::max<int64_t>(Platform::ClampToInt64(grace), 0));
}

// Without an adapter all four values are 0, which the ageing step reads as full pressure.
void ResidencyManager::QueryBudgets(uint64_t& localBudget, uint64_t& localUsage, uint64_t& nonLocalBudget,
                                    uint64_t& nonLocalUsage)
{
    DXGI_QUERY_VIDEO_MEMORY_INFO local{}, nonLocal{};
    if (m_adapter)
    {
        m_adapter->QueryVideoMemoryInfo(m_nodeIndex, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &local);
        m_adapter->QueryVideoMemoryInfo(m_nodeIndex, DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL, &nonLocal);
    }
    localBudget = local.Budget;
    localUsage = local.CurrentUsage;
    nonLocalBudget = nonLocal.Budget;
    nonLocalUsage = nonLocal.CurrentUsage;
}

// Checks the arguments once and supplies a result when the caller wants none; the recursion then
// stays inside ExecuteSplit.
HRESULT ResidencyManager::ExecuteCommandLists(ID3D12CommandQueue* queue, ID3D12CommandList* const* lists,
                                              ResidencySet* const* sets, uint32_t count, ExecutionResult* result)
{
    ExecutionResult local;
    if (!result)
        result = &local;
    *result = ExecutionResult();
    if (!queue || !m_device || (count && !lists))
        return E_INVALIDARG;
    return ExecuteSplit(queue, lists, sets, count, result);
}

HRESULT ResidencyManager::ExecuteSplit(ID3D12CommandQueue* queue, ID3D12CommandList* const* lists,
                                       ResidencySet* const* sets, uint32_t count, ExecutionResult* result)
{
    *result = ExecutionResult();
    uint64_t localBudget, localUsage, nonLocalBudget, nonLocalUsage;
    QueryBudgets(localBudget, localUsage, nonLocalBudget, nonLocalUsage);

    int64_t total = 0;
    for (uint32_t i = 0; sets && i < count; ++i)
    {
        if (!sets[i])
            continue;
        // An open set may still change while it is read. The call ends here, before any list has
        // run.
        if (sets[i]->isOpen)
            return E_INVALIDARG;
        // Objects shared between sets are counted repeatedly, so this is an upper bound and the
        // merged set never has to grow.
        total += sets[i]->count;
    }
    if (total > INT32_MAX)
        return E_OUTOFMEMORY;

    ResidencySet combined(&m_slots);
    if (!combined.Reserve(int32_t(total)))
        return E_OUTOFMEMORY;
    HRESULT opened = combined.Open();
    if (FAILED(opened))
        return opened;
    uint64_t workingSetSize = 0;
    for (uint32_t i = 0; sets && i < count; ++i)
    {
        for (int32_t j = 0; sets[i] && j < sets[i]->count; ++j)
        {
            ResidentObject* object = sets[i]->items[j];
            // Insert refuses duplicates, so an object used by several lists adds its size once.
            if (combined.Insert(object))
                workingSetSize += object->size;
        }
    }
    // Closing gives the index back before the recursion, so nested splits do not each hold one.
    // The merged items stay readable for the paging below.
    HRESULT closed = combined.Close();
    if (FAILED(closed))
        return closed;

    // Too much for the budget at once: each half is paged and run on its own, in the original
    // order. Five lists become two and three; a single list cannot be divided and runs over
    // budget. The second half runs even if the first reports an error.
    if (count > 1 && workingSetSize > localBudget + nonLocalBudget)
    {
        uint32_t half = count / 2;
        ExecutionResult first, second;
        HRESULT a = ExecuteSplit(queue, lists, sets, half, &first);
        HRESULT b = ExecuteSplit(queue, lists + half, sets ? sets + half : nullptr, count - half, &second);
        result->evicted = first.evicted + second.evicted;
        result->madeResident = first.madeResident + second.madeResident;
        // Counts every division: four lists taken down to single ones give 1 + 1 + 1 = 3.
        result->splits = first.splits + second.splits + 1;
        return FAILED(a) || FAILED(b) ? E_FAIL : S_OK;
    }
    m_lastWorkingSetCount = uint32_t(combined.count);
    m_lastWorkingSetBytes = workingSetSize;

    HRESULT failure = S_OK;
    QueueFence* record = FindQueueFence(queue, failure);

    // Held from paging until the generation advances, so paging values, generations and sync
    // points follow the order of submission.
    std::lock_guard<std::mutex> guard(m_executionLock);
    WorkItem item{m_generation, &combined, m_pagingFenceValue, 0, 0};
    HRESULT paged = ProcessPagingWork(item);
    bool waited = false;
    if (SUCCEEDED(paged))
    {
        // The queue itself waits for the paging value, so the lists cannot start before their
        // objects are resident.
        HRESULT wait = queue->Wait(m_pagingFence, m_pagingFenceValue);
        waited = SUCCEEDED(wait);
        if (!waited && SUCCEEDED(failure))
            failure = wait;
        ++m_pagingFenceValue;
    }
    else if (SUCCEEDED(failure))
        failure = paged;
    // The lists always run: the queue does not look at the result.
    queue->ExecuteCommandLists(count, lists);
    // Signalled behind the lists on the same queue, so reaching this value proves that the GPU has
    // finished them.
    if (waited && record)
    {
        HRESULT signalled = queue->Signal(record->fence, record->value);
        if (SUCCEEDED(signalled))
        {
            // The field holds the next value to signal, which makes the last one signalled value -
            // 1.
            ++record->value;
            HRESULT enqueued = EnqueueSyncPoint();
            if (FAILED(enqueued) && SUCCEEDED(failure))
                failure = enqueued;
        }
        else if (SUCCEEDED(failure))
            failure = signalled;
    }
    result->evicted = item.evictedObjects;
    result->madeResident = item.madeResidentObjects;
    result->splits = 0;
    ++m_generation;
    return failure;
}

// The record is found through the queue's private data, without a search. The first call for a
// queue creates it, and failure is written only on that path.
ResidencyManager::QueueFence* ResidencyManager::FindQueueFence(ID3D12CommandQueue* queue, HRESULT& failure)
{
    GUID guid = QueueFenceGuid(m_nodeIndex);
    QueueFence* record = nullptr;
    UINT size = sizeof(record);
    if (SUCCEEDED(queue->GetPrivateData(guid, &size, &record)) && size == sizeof(record) && record)
        return record;
    ID3D12Fence* fence = nullptr;
    failure = m_device->CreateFence(0, 0, &fence);
    if (FAILED(failure) || !fence)
    {
        if (SUCCEEDED(failure))
            failure = E_FAIL;
        return nullptr;
    }
    record = new QueueFence();
    record->fence = fence;
    record->queue = queue;
    // This reference keeps the queue alive until Shutdown, which still has to clear its private
    // data.
    queue->AddRef();
    {
        std::lock_guard<std::mutex> guard(m_syncPointLock);
        m_queueFences.push_back(record);
    }
    m_queuesSeen.fetch_add(1);
    queue->SetPrivateData(guid, sizeof(record), &record);
    return record;
}

// A point covers every known queue, not just the one that ran: each is stored with its last
// signalled value. A queue whose next value is 8 is stored with 7.
HRESULT ResidencyManager::EnqueueSyncPoint()
{
    std::lock_guard<std::mutex> guard(m_syncPointLock);
    SyncPoint point;
    point.generation = m_generation;
    point.fences.reserve(m_queueFences.size());
    for (QueueFence* record : m_queueFences)
        point.fences.emplace_back(record, record->value - 1);
    m_inFlight.push_back(std::move(point));
    return S_OK;
}

bool ResidencyManager::IsComplete(const SyncPoint& point)
{
    for (const auto& [record, value] : point.fences)
    {
        if (record->fence->GetCompletedValue() < value)
            return false;
    }
    return true;
}

// Drops finished points from the front and reports the generation of the oldest unfinished one.
// Null means nothing is in flight, and generation is then left as it was.
const ResidencyManager::SyncPoint* ResidencyManager::DequeueCompletedSyncPoints(uint64_t& generation)
{
    std::lock_guard<std::mutex> guard(m_syncPointLock);
    while (!m_inFlight.empty())
    {
        if (!IsComplete(m_inFlight.front()))
        {
            generation = m_inFlight.front().generation;
            return &m_inFlight.front();
        }
        m_inFlight.pop_front();
    }
    return nullptr;
}

// Blocks the calling thread until the GPU has finished the given generation. Points are queued in
// ascending order, so a newer one at the front means there is nothing to wait for.
void ResidencyManager::WaitForSyncPoint(uint64_t generation)
{
    std::lock_guard<std::mutex> guard(m_syncPointLock);
    while (!m_inFlight.empty())
    {
        SyncPoint& point = m_inFlight.front();
        if (point.generation > generation)
            return;
        if (point.generation == generation)
        {
            for (const auto& [record, value] : point.fences)
            {
                // The device reports a value that can never come as an error and refuses the
                // wait, so the renderer does not hang.
                if (record->fence->GetCompletedValue() < value &&
                    SUCCEEDED(record->fence->SetEventOnCompletion(value, m_completionEvent)))
                    m_completionEvent->Wait(UINT32_MAX);
            }
            m_inFlight.pop_front();
            return;
        }
        m_inFlight.pop_front();
    }
}

// Changes only lists, status and totals; the caller collects the pageables and evicts them in one
// device call. The LRU lock must be held.
void ResidencyManager::MarkEvicted(ResidentObject* object)
{
    m_resident.Remove(object);
    object->status = ResidentObject::kEvicted;
    m_evicted.PushBack(object);
    --m_residentCount;
    ++m_evictedCount;
    m_residentSize -= object->size;
}

// Works in three steps: mark the working set as used, evict what has aged out, then make missing
// objects resident in batches that fit the budget. If nothing more can be evicted, the remainder
// is requested anyway.
HRESULT ResidencyManager::ProcessPagingWork(WorkItem& item)
{
    uint64_t syncGeneration = 0;
    bool haveSync = DequeueCompletedSyncPoints(syncGeneration) != nullptr;
    uint64_t now = NowTicks();

    // Held through the device calls so that no other thread changes a status midway. The sync
    // point lock is taken inside this one further down, so taking them in the opposite order could
    // deadlock.
    std::unique_lock<std::recursive_mutex> lru(m_lruLock);
    std::vector<ResidentObject*> toMakeResident;
    uint64_t sizeToMakeResident = 0;
    ResidencySet& workingSet = *item.workingSet;
    for (int32_t i = 0; i < workingSet.count; ++i)
    {
        ResidentObject* object = workingSet.items[i];
        if (object->status == ResidentObject::kEvicted)
        {
            m_evicted.Remove(object);
            // The status is switched before the device call; toMakeResident remembers which
            // objects still need it.
            object->status = ResidentObject::kResident;
            m_resident.PushBack(object);
            --m_evictedCount;
            ++m_residentCount;
            m_residentSize += object->size;
            toMakeResident.push_back(object);
            sizeToMakeResident += object->size;
        }
        object->lastUsedGeneration = item.generation;
        object->lastUsedTime = now;
        // Moving used objects to the back keeps the oldest at the head, so the eviction loops can
        // stop at the first one that is too recent.
        m_resident.Remove(object);
        m_resident.PushBack(object);
    }

    // Ageing: only under pressure, and only objects the GPU is done with.
    uint64_t localBudget, localUsage, nonLocalBudget, nonLocalUsage;
    QueryBudgets(localBudget, localUsage, nonLocalBudget, nonLocalUsage);
    // A usage of 6 GB in a budget of 8 GB gives 0.75. A budget of 0 counts as full pressure and
    // also avoids the division.
    double pressure = localBudget ? std::min(double(localUsage) / double(localBudget), 1.0) : 1.0;
    uint64_t grace = GraceTicks(pressure);
    std::vector<ID3D12Pageable*> evictions;
    while (m_resident.head)
    {
        ResidentObject* oldest = m_resident.head;
        // If generation 12 is the oldest unfinished one, objects last used in 11 may go and those
        // used in 12 must stay.
        bool done = !haveSync || oldest->lastUsedGeneration < syncGeneration;
        // The time comparison guards the unsigned subtraction against wrapping. Objects of this
        // execution have an age of 0 and are therefore never aged out here.
        if (!done || grace == UINT64_MAX || now < oldest->lastUsedTime || now - oldest->lastUsedTime <= grace)
            break;
        MarkEvicted(oldest);
        evictions.push_back(oldest->pageable);
    }
    if (!evictions.empty() && SUCCEEDED(m_device->Evict(UINT(evictions.size()), evictions.data())))
        item.evictedObjects += uint32_t(evictions.size());

    size_t position = 0;
    while (position < toMakeResident.size())
    {
        // Asked again in every round, as each batch and each eviction changes the usage.
        QueryBudgets(localBudget, localUsage, nonLocalBudget, nonLocalUsage);
        int64_t totalBudget = int64_t(localBudget + nonLocalBudget);
        int64_t totalUsage = int64_t(localUsage + nonLocalUsage);
        // Signed, because usage can already exceed the budget.
        int64_t space = totalBudget - totalUsage;
        if (space >= 1)
        {
            size_t end = position;
            uint64_t batchSize = 0;
            // Takes objects in order until one no longer fits. With 100 free and sizes 40, 50 and
            // 30, the first two go now and the third waits for the next round.
            while (end < toMakeResident.size() && batchSize + toMakeResident[end]->size <= uint64_t(space))
                batchSize += toMakeResident[end++]->size;
            if (end > position)
            {
                std::vector<ID3D12Pageable*> batch;
                for (size_t i = position; i < end; ++i)
                    batch.push_back(toMakeResident[i]->pageable);
                if (SUCCEEDED(m_device->MakeResident(UINT(batch.size()), batch.data())))
                {
                    item.madeResidentObjects += uint32_t(batch.size());
                    sizeToMakeResident -= batchSize;
                    position = end;
                    continue;
                }
            }
        }
        // Not enough room: evict what earlier executions used. With no sync point in flight
        // every earlier execution is complete, so everything before this generation may go.
        ResidentObject* oldest = m_resident.head;
        uint64_t pendingGeneration = 0;
        bool pending = DequeueCompletedSyncPoints(pendingGeneration) != nullptr;
        bool evicted = false;
        // If even the oldest object belongs to this execution, so do all behind it, and nothing
        // can be given up.
        if (oldest && oldest->lastUsedGeneration < item.generation)
        {
            uint64_t bound = item.generation - 1;
            if (pending)
            {
                // Waits for just the oldest unfinished generation: when this is generation 9 and 7
                // is pending, objects used up to 7 become available. The bound stays below this
                // generation, or the working set itself could be evicted.
                bound = pendingGeneration == item.generation ? pendingGeneration - 1 : pendingGeneration;
                WaitForSyncPoint(bound);
            }
            std::vector<ID3D12Pageable*> freed;
            int64_t usage = totalUsage;
            // Stops as soon as the rest would fit. With a budget of 100, usage 95 and 20 still
            // needed, one victim of 10 leaves 105, a second leaves 95 and ends the loop.
            while (m_resident.head && m_resident.head->lastUsedGeneration <= bound &&
                   int64_t(sizeToMakeResident) + usage >= totalBudget)
            {
                ResidentObject* victim = m_resident.head;
                MarkEvicted(victim);
                usage -= int64_t(victim->size);
                freed.push_back(victim->pageable);
            }
            if (!freed.empty() && SUCCEEDED(m_device->Evict(UINT(freed.size()), freed.data())))
            {
                item.evictedObjects += uint32_t(freed.size());
                // Another round is tried only after something was really evicted, so the outer
                // loop cannot spin without progress.
                evicted = true;
            }
        }
        if (evicted)
            continue;
        // Nothing left to evict: the rest goes in anyway, over the budget.
        std::vector<ID3D12Pageable*> rest;
        for (size_t i = position; i < toMakeResident.size(); ++i)
            rest.push_back(toMakeResident[i]->pageable);
        if (SUCCEEDED(m_device->MakeResident(UINT(rest.size()), rest.data())))
            item.madeResidentObjects += uint32_t(rest.size());
        break;
    }
    lru.unlock();
    // Signalled from the CPU, after the device calls, with the value the queue is told to wait for
    // in ExecuteSplit. It is reached even if paging fell short, so the queue does not hang.
    m_pagingFence->Signal(item.pagingValue);
    return S_OK;
}
} // namespace Graphics
