/*
 * Drives CmdList through its whole cycle on a test device and checks the barriers, command lists
 * and descriptor tables that come out. A list is opened, told which state each resource must be
 * in, closed per segment, snapshotted, resolved against the node's state, then gathered or
 * executed, and finally reset. While recording, a list knows only its own requirements; the shared
 * nodeState in a resource's record is consulted at resolve time, so the order of resolving must
 * match the order of execution. Descriptor tests share node 0's first frame heap, where dynamic
 * tables start at index 54.
 */
#include "GraphicsTestSupport.h"
#include "QueueFixture.h"

#include <thread>

namespace
{
using Graphics::CmdList;
using Graphics::GPUQueue;
using Graphics::kStateUnused;

// Adds nothing to the base fixture; it keeps these tests on the default frame heap, apart from the
// suite with a shrunken one.
class CmdListTest : public RendererNodeTest
{
};

// Barrier as (type, before, after); UAV barriers carry 0, 0.
struct BarrierShape
{
    uint32_t type;
    uint32_t before;
    uint32_t after;
    // Memberwise comparison lets EXPECT_EQ compare whole vectors, so the order of barriers is
    // checked along with their states.
    bool operator==(const BarrierShape&) const = default;
};

// Reduces barriers to what the rule decides. Resource pointer, subresource and flags are dropped,
// so a match says nothing about which resource a barrier names.
std::vector<BarrierShape> ShapesOf(const std::vector<D3D12_RESOURCE_BARRIER>& barriers)
{
    std::vector<BarrierShape> shapes;
    for (const D3D12_RESOURCE_BARRIER& barrier : barriers)
    {
        // The barrier's payload is a union: for a UAV barrier the Transition member is not the
        // active one, so its states must not be read.
        if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV)
            shapes.push_back({barrier.Type, 0, 0});
        else
            shapes.push_back({barrier.Type, barrier.Transition.StateBefore, barrier.Transition.StateAfter});
    }
    return shapes;
}

std::ostream& operator<<(std::ostream& out, const BarrierShape& shape)
{
    // std::hex stays set on the stream, so std::dec puts it back for whatever gtest prints next. A
    // transition prints as {0, 0x2c3, 0x800}.
    return out << "{" << shape.type << ", 0x" << std::hex << shape.before << ", 0x" << shape.after << std::dec << "}";
}

constexpr uint32_t kTransition = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
constexpr uint32_t kUav = D3D12_RESOURCE_BARRIER_TYPE_UAV;

// Checks both halves of the rule: RequireState puts barriers between uses inside the list, while
// ResolveStates makes the ones that lead from the node's state to the list's first state.
TEST_F(CmdListTest, RequireStateAndResolveFollowTheTransitionRule)
{
    struct Case
    {
        const char* name;
        // Used both as the state the buffer is created in and as what its record says before this
        // list resolves.
        uint32_t nodeState;
        std::vector<uint32_t> required; // in order, within one list
        // Expected from RequireState alone, before the node's state has been looked at.
        std::vector<BarrierShape> inList;
        // Expected from ResolveStates; these run in a separate command list ahead of the first
        // segment.
        std::vector<BarrierShape> preBarriers;
    };
    // 0x80 is one of the bits of 0x2C3, so moving from 0x2C3 to 0x80 needs nothing, while 0x800 is
    // not and needs a transition. Staying in unordered access (0x8) still takes a UAV barrier,
    // inside a list and across its start. In the last case 0xC0 contains 0x80, yet a pre-barrier
    // is expected: the list has already recorded a transition whose before-state is 0x80, and it
    // must be true when the list runs.
    const Case cases[] = {
        {"a read already held by the combined read state", 0x2C3, {0x2C3, 0x80}, {}, {}},
        {"copy source is not part of the combined read state",
         0x2C3,
         {0x2C3, 0x800},
         {{kTransition, 0x2C3, 0x800}},
         {}},
        {"two unordered-access uses", 0x8, {0x8, 0x8}, {{kUav, 0, 0}}, {{kUav, 0, 0}}},
        {"node state equal to the first state", 0x400, {0x400}, {}, {}},
        {"node state unordered access equal to the first", 0x8, {0x8}, {}, {{kUav, 0, 0}}},
        {"node state differs from the first", 0x4, {0x80, 0x4}, {{kTransition, 0x80, 0x4}}, {{kTransition, 0x4, 0x80}}},
        {"a write after reads", 0x0, {0x2C3, 0x400}, {{kTransition, 0x2C3, 0x400}}, {{kTransition, 0x0, 0x2C3}}},
        {"a wider read state, then the list moves on",
         0xC0,
         {0x80, 0x4},
         {{kTransition, 0x80, 0x4}},
         {{kTransition, 0xC0, 0x80}}},
    };
    // Each case twice: in a list of few resources, which keeps the states in its own entries,
    // and behind kLocalStates other resources, where the records' slots hold them.
    for (const bool shared : {false, true})
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(testing::Message() << entry.name << (shared ? ", in the records' slots" : ", in the list"));
            TrackedBuffer& buffer = Buffer(D3D12_HEAP_TYPE_DEFAULT, entry.nodeState);
            CmdList& list = List(20);
            ASSERT_TRUE(Open(list));
            std::vector<TrackedBuffer*> others;
            // Runs only in the shared pass. It uses up the list's own entries before the tested
            // buffer is first seen, which pushes that buffer's states into its record.
            for (uint32_t i = 0; shared && i < CmdList::kLocalStates; ++i)
            {
                others.push_back(&Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COPY_SOURCE));
                list.RequireState(others.back()->record, D3D12_RESOURCE_STATE_COPY_SOURCE);
            }
            for (uint32_t state : entry.required)
                list.RequireState(buffer.record, state);
            for (TrackedBuffer* other : others) // known already: no barrier, nothing new
                list.RequireState(other->record, D3D12_RESOURCE_STATE_COPY_SOURCE);
            // Has to be read before CloseSegment, which empties pendingBarriers and leaves only
            // the total in barrierCount.
            EXPECT_EQ(ShapesOf(list.pendingBarriers), entry.inList);
            EXPECT_EQ(list.FirstState(buffer.record), entry.required.front());
            // Indexed by node, then by list slot: the 20 is the one passed to List above. In the
            // local pass the record's slot must stay untouched.
            EXPECT_EQ(buffer.record.listStates[0][20].first, shared ? entry.required.front() : kStateUnused);
            // One entry per resource, however often its state is required: 1 in the local pass,
            // kLocalStates + 1 in the shared one.
            EXPECT_EQ(list.touched.size(), others.size() + 1);
            list.CloseSegment();
            EXPECT_TRUE(list.pendingBarriers.empty());
            EXPECT_EQ(list.barrierCount, entry.inList.size());
            // Takes the list's states out of the records and frees the slot, so ResolveStates
            // afterwards has to work from the list's own copy.
            list.SnapshotStates();
            EXPECT_EQ(buffer.record.listStates[0][20].first, kStateUnused);
            EXPECT_EQ(buffer.record.listStates[0][20].current, kStateUnused);
            list.ResolveStates();
            EXPECT_EQ(ShapesOf(list.preBarriers), entry.preBarriers);
            // The node normally ends in the last required state. The exception is the first case:
            // 0x80 was covered by 0x2C3, no barrier was recorded, and the resource is still in
            // 0x2C3.
            EXPECT_EQ(buffer.record.nodeState[0],
                      entry.required.back() == 0x80 && entry.nodeState == 0x2C3 ? 0x2C3u : entry.required.back());
            ID3D12CommandList* lists[CmdList::kMaxGathered];
            Graphics::ResidencySet* sets[CmdList::kMaxGathered];
            // One segment, plus the pre-barrier list only if it has something to do.
            EXPECT_EQ(list.Gather(lists, sets), entry.preBarriers.empty() ? 1u : 2u);
            list.Reset();
        }
}

// The node's state is carried from one resolved list to the next: a goes from 0x0 to 0x4 and
// leaves 0x4 behind, which becomes the before-state of b's transition to 0x80.
TEST_F(CmdListTest, BoundaryStatesChainBetweenListsResolvedInOrder)
{
    TrackedBuffer& texture = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON);
    CmdList& a = List(16);
    CmdList& b = List(17);
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b)); // recorded at the same time, knowing nothing of each other
    // b records first although it resolves second; were recording order to count, the chain would
    // start with b and both expectations would fail.
    b.RequireState(texture.record, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    a.RequireState(texture.record, D3D12_RESOURCE_STATE_RENDER_TARGET);
    Resolve({&a, &b});
    EXPECT_EQ(ShapesOf(a.preBarriers), (std::vector<BarrierShape>{{kTransition, 0x0, 0x4}}));
    EXPECT_EQ(ShapesOf(b.preBarriers), (std::vector<BarrierShape>{{kTransition, 0x4, 0x80}}));
    EXPECT_EQ(texture.record.nodeState[0], 0x80u);
}

// Gather must return the pre-barrier list, the segments in recording order, then the post-barrier
// list, leaving out barrier lists with no work. The last case gives 1 + 3 + 1 = 5 lists.
TEST_F(CmdListTest, GatherReturnsTheSegmentsWithBarrierListsAroundThem)
{
    struct Case
    {
        uint32_t segments;
        bool preBarrier;
        bool postBarrier;
    };
    const Case cases[] = {{1, false, false}, {3, false, false}, {2, true, false}, {1, false, true}, {3, true, true}};
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << entry.segments << " segments, pre " << entry.preBarrier << ", post "
                                        << entry.postBarrier);
        TrackedBuffer& buffer = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COPY_DEST);
        CmdList& list = List(18);
        for (uint32_t i = 0; i < entry.segments; ++i)
        {
            ASSERT_TRUE(Open(list));
            // The buffer starts as a copy destination, so requiring copy source yields one
            // pre-barrier and requiring copy destination yields none. Once is enough, since only a
            // list's first state meets the node's.
            if (i == 0)
                list.RequireState(buffer.record,
                                  entry.preBarrier ? D3D12_RESOURCE_STATE_COPY_SOURCE : D3D12_RESOURCE_STATE_COPY_DEST);
            list.CloseSegment();
        }
        list.SnapshotStates();
        list.ResolveStates();
        if (entry.postBarrier)
            list.postBarriers.push_back(Graphics::MakeTransition(buffer.resource, 0x800, 0x400));
        ID3D12CommandList* lists[CmdList::kMaxGathered] = {};
        Graphics::ResidencySet* sets[CmdList::kMaxGathered] = {};
        uint32_t count = list.Gather(lists, sets);
        // Built after Gather has run: segmentLists can still be read then, although segmentCount
        // is already back to 0.
        std::vector<ID3D12CommandList*> expected;
        if (entry.preBarrier)
            expected.push_back(list.preBarrierList);
        for (uint32_t i = 0; i < entry.segments; ++i)
            expected.push_back(list.segmentLists[i]);
        if (entry.postBarrier)
            expected.push_back(list.postBarrierList);
        EXPECT_EQ(std::vector<ID3D12CommandList*>(lists, lists + count), expected);
        // Compares two conditions, so it fails either way round: a segment without a residency
        // set, or a barrier list that has one.
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(sets[i] == nullptr, lists[i] == list.preBarrierList || lists[i] == list.postBarrierList);
        EXPECT_EQ(list.state, CmdList::kGathered);
        EXPECT_EQ(list.segmentCount, 0u);
        EXPECT_TRUE(list.touched.empty() && list.preBarriers.empty() && list.postBarriers.empty());
        list.Reset();
    }
}

// A list holds three segments. After a refused Open the caller may go on recording; those calls
// must leave no trace in the list, and the three earlier segments must still execute.
TEST_F(CmdListTest, AFourthSegmentIsRefusedAndItsCommandsDropped)
{
    GraphicsTest::RendererLogCapture log;
    TrackedBuffer& source = Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
    TrackedBuffer& target = Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
    // Differs from the 0 expected in the target, so a copy that did get recorded can be told
    // apart.
    Bytes(source.resource)[0] = 42;
    CmdList& list = List(19);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Open(list));
        list.CloseSegment();
    }
    EXPECT_FALSE(Open(list));
    // No segment is open here. Had this been noted, the list would claim a state for a resource it
    // never uses, which touched would show.
    list.RequireState(target.record, D3D12_RESOURCE_STATE_COPY_DEST);
    list.CopyBufferRegion(target.resource, 0, source.resource, 0, 1);
    list.CloseSegment();
    EXPECT_EQ(log.CountContaining("a fourth segment"), 1u);
    EXPECT_TRUE(list.touched.empty());
    Resolve({&list});
    CmdList* lists[] = {&list};
    EXPECT_NE(GPUQueue::Get(0, Graphics::kGfxQueue).ExecuteCommandLists(1, lists), 0u);
    EXPECT_EQ(Bytes(target.resource)[0], 0);
    list.Reset();
}

// SetRootSignature returns true when it really sets the signature and false when the same one is
// already bound, so callers can tell whether their root arguments were lost.
TEST_F(CmdListTest, RootSignatureIsSetOnceAndBindsTheFrameHeaps)
{
    CmdList& list = List(21);
    ASSERT_TRUE(Open(list));
    EXPECT_TRUE(list.SetRootSignature(0, m_rootSignature));
    EXPECT_FALSE(list.SetRootSignature(0, m_rootSignature));
    // The first argument is part of what is remembered: the same signature counts as new for the
    // other binding point. The compute table set further down relies on the one chosen by 1.
    EXPECT_TRUE(list.SetRootSignature(1, m_rootSignature));
    EXPECT_TRUE(list.SetRootSignature(1, m_otherRootSignature));
    EXPECT_EQ(list.chunk.frameHeap, &Graphics::GetNodeDescriptorHeaps(0).frameHeaps[0]);
    // A table from the bound frame heap is accepted by the device.
    D3D12_GPU_DESCRIPTOR_HANDLE table = list.ReserveTable(4);
    EXPECT_NE(table.ptr, 0u);
    list.openList->SetComputeRootDescriptorTable(0, table);
    list.CloseSegment();
    // A command list starts without a root signature, so what was remembered for the closed
    // segment must not carry over; otherwise the next segment would skip a call it needs.
    EXPECT_EQ(list.currentRootSignature, nullptr);
    ASSERT_TRUE(Open(list));
    EXPECT_TRUE(list.SetRootSignature(1, m_otherRootSignature)); // a new segment sets it again
    list.CloseSegment();
    list.Reset();
    EXPECT_EQ(list.chunk.frameHeap, nullptr);
    EXPECT_EQ(list.state, CmdList::kReset);
}

// Indices 0 to 53 hold the null tables and must survive any number of frames; dynamic tables start
// at 54 and are handed out again after each heap reset.
TEST_F(CmdListTest, FrameHeapRewindsToItsFirstDynamicIndexAndKeepsTheNullTables)
{
    Graphics::FrameDescriptorHeap& heap = Graphics::GetNodeDescriptorHeaps(0).frameHeaps[0];
    EXPECT_EQ(heap.next, 54u);
    // Size of the fixed part. Its bytes are saved once here and compared after both frames.
    const size_t nullBytes = size_t(heap.increment) * 54;
    std::vector<uint8_t> before(nullBytes);
    std::memcpy(before.data(), reinterpret_cast<const void*>(heap.cpuStart.ptr), nullBytes);

    CmdList& list = List(22);
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(Open(list));
        ASSERT_TRUE(list.SetRootSignature(0, m_rootSignature));
        // The second pass proves the rewind: it must get the very address the first one got.
        D3D12_GPU_DESCRIPTOR_HANDLE first = list.ReserveNullTable(31, Graphics::kDescriptorSRV);
        EXPECT_EQ(first.ptr, heap.gpuStart.ptr + uint64_t(heap.increment) * 54) << frame;
        // Reserving does not advance the chunk; the caller adds what it filled. Without this the
        // next table would land on the same descriptors.
        list.chunk.used += 31;
        for (int i = 0; i < 40; ++i) // several refills of 512
        {
            list.ReserveNullTable(13, Graphics::kDescriptorUAV);
            list.chunk.used += 13;
        }
        // 31 + 40 * 13 = 551 descriptors do not fit one chunk of 512, so at least a second chunk
        // was taken.
        EXPECT_GT(heap.next, 54u + 512u);
        list.CloseSegment();
        // Null arrays: the segment is retired without being executed, which is all that Reset
        // needs here.
        list.Gather(nullptr, nullptr);
        list.Reset();
        heap.Reset();
        EXPECT_EQ(heap.next, 54u);
        EXPECT_EQ(std::memcmp(before.data(), reinterpret_cast<const void*>(heap.cpuStart.ptr), nullBytes), 0);
    }
    // The null tables lie back to back: 13 + 31 = 44 starts the CBV table, and the 10 descriptors
    // after it end at 54, the first dynamic index.
    EXPECT_EQ(heap.nullSRVTable.ptr, heap.gpuStart.ptr + uint64_t(heap.increment) * 13);
    EXPECT_EQ(heap.nullCBVTable.ptr, heap.gpuStart.ptr + uint64_t(heap.increment) * 44);
}

class SmallFrameHeapTest : public RendererNodeTest
{
protected:
    // 54 fixed descriptors plus 1000 dynamic ones, few enough for two chunks to reach the end at
    // 1054.
    uint32_t FrameCapacity() const override { return 54 + 1000; }
};

// A table that does not fit is refused; one that fits in what is left of the heap gets the
// rest, even when that is less than a whole chunk.
TEST_F(SmallFrameHeapTest, ATablePastTheEndIsRefusedAndTheRestOfTheHeapIsHandedOut)
{
    Graphics::FrameDescriptorHeap& heap = Graphics::GetNodeDescriptorHeaps(0).frameHeaps[0];
    CmdList& list = List(23);
    ASSERT_TRUE(Open(list));
    ASSERT_TRUE(list.SetRootSignature(0, m_rootSignature));
    // Larger than the usual 512, so the chunk grows to the table's size and next moves from 54 to
    // 654.
    EXPECT_NE(list.ReserveTable(600).ptr, 0u); // a chunk of 600
    list.chunk.used = 600;
    // A refusal returns a null handle and is counted, but next stays at 654, so a smaller table
    // can still have the space.
    EXPECT_EQ(list.ReserveTable(500).ptr, 0u); // 54 + 600 + 500 > 1054
    EXPECT_EQ(heap.refused, 1u);
    EXPECT_EQ(heap.next, 654u);
    const D3D12_GPU_DESCRIPTOR_HANDLE rest = list.ReserveNullTable(10, Graphics::kDescriptorCBV);
    EXPECT_EQ(rest.ptr, heap.gpuStart.ptr + uint64_t(heap.increment) * 654);
    EXPECT_EQ(list.chunk.capacity, 400u) << "the 400 left, not a chunk of 512";
    list.chunk.used = 400;
    // With next at 1054 not even one descriptor is left.
    EXPECT_EQ(list.ReserveNullTable(1, Graphics::kDescriptorCBV).ptr, 0u);
    EXPECT_EQ(heap.refused, 2u);
    EXPECT_EQ(heap.next, 1054u);
    list.CloseSegment();
    list.Gather(nullptr, nullptr);
    list.Reset();
}

// Even lists copy B1 into B0, odd ones B0 into B1: every list flips both states.
void RecordFlip(CmdList& list, RendererNodeTest::TrackedBuffer& b0, RendererNodeTest::TrackedBuffer& b1, int index)
{
    // List 0 writes b0 and reads b1, list 1 the reverse, so neighbouring lists never agree on a
    // state and each needs two transitions at its start.
    bool even = index % 2 == 0;
    RendererNodeTest::TrackedBuffer& target = even ? b0 : b1;
    RendererNodeTest::TrackedBuffer& source = even ? b1 : b0;
    list.RequireState(target.record, D3D12_RESOURCE_STATE_COPY_DEST);
    list.RequireState(source.record, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list.CopyBufferRegion(target.resource, 0, source.resource, 0, 64);
    list.CloseSegment();
    list.SnapshotStates();
}

// Recording may happen on any thread and in any order; only the resolve order fixes the
// before-states. The second half runs the lists in the wrong order to prove that the device would
// have complained.
TEST_F(CmdListTest, ListsRecordedOnFourThreadsRunInResolveOrderAndTheCheckIsReal)
{
    // The opposite of what list 0 needs. List 7 leaves both buffers in these same states, so the
    // second round starts like the first.
    TrackedBuffer& b0 = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COPY_SOURCE);
    TrackedBuffer& b1 = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COPY_DEST);
    std::vector<CmdList*> lists;
    for (uint32_t i = 0; i < 8; ++i)
        lists.push_back(&List(16 + i));
    GPUQueue& queue = GPUQueue::Get(0, Graphics::kGfxQueue);

    auto recordRound = [&] {
        for (CmdList* list : lists)
            ASSERT_TRUE(Open(*list));
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread)
        {
            // Each thread records two lists, the later one first.
            threads.emplace_back([&, thread] {
                // Thread 0 records list 4 and then list 0, so the order of recording differs from
                // the order of execution even within one thread.
                RecordFlip(*lists[thread + 4], b0, b1, thread + 4);
                RecordFlip(*lists[thread], b0, b1, thread);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // On one thread and in index order, after the joins: each list reads the node state its
        // predecessor wrote.
        for (CmdList* list : lists)
            list->ResolveStates();
    };

    recordRound();
    EXPECT_NE(queue.ExecuteCommandLists(8, lists.data()), 0u);
    for (CmdList* list : lists)
        list->Reset();
    EXPECT_TRUE(TakeExpectedErrors().empty());
    // The tracked state must agree with the one the device itself holds, not just raise no error.
    EXPECT_EQ(D3D12Test::GetResourceState(b0.resource, 0), b0.record.nodeState[0]);
    EXPECT_EQ(D3D12Test::GetResourceState(b1.resource, 0), b1.record.nodeState[0]);

    recordRound();
    // List 7 now runs first, but its barriers were resolved for the states list 6 leaves, with b0
    // as copy destination. In fact b0 is still a copy source, so the before-state is wrong.
    std::vector<CmdList*> reversed(lists.rbegin(), lists.rend());
    queue.ExecuteCommandLists(8, reversed.data());
    for (CmdList* list : lists)
        list->Reset();
    std::vector<std::string> errors = TakeExpectedErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("before-state"), std::string::npos) << errors.front();
}

// Uploads are recorded from several threads into per-worker lists and flushed ahead of the frame's
// list, whose barriers must then start from the state the uploads left.
TEST_F(CmdListTest, UploadListsFlushBeforeTheFramesListsAndTurnTheirRings)
{
    ASSERT_TRUE(Graphics::CreateUploadLists(m_device, 1, m_rootSignature));
    // Nothing recorded: still executed, and every ring turns.
    Graphics::FlushUploadLists();
    Graphics::FlushUploadLists();
    // Two flushes, so each allocator index stands at 2 even though no copy was recorded.
    for (uint32_t i = 0; i < Graphics::kUploadLists; ++i)
    {
        EXPECT_EQ(Graphics::GetUploadList(0, i).allocatorIndex, 2u) << i;
        EXPECT_EQ(Graphics::GetUploadList(0, i).slot, i);
    }

    TrackedBuffer& staging = Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, 512);
    TrackedBuffer& target = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON, 512);
    TrackedBuffer& readback = Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST, 512);
    for (uint32_t i = 0; i < 512; ++i)
        Bytes(staging.resource)[i] = uint8_t(i ^ 0x5A);
    // Worker 3 takes the first half; two threads outside the job pool (both index 0) share
    // list 0 for the second half, 16 bytes at a time.
    Graphics::UploadCopyBufferRegion(0, 3, staging.resource, 0, 256, target.record, 0);
    std::vector<std::thread> foreign;
    for (int thread = 0; thread < 2; ++thread)
    {
        foreign.emplace_back([&, thread] {
            // Thread 0 copies offsets 256, 288 and so on, thread 1 copies 272, 304 and so on:
            // eight pieces each, which together cover 256 to 511 without overlap.
            for (uint64_t offset = 256 + 16 * thread; offset < 512; offset += 32)
                Graphics::UploadCopyBufferRegion(0, 0, staging.resource, offset, 16, target.record, offset);
        });
    }
    for (std::thread& thread : foreign)
        thread.join();
    // Sixteen copies from two threads into one target still make a single entry.
    EXPECT_EQ(Graphics::GetUploadList(0, 0).touched.size(), 1u);

    // The frame's list was recorded before the flush, but runs after it.
    CmdList& frame = List(16);
    ASSERT_TRUE(Open(frame));
    frame.RequireState(target.record, D3D12_RESOURCE_STATE_COPY_SOURCE);
    frame.RequireState(readback.record, D3D12_RESOURCE_STATE_COPY_DEST);
    frame.CopyBufferRegion(readback.resource, 0, target.resource, 0, 512);
    frame.CloseSegment();
    frame.SnapshotStates();

    // Must come before the frame's ResolveStates: the flush updates the target's node state, and
    // the frame's pre-barrier takes its before-state from there.
    Graphics::FlushUploadLists();
    frame.ResolveStates();
    CmdList* lists[] = {&frame};
    GPUQueue& queue = GPUQueue::Get(0, Graphics::kGfxQueue);
    // The readback memory may be read only once the GPU has passed the value returned for this
    // submission.
    EXPECT_TRUE(queue.WaitForValue(queue.ExecuteCommandLists(1, lists)));
    for (uint32_t i = 0; i < 512; ++i)
        ASSERT_EQ(Bytes(readback.resource)[i], uint8_t(i ^ 0x5A)) << i;
    EXPECT_EQ(target.record.nodeState[0], uint32_t(D3D12_RESOURCE_STATE_COPY_SOURCE));
    frame.Reset();
}
} // namespace
