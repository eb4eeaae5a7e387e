/*
 * Checks how GPU queues count and wait for fence values, pace frames, refuse lists of another type
 * and order work across queues, and how debug layer messages reach the renderer log. Most tests
 * read the queue's own counters to see whether a call signalled or asked the fence. completedValue
 * is a cache that waits raise, so the expected numbers depend on the order of calls within a test.
 * Errors a test provokes on the device are taken and counted with TakeExpectedErrors.
 */
#include "GraphicsTestSupport.h"
#include "QueueFixture.h"

#include "Graphics/D3D12/DebugMessages.h"

namespace
{
using Graphics::CmdList;
using Graphics::GPUQueue;

class GPUQueueTest : public RendererNodeTest
{
};

TEST_F(GPUQueueTest, SignalsCountUpAndWaitsAtOrBelowTheCacheDoNotTouchTheFence)
{
    GPUQueue& queue = GPUQueue::Get(0, Graphics::kGfxQueue);
    EXPECT_EQ(queue.Signal(), 1u);
    EXPECT_EQ(queue.Signal(), 2u);
    EXPECT_EQ(queue.Signal(), 3u);
    EXPECT_EQ(queue.signals, 3u);
    // The wait asks for 2 while the fence already stands at 3, so the cache takes 3 and later
    // waits up to 3 are answered from it.
    EXPECT_TRUE(queue.WaitForValue(2));
    EXPECT_EQ(queue.completedValue, 3u); // raised to the fence's value
    // At or below the cache the fence is not asked at all.
    ID3D12Fence* fence = queue.fence;
    // A wait that still asked the fence would go through a null pointer here, so returning true
    // shows that completedValue alone gave the answer. The pointer is put back because the wait
    // for 9 needs it.
    queue.fence = nullptr;
    EXPECT_TRUE(queue.WaitForValue(3));
    EXPECT_TRUE(queue.WaitForValue(0));
    queue.fence = fence;
    // A value no signal will reach: reported by the device, the call fails instead of hanging,
    // and the cache is still raised.
    EXPECT_FALSE(queue.WaitForValue(9));
    EXPECT_EQ(queue.completedValue, 9u);
    EXPECT_EQ(TakeExpectedErrors().size(), 1u);
}

TEST_F(GPUQueueTest, FramePacingWaitsForTheSlotBeforeLastAndSkipsSlotsNeverSignalled)
{
    GPUQueue& queue = GPUQueue::Get(0, Graphics::kGfxQueue);
    struct Step
    {
        uint32_t slot;
        uint64_t expected[3];
    };
    // expected is frameValues after the step: the slot's own entry takes the next signal value and
    // the others keep theirs. Advancing to slot s waits for slot (s + 1) % 3, the one before last.
    const Step steps[] = {
        {0, {1, 0, 0}}, // slot 1 never signalled: no wait
        {1, {1, 2, 0}},
        {2, {1, 2, 3}},
        {0, {4, 2, 3}}, // waits for slot 1's value 2
    };
    for (const Step& step : steps)
    {
        queue.AdvanceFrame(step.slot);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(queue.frameValues[i], step.expected[i]) << "slot " << step.slot << " entry " << i;
    }
    // Value 4 has been handed out by now, yet the cache stands at 2, the highest value a step had
    // to wait for.
    EXPECT_EQ(queue.completedValue, 2u);

    // Node 1 and slots 3-5 were never created: the device-wide flush skips them.
    GPUQueue::FlushAll();
    for (uint32_t slot = 0; slot < Graphics::kQueueSlots; ++slot)
    {
        // Get returns a record even for a queue that was never created; created tells the two
        // apart, and the flush must not change it.
        EXPECT_EQ(GPUQueue::Get(0, slot).created, slot < 3) << slot;
        EXPECT_EQ(GPUQueue::Get(1, slot).created, false);
    }
    // Four frame signals came before, so the flush brings this queue to 5, while the copy queue
    // receives its first value, 1.
    EXPECT_EQ(queue.completedValue, 5u);
    EXPECT_EQ(GPUQueue::Get(0, Graphics::kCopyQueue).completedValue, 1u);
    EXPECT_STREQ(GPUQueue::SlotName(3), "ComputeQueue1");
}

TEST_F(GPUQueueTest, ListsOfTheWrongTypeAreSkippedWithALineEachWithinTheBudget)
{
    GraphicsTest::RendererLogCapture log;
    GPUQueue& queue = GPUQueue::Get(0, Graphics::kGfxQueue);
    // Only the type is looked at before skipping, so plain records do.
    std::vector<CmdList> lists(300);
    std::vector<CmdList*> pointers;
    for (CmdList& list : lists)
    {
        list.queueType = D3D12_COMMAND_LIST_TYPE_COMPUTE;
        pointers.push_back(&list);
    }
    EXPECT_EQ(queue.ExecuteCommandLists(3, pointers.data()), 0u);
    // Returning 0 goes with untouched counters: a batch in which every list is skipped uses up no
    // fence value.
    EXPECT_EQ(queue.signals, 0u);
    EXPECT_EQ(queue.nextValue, 1u);
    const char* line = "Trying to execute command list on the wrong type of queue!  Skipping...";
    EXPECT_EQ(log.CountContaining(line), 3u);
    // 303 lists have been skipped by now: 3 + 253 lines use up the 256 and the last 47 are skipped
    // without a line.
    EXPECT_EQ(queue.ExecuteCommandLists(300, pointers.data()), 0u);
    EXPECT_EQ(log.CountContaining(line), 256u); // the budget of the whole run
}

TEST_F(GPUQueueTest, ComputeWaitingForACopyValueRunsAfterTheCopy)
{
    TrackedBuffer& source = Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
    TrackedBuffer& middle = Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON);
    TrackedBuffer& result = Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
    // 7 is odd, so the 256 bytes are all different modulo 256, and a shifted copy would show. Byte
    // 1 is 7, while byte 0 is 0.
    for (uint32_t i = 0; i < 256; ++i)
        Bytes(source.resource)[i] = uint8_t(i * 7);

    CmdList& copy = List(16, D3D12_COMMAND_LIST_TYPE_COPY);
    ASSERT_TRUE(Open(copy));
    copy.RequireState(middle.record, D3D12_RESOURCE_STATE_COPY_DEST);
    copy.RequireState(source.record, D3D12_RESOURCE_STATE_COPY_SOURCE);
    copy.CopyBufferRegion(middle.resource, 0, source.resource, 0, 256);
    CmdList& compute = List(17, D3D12_COMMAND_LIST_TYPE_COMPUTE);
    ASSERT_TRUE(Open(compute));
    compute.RequireState(middle.record, D3D12_RESOURCE_STATE_COPY_SOURCE);
    compute.RequireState(result.record, D3D12_RESOURCE_STATE_COPY_DEST);
    compute.CopyBufferRegion(result.resource, 0, middle.resource, 0, 256);
    // The compute list is submitted first below, but its use of the middle buffer as a copy source
    // has to follow on from the copy list's use as a destination.
    Resolve({&copy, &compute}); // the order they run in

    GPUQueue& copyQueue = GPUQueue::Get(0, Graphics::kCopyQueue);
    GPUQueue& computeQueue = GPUQueue::Get(0, Graphics::kComputeQueue0);
    // nextValue is the value the copy will signal once it is submitted, so it must be read before
    // that. The wait also has to be queued before the compute list, as it only holds back later
    // work on the queue.
    ASSERT_TRUE(computeQueue.WaitOnQueue(copyQueue, copyQueue.nextValue));
    CmdList* computeLists[] = {&compute};
    uint64_t computeValue = computeQueue.ExecuteCommandLists(1, computeLists);
    EXPECT_EQ(computeValue, 1u);
    // Byte 1 is tested because its final value, 7, differs from the initial 0; byte 0 would be 0
    // either way.
    EXPECT_EQ(Bytes(result.resource)[1], 0); // held behind the wait
    CmdList* copyLists[] = {&copy};
    EXPECT_EQ(copyQueue.ExecuteCommandLists(1, copyLists), 1u);
    EXPECT_TRUE(computeQueue.WaitForValue(computeValue));
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(Bytes(result.resource)[i], uint8_t(i * 7)) << i;
}

TEST_F(GPUQueueTest, DebugLayerMessagesAreDrainedToTheRendererLog)
{
    // The debug layer must be enabled before a device is created, so the fixture's device goes
    // first and a new one is made below.
    Release(m_device);
    void* debug = nullptr;
    ASSERT_EQ(D3D12GetDebugInterface(IID_ID3D12Debug, &debug), S_OK);
    static_cast<ID3D12Debug*>(debug)->EnableDebugLayer();
    static_cast<ID3D12Debug*>(debug)->Release();
    ID3D12Device* device = nullptr;
    ASSERT_EQ(D3D12CreateDevice(m_adapter, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    void* infoQueue = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_ID3D12InfoQueue, &infoQueue), S_OK);
    ID3D12Fence* fence = nullptr;
    ASSERT_EQ(device->CreateFence(0, 0, &fence), S_OK);
    FenceEvent event;
    // Nothing will signal this fence, which starts at 0, so both requests are refused, each
    // leaving one stored message.
    EXPECT_EQ(fence->SetEventOnCompletion(4, &event), E_FAIL);
    EXPECT_EQ(fence->SetEventOnCompletion(6, &event), E_FAIL);
    EXPECT_EQ(TakeExpectedErrors().size(), 2u);

    GraphicsTest::RendererLogCapture log;
    auto* queue = static_cast<ID3D12InfoQueue*>(infoQueue);
    Graphics::DrainDebugMessages(queue);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "D3D12 DEBUG LAYER(0,%u,1): SetEventOnCompletion",
                  unsigned(D3D12_MESSAGE_ID_FENCE_VALUE_NEVER_REACHED));
    EXPECT_EQ(log.CountContaining(expected), 2u);
    EXPECT_EQ(log.CountContaining("fence value 6 is never signalled"), 1u);
    // Draining also empties the store, so a second drain would not log the same messages again.
    EXPECT_EQ(queue->GetNumStoredMessages(), 0u);
    Graphics::DrainDebugMessages(nullptr);
    fence->Release();
    queue->Release();
    device->Release();
    m_device = nullptr;
}
} // namespace
