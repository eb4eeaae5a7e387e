#pragma once
// Residency: each GPU node's manager keeps the memory the renderer uses within the budget the
// system grants. Pageable objects are tracked from creation to release; each command-list
// segment collects the objects it uses in a residency set; every execution goes through
// ResidencyManager::ExecuteCommandLists, which makes the working set resident first, evicts
// objects unused for a while when memory is under pressure, and splits executions whose
// working set exceeds the budget. Completion is followed through sync points built from one
// fence per queue.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "D3D12/Common.h"

class ID3D12Device;
class ID3D12Pageable;
class ID3D12Fence;
class ID3D12CommandQueue;
class ID3D12CommandList;
class IDXGIAdapter3;
class FenceEvent;

namespace Graphics
{
constexpr uint32_t kMaxResidencySets = 32;

// One per pageable object and node; owned by its creator, which fills pageable and size.
struct ResidentObject
{
    enum : uint32_t
    {
        kResident = 0,
        kEvicted = 1
    };
    uint32_t status = kResident;
    ID3D12Pageable* pageable = nullptr;
    uint64_t size = 0;
    uint64_t lastUsedGeneration = 0;
    uint64_t lastUsedTime = 0;
    uint8_t setMarks[kMaxResidencySets] = {};
    ResidentObject* previous = nullptr; // towards the least recently used end
    ResidentObject* next = nullptr;
};

// The set indices of one node: at most 32 sets are open at a time. Claimed without a lock:
// every recording thread opens and closes a set per list.
struct ResidencySetSlots
{
    std::atomic<uint8_t> inUse[kMaxResidencySets] = {};
};

class ResidencySet
{
public:
    explicit ResidencySet(ResidencySetSlots* slots);
    ~ResidencySet();
    ResidencySet(const ResidencySet&) = delete;
    ResidencySet& operator=(const ResidencySet&) = delete;

    // E_INVALIDARG when already open, E_OUTOFMEMORY when all 32 indices are taken.
    HRESULT Open();
    // False when the object is already in the set, or when growing failed (outOfMemory). A
    // set of up to kScannedItems objects finds them by a scan of its items and leaves the
    // objects' marks alone (sets recorded at once share objects, and their marks share a
    // cache line); a larger one marks them.
    static constexpr int32_t kScannedItems = 8;
    bool Insert(ResidentObject* object);
    // Clears the set's marks and frees its index; E_OUTOFMEMORY after a failed insertion
    // (marks and index are released then too), E_INVALIDARG when not open.
    HRESULT Close();
    // Room for capacity entries without growing; false when it cannot be had.
    bool Reserve(int32_t capacity);

    int32_t index = -1;
    ResidentObject** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool isOpen = false;
    bool outOfMemory = false;
    bool marked = false; // the items carry this set's mark
    ResidencySetSlots* slots;

    struct Test
    {
        // Growing the item array fails while set.
        static void SetGrowthFails(bool fails);
    };

private:
    bool Grow();
};

struct ExecutionResult
{
    uint32_t evicted = 0;
    uint32_t madeResident = 0;
    uint32_t splits = 0;
};

class ResidencyManager
{
public:
    ResidencyManager();
    ~ResidencyManager();
    ResidencyManager(const ResidencyManager&) = delete;
    ResidencyManager& operator=(const ResidencyManager&) = delete;

    // The managers of nodes 0 and 1.
    static ResidencyManager& Get(uint32_t node);

    // The first failure; maxLatency bounds queued paging work (paging runs at once here).
    HRESULT Initialize(ID3D12Device* device, uint32_t nodeIndex, IDXGIAdapter3* adapter, uint32_t maxLatency);
    // Frees the sync points and queue fences (and the queues' references to them). Objects
    // still tracked stay in the lists; their owners end tracking when they release them.
    void Shutdown();

    void BeginTrackingObject(ResidentObject* object);
    void EndTrackingObject(ResidentObject* object);
    // Tracks a newly created object; with "evict new resources" set it starts evicted, so
    // it takes memory only once a list uses it.
    void RegisterNewObject(ResidentObject* object);
    void SetEvictNewResources(bool evict);
    bool EvictsNewResources() const { return m_evictNewResources.load(std::memory_order_relaxed); }

    // Runs the lists on the queue once their sets' objects are resident. Sets may be null;
    // none may be open.
    HRESULT ExecuteCommandLists(ID3D12CommandQueue* queue, ID3D12CommandList* const* lists, ResidencySet* const* sets,
                                uint32_t count, ExecutionResult* result);

    ResidencySetSlots& GetSetSlots() { return m_slots; }
    uint32_t GetResidentCount();
    uint32_t GetEvictedCount();
    uint64_t GetResidentSize();
    uint64_t GetGeneration() const { return m_generation; }
    // The combined set of the last execution that was not split: distinct objects and bytes.
    void GetLastWorkingSet(uint32_t& count, uint64_t& bytes) const;

    // Ticks are microseconds; the clock follows a test's fixed time (Platform/Time.h).
    static constexpr uint64_t kTicksPerSecond = 1000000;
    static uint64_t NowTicks();
    // The grace period at a pressure (usage / budget of the local segment), in ticks;
    // UINT64_MAX (no ageing at all) at or below the pressure threshold.
    uint64_t GraceTicks(double pressure) const;

private:
    struct QueueFence
    {
        ID3D12Fence* fence = nullptr;
        ID3D12CommandQueue* queue = nullptr; // referenced, so its private data stays valid
        uint64_t value = 1;
    };
    struct SyncPoint
    {
        uint64_t generation = 0;
        std::vector<std::pair<QueueFence*, uint64_t>> fences;
    };
    struct WorkItem
    {
        uint64_t generation;
        ResidencySet* workingSet;
        uint64_t pagingValue;
        uint32_t evictedObjects;
        uint32_t madeResidentObjects;
    };
    struct List
    {
        ResidentObject* head = nullptr; // least recently used
        ResidentObject* tail = nullptr;
        void Remove(ResidentObject* object);
        void PushBack(ResidentObject* object);
        void PushFront(ResidentObject* object);
    };

    HRESULT ExecuteSplit(ID3D12CommandQueue* queue, ID3D12CommandList* const* lists, ResidencySet* const* sets,
                         uint32_t count, ExecutionResult* result);
    HRESULT ProcessPagingWork(WorkItem& item);
    QueueFence* FindQueueFence(ID3D12CommandQueue* queue, HRESULT& failure);
    HRESULT EnqueueSyncPoint();
    // The oldest sync point not yet complete (the complete ones before it are dropped); null
    // when none is left. Valid until the next call that changes the sync points.
    const SyncPoint* DequeueCompletedSyncPoints(uint64_t& generation);
    void WaitForSyncPoint(uint64_t generation);
    bool IsComplete(const SyncPoint& point);
    void QueryBudgets(uint64_t& localBudget, uint64_t& localUsage, uint64_t& nonLocalBudget, uint64_t& nonLocalUsage);
    void MarkEvicted(ResidentObject* object);

    ID3D12Device* m_device = nullptr;
    uint32_t m_nodeIndex = 0;
    IDXGIAdapter3* m_adapter = nullptr;
    std::vector<QueueFence*> m_queueFences;
    std::atomic<int32_t> m_queuesSeen{0};
    std::mutex m_syncPointLock;
    std::deque<SyncPoint> m_inFlight;
    uint64_t m_generation = 0;
    ID3D12Fence* m_pagingFence = nullptr;
    uint64_t m_pagingFenceValue = 1;
    FenceEvent* m_completionEvent = nullptr;
    List m_resident;
    List m_evicted;
    std::atomic<bool> m_evictNewResources{false};
    uint32_t m_residentCount = 0;
    uint32_t m_evictedCount = 0;
    uint64_t m_residentSize = 0;
    std::recursive_mutex m_lruLock;
    std::mutex m_executionLock;
    float m_minGraceSeconds = 1.0f;
    float m_maxGraceSeconds = 60.0f;
    uint64_t m_minGraceTicks = 0;
    uint64_t m_maxGraceTicks = 0;
    double m_pressureThreshold = 0.7;
    uint32_t m_lastWorkingSetCount = 0;
    uint64_t m_lastWorkingSetBytes = 0;
    ResidencySetSlots m_slots;
};
} // namespace Graphics
