/*
 * Checks the residency manager against the test D3D12 device: which buffers are evicted or made
 * resident, when, and whether the manager's figures match the device's. The fixture builds a
 * device, queue and manager on a clock that stands still until a test moves it. Tests add 1 MiB
 * buffers, set a local memory budget and pass groups of buffers to Execute, which turns each group
 * into one command list and one residency set. ExpectAgreement then compares both sides, counting
 * from the last StartCounting. Several table-driven tests call TearDown and SetUp between cases,
 * so both must work repeatedly on one fixture.
 */
#include "Graphics/D3D12/Residency.h"

#include "D3D12/D3D12.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Graphics::ExecutionResult;
using Graphics::ResidencyManager;
using Graphics::ResidencySet;
using Graphics::ResidentObject;

constexpr uint64_t kMiB = 1ull << 20;
// Seconds on the fixed clock. Tests make time pass by setting kStartTime plus an elapsed number,
// so ages are exact.
constexpr int64_t kStartTime = 1000;

// Held through unique_ptr, because AddBuffer registers the address of object with the manager and
// hands the same address to the test, so it must not move when m_buffers grows. TearDown releases
// resource after tracking has ended.
struct TrackedBuffer
{
    ID3D12Resource* resource = nullptr;
    ResidentObject object;
};

class ResidencyTest : public ExpectNoDeviceErrors
{
protected:
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        Platform::SetFixedTimeForTests(kStartTime);
        ASSERT_EQ(CreateDXGIFactory2(0, &m_factory), S_OK);
        IDXGIAdapter1* adapter = nullptr;
        ASSERT_EQ(m_factory->EnumAdapters1(0, &adapter), S_OK);
        void* adapter3 = nullptr;
        ASSERT_EQ(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3), S_OK);
        // QueryInterface returned a reference of its own, so the one from EnumAdapters1 is given
        // back and m_adapter keeps the other.
        adapter->Release();
        m_adapter = static_cast<IDXGIAdapter3*>(adapter3);
        ASSERT_EQ(D3D12CreateDevice(m_adapter, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
        ASSERT_EQ(m_device->CreateCommandQueue(&queueDesc, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        ASSERT_EQ(m_manager.Initialize(m_device, 0, m_adapter, 90), S_OK);
        D3D12Test::SetVideoMemory(0, DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL, 0, 0);
    }
    // Leaves the vectors empty and the pointers null, because SetUp may run again on the same
    // fixture. Googletest also calls it after a failed SetUp, when some of the pointers were never
    // filled in.
    void TearDown() override
    {
        for (auto& buffer : m_buffers)
        {
            m_manager.EndTrackingObject(&buffer->object);
            buffer->resource->Release();
        }
        m_buffers.clear();
        for (ID3D12GraphicsCommandList* list : m_lists)
            list->Release();
        m_lists.clear();
        // The manager shuts down once nothing is tracked and before the device and adapter it was
        // initialised with are released.
        m_manager.Shutdown();
        ReleaseAndClear(m_allocator);
        ReleaseAndClear(m_queue);
        ReleaseAndClear(m_device);
        ReleaseAndClear(m_adapter);
        ReleaseAndClear(m_factory);
        Platform::ClearFixedTimeForTests();
        ExpectNoDeviceErrors::TearDown();
    }

    template <class T> static void ReleaseAndClear(T*& object)
    {
        if (object)
            object->Release();
        object = nullptr;
    }

    // A tracked 1 MiB buffer on the local segment; evicted ones start evicted on the device too.
    // A new one is registered as the resource manager registers what it creates.
    ResidentObject* AddBuffer(bool evicted = false, bool asNew = false)
    {
        auto buffer = std::make_unique<TrackedBuffer>();
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, kMiB, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &buffer->resource),
            S_OK);
        buffer->object.pageable = buffer->resource;
        buffer->object.size = kMiB;
        if (evicted)
        {
            // The eviction goes straight to the device and the status is set by hand before
            // tracking starts, so both sides begin in agreement. The device counts this paging,
            // which is why tests with evicted buffers call StartCounting after adding them.
            ID3D12Pageable* pageable = buffer->resource;
            EXPECT_EQ(m_device->Evict(1, &pageable), S_OK);
            buffer->object.status = ResidentObject::kEvicted;
        }
        if (asNew)
            m_manager.RegisterNewObject(&buffer->object);
        else
            m_manager.BeginTrackingObject(&buffer->object);
        m_buffers.push_back(std::move(buffer));
        return &m_buffers.back()->object;
    }
    std::vector<ResidentObject*> AddBuffers(size_t count, bool evicted = false)
    {
        std::vector<ResidentObject*> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(AddBuffer(evicted));
        return out;
    }

    // A closed list that copies the first object of the group into the second, so running it
    // with either evicted is a device error.
    ID3D12CommandList* ListUsing(const std::vector<ResidentObject*>& objects)
    {
        // The list is created open for recording. The lists share m_allocator, which allows one
        // recording list at a time, so this one has to be closed before the next is made.
        ID3D12GraphicsCommandList* list = nullptr;
        EXPECT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &list), S_OK);
        // With fewer than two objects nothing is recorded, so such a list cannot reveal an evicted
        // buffer.
        if (objects.size() >= 2)
            list->CopyResource(static_cast<ID3D12Resource*>(objects[1]->pageable),
                               static_cast<ID3D12Resource*>(objects[0]->pageable));
        list->Close();
        m_lists.push_back(list);
        return list;
    }

    // Executes one list per group, each with its own residency set.
    HRESULT Execute(const std::vector<std::vector<ResidentObject*>>& groups, ExecutionResult& result)
    {
        // The three vectors run in parallel: entry i of each belongs to group i. The sets end with
        // this call, while the lists stay in m_lists until TearDown.
        std::vector<std::unique_ptr<ResidencySet>> sets;
        std::vector<ResidencySet*> setPointers;
        std::vector<ID3D12CommandList*> lists;
        for (const auto& group : groups)
        {
            sets.push_back(std::make_unique<ResidencySet>(&m_manager.GetSetSlots()));
            EXPECT_EQ(sets.back()->Open(), S_OK);
            for (ResidentObject* object : group)
                sets.back()->Insert(object);
            EXPECT_EQ(sets.back()->Close(), S_OK);
            setPointers.push_back(sets.back().get());
            lists.push_back(ListUsing(group));
        }
        HRESULT outcome =
            m_manager.ExecuteCommandLists(m_queue, lists.data(), setPointers.data(), uint32_t(lists.size()), &result);
        m_madeResident += result.madeResident;
        m_evicted += result.evicted;
        return outcome;
    }

    // The device and the manager agree on what is resident, and on how much paging was done.
    void ExpectAgreement()
    {
        uint32_t resident = 0, evicted = 0;
        uint64_t residentBytes = 0;
        for (auto& buffer : m_buffers)
        {
            bool onDevice = D3D12Test::IsResident(buffer->object.pageable);
            EXPECT_EQ(onDevice, buffer->object.status == ResidentObject::kResident);
            resident += onDevice;
            evicted += !onDevice;
            residentBytes += onDevice ? buffer->object.size : 0;
        }
        EXPECT_EQ(m_manager.GetResidentCount(), resident);
        EXPECT_EQ(m_manager.GetEvictedCount(), evicted);
        EXPECT_EQ(m_manager.GetResidentSize(), residentBytes);
        EXPECT_EQ(D3D12Test::GetResidentBytes(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL), residentBytes);
        D3D12Test::ResidencyCounters counters = D3D12Test::GetResidencyCounters();
        EXPECT_EQ(counters.madeResident - m_baseCounters.madeResident, m_madeResident);
        EXPECT_EQ(counters.evicted - m_baseCounters.evicted, m_evicted);
    }
    // Paging done by the test itself is not the manager's.
    void StartCounting()
    {
        // Takes the device's counters as the new zero and clears the totals that Execute adds up.
        // Both have to restart together, or ExpectAgreement would compare different spans of work.
        m_baseCounters = D3D12Test::GetResidencyCounters();
        m_madeResident = m_evicted = 0;
    }
    static void SetLocalBudget(uint64_t budget, uint64_t otherUsage)
    {
        D3D12Test::SetVideoMemory(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, budget, otherUsage);
    }

    IDXGIFactory4* m_factory = nullptr;
    IDXGIAdapter3* m_adapter = nullptr;
    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ResidencyManager m_manager;
    std::vector<std::unique_ptr<TrackedBuffer>> m_buffers;
    std::vector<ID3D12GraphicsCommandList*> m_lists;
    D3D12Test::ResidencyCounters m_baseCounters{0, 0};
    uint64_t m_madeResident = 0;
    uint64_t m_evicted = 0;
};

// At the tested pressures up to 0.7 the grace period is unlimited, and from 1.0 it is one million
// ticks, which is one second. At 0.85, halfway between, 30.5 million ticks are expected.
TEST_F(ResidencyTest, GracePeriodFollowsPressure)
{
    const struct
    {
        double pressure;
        uint64_t ticks;
    } cases[] = {
        {0.0, UINT64_MAX}, {0.5, UINT64_MAX}, {0.7, UINT64_MAX}, {0.85, 30500000}, {1.0, 1000000}, {1.7, 1000000},
    };
    for (const auto& test : cases)
    {
        uint64_t grace = m_manager.GraceTicks(test.pressure);
        // Compared exactly, because just below UINT64_MAX neighbouring doubles are 2048 apart and
        // a tolerance of 2 would mean nothing. The finite values may be off by two ticks from
        // rounding.
        if (test.ticks == UINT64_MAX)
            EXPECT_EQ(grace, UINT64_MAX) << test.pressure;
        else
            EXPECT_NEAR(double(grace), double(test.ticks), 2.0) << test.pressure;
    }
}

// Eviction by age needs both pressure and time. At 85% (4.5 MiB of other usage plus 4 MiB of
// buffers in 10 MiB) the grace period is 30.5 seconds, so 30 seconds keep the aged pair and 31
// evict it. At 100% it is one second, and an age of exactly one second does not exceed it.
TEST_F(ResidencyTest, AgeingOnlyUnderPressureAndPastTheGracePeriod)
{
    const struct
    {
        const char* name;
        uint64_t otherUsage; // of a 10 MiB budget; the four buffers take 4 MiB
        int64_t elapsed;
        uint32_t evicted;
    } cases[] = {
        {"70%, long unused", 3 * kMiB, 100000, 0},
        {"100%, one second", 6 * kMiB, 1, 0},
        {"100%, two seconds", 6 * kMiB, 2, 2},
        {"85%, thirty seconds", 4 * kMiB + kMiB / 2, 30, 0},
        {"85%, thirty-one seconds", 4 * kMiB + kMiB / 2, 31, 2},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        StartCounting();
        SetLocalBudget(10 * kMiB, test.otherUsage);
        std::vector<ResidentObject*> kept = AddBuffers(2), aged = AddBuffers(2);
        ExecutionResult result;
        ASSERT_EQ(Execute({{kept[0], kept[1], aged[0], aged[1]}}, result), S_OK);
        EXPECT_EQ(result.evicted, 0u);
        Platform::SetFixedTimeForTests(kStartTime + test.elapsed);
        // This execution uses kept alone, so the last use of the aged pair lies the elapsed time
        // back. The eviction happens within this call.
        ASSERT_EQ(Execute({kept}, result), S_OK);
        EXPECT_EQ(result.evicted, test.evicted);
        EXPECT_EQ(aged[0]->status, test.evicted ? ResidentObject::kEvicted : ResidentObject::kResident);
        EXPECT_EQ(kept[0]->status, ResidentObject::kResident);
        ExpectAgreement();
    }
}

// The four older buffers fill the 4 MiB budget. Four incoming ones replace them exactly. Six come
// to 6 MiB, which no eviction can make fit, and they still run, because a single list cannot be
// divided.
TEST_F(ResidencyTest, OneListOverBudgetEvictsOlderObjectsAndIsNotSplit)
{
    const struct
    {
        const char* name;
        size_t incoming;
        bool withinBudget;
    } cases[] = {{"fits after eviction", 4, true}, {"larger than the budget", 6, false}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        SetLocalBudget(4 * kMiB, 0);
        std::vector<ResidentObject*> older = AddBuffers(4);
        std::vector<ResidentObject*> incoming = AddBuffers(test.incoming, true);
        StartCounting();
        ExecutionResult result;
        ASSERT_EQ(Execute({older}, result), S_OK); // used in this second: too young to age out
        ExpectAgreement();
        ASSERT_EQ(Execute({incoming}, result), S_OK);
        EXPECT_EQ(result.splits, 0u);
        EXPECT_EQ(result.madeResident, test.incoming);
        // The older buffers have age 0 and are within their grace period, so they go to make room
        // and not because of age. Nothing else is resident, hence four in both cases.
        EXPECT_EQ(result.evicted, 4u);
        for (ResidentObject* object : older)
            EXPECT_EQ(object->status, ResidentObject::kEvicted);
        for (ResidentObject* object : incoming)
            EXPECT_EQ(object->status, ResidentObject::kResident);
        EXPECT_EQ(D3D12Test::GetResidentBytes(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL) <= 4 * kMiB, test.withinBudget);
        ExpectAgreement();
    }
}

TEST_F(ResidencyTest, NewResourcesStartEvictedOnlyWhenSetAndComeInWhenUsed)
{
    for (bool evictNew : {false, true})
    {
        SCOPED_TRACE(evictNew ? "evict new resources" : "new resources resident");
        TearDown();
        SetUp();
        m_manager.SetEvictNewResources(evictNew);
        // Counting starts before the buffers are created, because evictions at registration are
        // the manager's own paging and belong in the comparison.
        StartCounting();
        std::vector<ResidentObject*> created = {AddBuffer(false, true), AddBuffer(false, true)};
        for (ResidentObject* object : created)
            EXPECT_EQ(object->status, evictNew ? ResidentObject::kEvicted : ResidentObject::kResident);
        m_evicted += evictNew ? created.size() : 0; // evicted at registration, not by an execution
        ExpectAgreement();
        ExecutionResult result;
        ASSERT_EQ(Execute({created}, result), S_OK); // a copy between evicted buffers is a device error
        EXPECT_EQ(result.madeResident, evictNew ? created.size() : 0u);
        ExpectAgreement();
    }
}

// Four groups of two buffers need 8 MiB together. With 8 MiB they run in one piece. With 4 MiB one
// split gives two halves of 4 MiB. With 3 MiB both halves are split again, 1 + 2 = 3 splits, down
// to single lists of 2 MiB.
TEST_F(ResidencyTest, ExecutionsOverBudgetSplitInHalvesRecursively)
{
    const struct
    {
        uint64_t budget;
        uint32_t splits;
    } cases[] = {{8 * kMiB, 0}, {4 * kMiB, 1}, {3 * kMiB, 3}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.budget / kMiB);
        TearDown();
        SetUp();
        SetLocalBudget(test.budget, 0);
        std::vector<std::vector<ResidentObject*>> groups;
        for (int i = 0; i < 4; ++i)
            groups.push_back(AddBuffers(2, true));
        StartCounting();
        ExecutionResult result;
        ASSERT_EQ(Execute(groups, result), S_OK);
        EXPECT_EQ(result.splits, test.splits);
        EXPECT_GE(result.madeResident, 8u - result.evicted);
        ExpectAgreement();
    }
}

TEST_F(ResidencyTest, SharedObjectsAppearOnceInTheWorkingSet)
{
    ResidentObject* shared = AddBuffer();
    std::vector<ResidentObject*> first = AddBuffers(1), second = AddBuffers(1);
    ExecutionResult result;
    // Five insertions of three distinct buffers, so the working set is 3 buffers and 3 MiB, not 5.
    ASSERT_EQ(Execute({{shared, first[0]}, {shared, second[0]}, {shared}}, result), S_OK);
    uint32_t count = 0;
    uint64_t bytes = 0;
    m_manager.GetLastWorkingSet(count, bytes);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(bytes, 3 * kMiB);
    for (uint8_t mark : shared->setMarks)
        EXPECT_EQ(mark, 0); // every set closed its marks
    EXPECT_EQ(m_manager.GetGeneration(), 1u);
}

// Up to kScannedItems objects, a set recognises duplicates without writing marks. The first
// insertion beyond that also marks the objects already in the set, which the loop over all objects
// checks.
TEST_F(ResidencyTest, SmallSetsLeaveTheMarksAloneAndLargerOnesFindObjectsByThem)
{
    const int32_t scanned = ResidencySet::kScannedItems;
    std::vector<ResidentObject*> objects = AddBuffers(uint32_t(scanned + 4));
    ResidencySet set(&m_manager.GetSetSlots());
    ASSERT_EQ(set.Open(), S_OK);
    const int32_t index = set.index;
    for (int32_t i = 0; i < scanned; ++i)
    {
        EXPECT_TRUE(set.Insert(objects[size_t(i)]));
        EXPECT_FALSE(set.Insert(objects[size_t(i)]));
        EXPECT_EQ(objects[size_t(i)]->setMarks[index], 0);
    }
    for (size_t i = size_t(scanned); i < objects.size(); ++i)
    {
        EXPECT_TRUE(set.Insert(objects[i]));
        EXPECT_FALSE(set.Insert(objects[i]));
    }
    EXPECT_FALSE(set.Insert(objects[0])); // one of the scanned ones, found by its mark now
    EXPECT_EQ(set.count, int32_t(objects.size()));
    for (ResidentObject* object : objects)
        EXPECT_EQ(object->setMarks[index], 1);
    // Closing clears the marks at this index, so the next set that gets the index does not find
    // them.
    ASSERT_EQ(set.Close(), S_OK);
    for (ResidentObject* object : objects)
        EXPECT_EQ(object->setMarks[index], 0);

    // A small and a large set sharing objects: each object once in the working set.
    ExecutionResult result;
    ASSERT_EQ(Execute({{objects[0], objects[1]}, objects}, result), S_OK);
    uint32_t count = 0;
    uint64_t bytes = 0;
    m_manager.GetLastWorkingSet(count, bytes);
    EXPECT_EQ(count, uint32_t(objects.size()));
}

TEST_F(ResidencyTest, SetIndicesAndMisuse)
{
    std::vector<std::unique_ptr<ResidencySet>> sets;
    // Opens as many sets as there are indices. They are handed out from 0 upwards, and one more
    // set gets E_OUTOFMEMORY.
    for (uint32_t i = 0; i < Graphics::kMaxResidencySets; ++i)
    {
        sets.push_back(std::make_unique<ResidencySet>(&m_manager.GetSetSlots()));
        ASSERT_EQ(sets.back()->Open(), S_OK);
        EXPECT_EQ(sets.back()->index, int32_t(i));
    }
    ResidencySet extra(&m_manager.GetSetSlots());
    EXPECT_EQ(extra.Open(), E_OUTOFMEMORY);
    EXPECT_EQ(sets[0]->Open(), E_INVALIDARG);
    EXPECT_EQ(extra.Close(), E_INVALIDARG);

    // An open set handed to an execution: refused, nothing runs.
    ResidentObject* object = AddBuffer();
    ASSERT_TRUE(sets[5]->Insert(object));
    EXPECT_FALSE(sets[5]->Insert(object));
    ResidencySet* open = sets[5].get();
    ID3D12CommandList* list = ListUsing({});
    ExecutionResult result;
    EXPECT_EQ(m_manager.ExecuteCommandLists(m_queue, &list, &open, 1, &result), E_INVALIDARG);
    EXPECT_EQ(m_manager.GetGeneration(), 0u);

    // Closing frees index 5, the one free index, so extra gets it now. Its earlier failed Open
    // does not stand in the way.
    ASSERT_EQ(sets[5]->Close(), S_OK);
    EXPECT_EQ(object->setMarks[5], 0);
    EXPECT_EQ(extra.Open(), S_OK);
    EXPECT_EQ(extra.index, 5);
}

TEST_F(ResidencyTest, SetClosedAfterRunningOutOfMemoryReleasesItsMarksAndIndex)
{
    ResidentObject* first = AddBuffer();
    ResidentObject* second = AddBuffer();
    ResidencySet set(&m_manager.GetSetSlots());
    ASSERT_EQ(set.Open(), S_OK);
    // Room for one object, so the second insertion has to grow the set and meets the forced
    // failure.
    ASSERT_TRUE(set.Reserve(1));
    ASSERT_TRUE(set.Insert(first));
    ResidencySet::Test::SetGrowthFails(true);
    EXPECT_FALSE(set.Insert(second));
    ResidencySet::Test::SetGrowthFails(false);
    // Insert returns false for a duplicate as well, so this flag is what tells running out of
    // memory apart.
    EXPECT_TRUE(set.outOfMemory);
    int32_t index = set.index;
    // The error does not stop the cleanup: the marks are cleared, the index is freed and the set
    // ends up closed.
    EXPECT_EQ(set.Close(), E_OUTOFMEMORY);
    EXPECT_EQ(first->setMarks[index], 0);
    EXPECT_FALSE(set.isOpen);

    // All 32 indices are free again, and the same objects go into a new set.
    std::vector<std::unique_ptr<ResidencySet>> sets;
    for (uint32_t i = 0; i < Graphics::kMaxResidencySets; ++i)
    {
        sets.push_back(std::make_unique<ResidencySet>(&m_manager.GetSetSlots()));
        ASSERT_EQ(sets.back()->Open(), S_OK);
    }
    EXPECT_TRUE(sets[0]->Insert(first));
    EXPECT_TRUE(sets[0]->Insert(second));
}

TEST_F(ResidencyTest, SyncPointWaitForAValueNeverSignalledDoesNotHang)
{
    // A fence that a queue will never reach: the device reports the wait instead of blocking.
    ID3D12Fence* fence = nullptr;
    ASSERT_EQ(m_device->CreateFence(0, 0, &fence), S_OK);
    FenceEvent event;
    // The fence starts at 0, so value 0 is already reached and the event is set at once. Wait(0)
    // polls it without blocking.
    EXPECT_EQ(fence->SetEventOnCompletion(0, &event), S_OK);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_EQ(fence->SetEventOnCompletion(5, &event), E_FAIL);
    // A queue wait holds the queue's later work; nothing will signal 5, which the flush reports.
    EXPECT_EQ(m_queue->Wait(fence, 5), S_OK);
    D3D12Test::FlushQueues();
    // One error comes from the event for value 5, the other from the queue wait. They are taken
    // here because this test provokes them on purpose.
    EXPECT_EQ(TakeExpectedErrors().size(), 2u);
    fence->Release();
}
} // namespace
