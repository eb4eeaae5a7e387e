// What the software device catches, as the debug layer would: each misuse is an error in the
// info queue with its own id, and the offending call is skipped.
#include "D3D12/D3D12.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Drives a software Direct3D 12 device through deliberate misuse and through legal but awkward
// call sequences, then compares the message ids it stored, the states it tracks and the bytes it
// copied with what is expected. The fixture sets up a device with a direct and a copy queue, one
// open command list and one fence, and its helpers register the resources and heaps they make for
// release at teardown. The misuse table runs all its cases on that single fixture, so a case must
// hand the list back open and leave the direct queue usable for the next. The remaining tests
// cover barrier tracking, work held on a fence, and very large descriptor heaps.
class ValidationTest : public ExpectNoDeviceErrors
{
public: // the case table reaches in
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        void* debug = nullptr;
        ASSERT_EQ(D3D12GetDebugInterface(IID_ID3D12Debug, &debug), S_OK);
        // Direct3D 12 wants the debug layer enabled before the device is created, and the info
        // queue requested further down is an interface of that layer, so this step has to come
        // first.
        static_cast<ID3D12Debug*>(debug)->EnableDebugLayer();
        static_cast<ID3D12Debug*>(debug)->Release();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        void* infoQueue = nullptr;
        ASSERT_EQ(m_device->QueryInterface(IID_ID3D12InfoQueue, &infoQueue), S_OK);
        m_info = static_cast<ID3D12InfoQueue*>(infoQueue);
        // Lists normally run on the direct queue. The copy queue serves as the mismatched queue in
        // one case and as the second signaller in the held-work test.
        m_direct = Queue(D3D12_COMMAND_LIST_TYPE_DIRECT);
        m_copy = Queue(D3D12_COMMAND_LIST_TYPE_COPY);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        // A list is created in the recording state, so tests can record at once without a Reset.
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        ASSERT_EQ(m_device->CreateFence(0, 0, &m_fence), S_OK);
    }
    void TearDown() override
    {
        // Work still held in a queue may refer to the objects below, so the queues are flushed
        // before the first Release.
        D3D12Test::FlushQueues();
        for (IUnknown* object : m_objects)
            object->Release();
        // Children come before the device they were made from, which goes last.
        IUnknown* own[] = {m_fence, m_list, m_allocator, m_copy, m_direct, m_info, m_device};
        for (IUnknown* object : own)
        {
            // GoogleTest calls TearDown even after a fatal failure in SetUp, and then the members
            // that were not reached are still null.
            if (object)
                object->Release();
        }
        ExpectNoDeviceErrors::TearDown();
    }
    // The reference passes to the caller and is not entered in m_objects; SetUp stores both queues
    // in members that TearDown releases. Adding one to m_objects as well would release it twice.
    ID3D12CommandQueue* Queue(D3D12_COMMAND_LIST_TYPE type)
    {
        D3D12_COMMAND_QUEUE_DESC desc{type, 0, 0, 1};
        ID3D12CommandQueue* queue = nullptr;
        EXPECT_EQ(m_device->CreateCommandQueue(&desc, &queue), S_OK);
        return queue;
    }
    // The returned pointer is borrowed: m_objects holds the reference and TearDown drops it, so
    // callers must not release it themselves.
    ID3D12Resource* Buffer(D3D12_HEAP_TYPE type, D3D12_RESOURCE_STATES state, uint64_t bytes = 256)
    {
        D3D12_HEAP_PROPERTIES heap{type, 0, 0, 1, 1};
        // Direct3D 12 fixes most of a buffer's description: the width is the size in bytes,
        // height, depth and mip count are 1, the format is unknown and the layout is row-major.
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, state, nullptr, &resource), S_OK);
        m_objects.push_back(resource);
        return resource;
    }
    ID3D12DescriptorHeap* Heap(D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count, UINT flags)
    {
        D3D12_DESCRIPTOR_HEAP_DESC desc{type, count, flags, 0};
        ID3D12DescriptorHeap* heap = nullptr;
        EXPECT_EQ(m_device->CreateDescriptorHeap(&desc, &heap), S_OK);
        m_objects.push_back(heap);
        return heap;
    }
    void Execute(ID3D12CommandQueue* queue, ID3D12CommandList* list) { queue->ExecuteCommandLists(1, &list); }
    // Closes the list, runs it on the direct queue and opens it again.
    void Run()
    {
        // Reset on the same allocator succeeds only once the submitted list has finished, so Run
        // must not be used while a Wait holds the direct queue. The in-flight case shows the
        // E_FAIL that would follow. A failed assertion here leaves Run but not the test that
        // called it.
        ASSERT_EQ(m_list->Close(), S_OK);
        Execute(m_direct, m_list);
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }
    // Drains the info queue and returns the ids of the errors in the order they were stored.
    // Clearing at the end lets the next case start from an empty queue, so one misuse cannot be
    // credited to another.
    std::vector<D3D12_MESSAGE_ID> TakeMessageIds()
    {
        std::vector<D3D12_MESSAGE_ID> ids;
        for (UINT64 i = 0; i < m_info->GetNumStoredMessages(); ++i)
        {
            size_t size = 0;
            // A message has a variable length because its description text travels with it. The
            // first call, with no destination, asks for the size; the second fills a buffer of
            // that many bytes.
            m_info->GetMessage(i, nullptr, &size);
            std::vector<uint8_t> bytes(size);
            auto* message = reinterpret_cast<D3D12_MESSAGE*>(bytes.data());
            // Severity values grow as messages get milder: corruption is 0, error 1, warning 2.
            // The comparison therefore keeps corruption and errors and drops warnings and
            // information.
            if (SUCCEEDED(m_info->GetMessage(i, message, &size)) && message->Severity <= D3D12_MESSAGE_SEVERITY_ERROR)
                ids.push_back(message->ID);
        }
        m_info->ClearStoredMessages();
        return ids;
    }
    // An 8-bit RGBA texture on the default heap, in COMMON (promoted by copies).
    ID3D12Resource* Texture(UINT width, UINT height, UINT flags)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        // One mip and one array slice give a single subresource, index 0, which is the index the
        // copy cases pass. The flags decide which views the texture accepts.
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,      width, height, 1, 1,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,         {1, 0}, 0,     flags};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &resource),
                  S_OK);
        m_objects.push_back(resource);
        return resource;
    }
    const D3D12_TEXTURE_COPY_LOCATION& Subresource(ID3D12Resource* resource, UINT index)
    {
        // One CopyTextureRegion call takes the addresses of two results of this method, so the
        // first reference must survive the second push. A deque keeps references to its elements
        // valid when it grows at the end; a vector could move them.
        m_locations.push_back({});
        m_locations.back().pResource = resource;
        m_locations.back().Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        m_locations.back().SubresourceIndex = index;
        return m_locations.back();
    }
    // Reports whether a copy reached the buffer: the tests expect 0 from an untouched target and
    // the source's fill value after a copy. A failed map returns 0xEE, which matches neither, so
    // it cannot pass for a skipped copy.
    static uint8_t FirstByte(ID3D12Resource* resource)
    {
        void* data = nullptr;
        EXPECT_EQ(resource->Map(0, nullptr, &data), S_OK);
        return data ? *static_cast<uint8_t*>(data) : 0xEE;
    }
    // Meant for buffers on a heap the CPU can map, where Width is the size in bytes; for a texture
    // it would be a count of texels.
    static void Fill(ID3D12Resource* resource, uint8_t value)
    {
        void* data = nullptr;
        ASSERT_EQ(resource->Map(0, nullptr, &data), S_OK);
        std::memset(data, value, size_t(resource->GetDesc().Width));
    }
    // States come in as plain integers so that tests can pass either enumerators or raw bits.
    // Leaving out the subresource makes the barrier cover the whole resource.
    static D3D12_RESOURCE_BARRIER Transition(ID3D12Resource* resource, uint32_t before, uint32_t after,
                                             UINT subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
    {
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        barrier.Transition = {resource, subresource, D3D12_RESOURCE_STATES(before), D3D12_RESOURCE_STATES(after)};
        return barrier;
    }

    ID3D12Device* m_device = nullptr;
    ID3D12InfoQueue* m_info = nullptr;
    ID3D12CommandQueue* m_direct = nullptr;
    ID3D12CommandQueue* m_copy = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ID3D12GraphicsCommandList* m_list = nullptr;
    // Starts at 0 and is shared by all cases of the misuse table. The in-flight case raises it to
    // 1, so the later cases wait for higher values, 5 and 7, to be sure of an unreached one.
    ID3D12Fence* m_fence = nullptr;
    // Holds one reference for each object listed, released in TearDown after the flush. Tests that
    // create a fence or texture directly push it here too.
    std::vector<IUnknown*> m_objects;
    std::deque<D3D12_TEXTURE_COPY_LOCATION> m_locations;
};

TEST_F(ValidationTest, EachMisuseIsReportedWithItsIdAndSkipped)
{
    struct Case
    {
        const char* name;
        D3D12_MESSAGE_ID id;
        // The lambdas capture nothing and get the fixture as an argument. An ASSERT inside one
        // leaves just that lambda, and the loop goes on to check the messages.
        std::function<void(ValidationTest&)> provoke; // also checks that the call was skipped
    };
    const Case cases[] = {
        {"barrier before-state differs from the tracked state", D3D12_MESSAGE_ID_BARRIER_BEFORE_STATE_MISMATCH,
         [](ValidationTest& t) {
             ID3D12Resource* buffer = t.Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COPY_DEST);
             // The buffer was created in COPY_DEST but the barrier claims RENDER_TARGET. A skipped
             // barrier must leave COPY_DEST in place rather than move on to COPY_SOURCE.
             D3D12_RESOURCE_BARRIER barrier =
                 Transition(buffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
             t.m_list->ResourceBarrier(1, &barrier);
             t.Run();
             EXPECT_EQ(D3D12Test::GetResourceState(buffer, 0), uint32_t(D3D12_RESOURCE_STATE_COPY_DEST));
         }},
        {"copy into a resource whose state does not allow it", D3D12_MESSAGE_ID_RESOURCE_STATE_DISALLOWS_COMMAND,
         [](ValidationTest& t) {
             ID3D12Resource* source = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
             // The starting state is a read state that does not permit copy writes, while the
             // readback heap still lets FirstByte look at the contents. The 9 in the source would
             // show up if the copy went through.
             ID3D12Resource* target = t.Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
             Fill(source, 9);
             t.m_list->CopyBufferRegion(target, 0, source, 0, 16);
             t.Run();
             EXPECT_EQ(FirstByte(target), 0);
         }},
        {"recording into a closed list", D3D12_MESSAGE_ID_RECORDING_INTO_CLOSED_LIST,
         [](ValidationTest& t) {
             ID3D12Resource* source = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
             ID3D12Resource* target = t.Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
             Fill(source, 9);
             ASSERT_EQ(t.m_list->Close(), S_OK);
             t.m_list->CopyBufferRegion(target, 0, source, 0, 16);
             // The list is submitted although nothing valid was recorded, so that a copy wrongly
             // accepted after Close would show in the target. Run cannot be used here because it
             // would close the list a second time.
             t.Execute(t.m_direct, t.m_list);
             ASSERT_EQ(t.m_list->Reset(t.m_allocator, nullptr), S_OK);
             EXPECT_EQ(FirstByte(target), 0);
         }},
        {"executing an open list", D3D12_MESSAGE_ID_EXECUTING_OPEN_LIST,
         [](ValidationTest& t) {
             ID3D12Resource* source = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
             ID3D12Resource* target = t.Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
             Fill(source, 9);
             t.m_list->CopyBufferRegion(target, 0, source, 0, 16);
             t.Execute(t.m_direct, t.m_list);
             EXPECT_EQ(FirstByte(target), 0);
             // The list still contains the recorded copy. Closing and resetting discards it, so it
             // cannot run with a later case.
             t.m_list->Close();
             ASSERT_EQ(t.m_list->Reset(t.m_allocator, nullptr), S_OK);
         }},
        {"resetting a list whose allocator is in flight", D3D12_MESSAGE_ID_ALLOCATOR_IN_FLIGHT,
         [](ValidationTest& t) {
             ASSERT_EQ(t.m_direct->Wait(t.m_fence, 1), S_OK); // holds the queue
             ASSERT_EQ(t.m_list->Close(), S_OK);
             t.Execute(t.m_direct, t.m_list);
             // The list is submitted but stuck behind the Wait, so its commands still live in the
             // allocator. Resetting the list onto that allocator and resetting the allocator
             // itself must both fail.
             EXPECT_EQ(t.m_list->Reset(t.m_allocator, nullptr), E_FAIL);
             EXPECT_EQ(t.m_allocator->Reset(), E_FAIL);
             ASSERT_EQ(t.m_fence->Signal(1), S_OK); // the held list runs
             EXPECT_EQ(t.m_list->Reset(t.m_allocator, nullptr), S_OK);
         }},
        {"a list type that does not match the queue", D3D12_MESSAGE_ID_LIST_TYPE_MISMATCH,
         [](ValidationTest& t) {
             ID3D12Resource* source = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
             ID3D12Resource* target = t.Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
             Fill(source, 9);
             t.m_list->CopyBufferRegion(target, 0, source, 0, 16);
             ASSERT_EQ(t.m_list->Close(), S_OK);
             // A buffer copy is an operation a copy queue supports, so the list's direct type is
             // the one thing wrong with this submission.
             t.Execute(t.m_copy, t.m_list);
             EXPECT_EQ(FirstByte(target), 0);
             ASSERT_EQ(t.m_list->Reset(t.m_allocator, nullptr), S_OK);
         }},
        {"a descriptor range outside the heap it claims", D3D12_MESSAGE_ID_DESCRIPTOR_OUTSIDE_HEAP,
         [](ValidationTest& t) {
             ID3D12DescriptorHeap* source = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8, 0);
             ID3D12DescriptorHeap* target = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, 0);
             D3D12_CPU_DESCRIPTOR_HANDLE last = target->GetCPUDescriptorHandleForHeapStart();
             // The target has 4 slots and the handle points at slot 3, so copying 2 descriptors
             // would touch slots 3 and 4, one beyond the end. The source has 8 slots and its range
             // fits.
             last.ptr += 3 * t.m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
             t.m_device->CopyDescriptorsSimple(2, last, source->GetCPUDescriptorHandleForHeapStart(),
                                               D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
         }},
        {"a table set before SetDescriptorHeaps bound its heap", D3D12_MESSAGE_ID_TABLE_HEAP_NOT_BOUND,
         [](ValidationTest& t) {
             ID3D12DescriptorHeap* heap =
                 t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
             // No Run follows in this case, so the error has to be raised while recording.
             t.m_list->SetGraphicsRootDescriptorTable(0, heap->GetGPUDescriptorHandleForHeapStart());
             t.m_list->SetDescriptorHeaps(1, &heap);
             t.m_list->SetGraphicsRootDescriptorTable(0, heap->GetGPUDescriptorHandleForHeapStart()); // fine now
         }},
        {"a shader-visible handle from a CPU-only heap", D3D12_MESSAGE_ID_TABLE_IN_CPU_ONLY_HEAP,
         [](ValidationTest& t) {
             ID3D12DescriptorHeap* heap = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 8, 0);
             // A heap that is not shader-visible has no GPU handle to ask for, so one is built
             // from its CPU address. The large-heap test checks that this device uses the same
             // number for both kinds of handle.
             D3D12_GPU_DESCRIPTOR_HANDLE handle{heap->GetCPUDescriptorHandleForHeapStart().ptr};
             t.m_list->SetComputeRootDescriptorTable(0, handle);
         }},
        {"a CPU wait for a value no queued signal reaches", D3D12_MESSAGE_ID_FENCE_VALUE_NEVER_REACHED,
         [](ValidationTest& t) {
             FenceEvent event;
             // No signal for 5 is queued anywhere, so a thread waiting on the event would block
             // for good. The call must fail at once and leave the event unset.
             EXPECT_EQ(t.m_fence->SetEventOnCompletion(5, &event), E_FAIL);
             EXPECT_FALSE(event.Wait(0));
         }},
        {"a queue wait that can never be satisfied when flushed", D3D12_MESSAGE_ID_QUEUE_WAIT_NEVER_SATISFIED,
         [](ValidationTest& t) {
             ID3D12Fence* other = nullptr;
             ASSERT_EQ(t.m_device->CreateFence(0, 0, &other), S_OK);
             t.m_objects.push_back(other);
             // Queueing the wait is legal, since a signal could still arrive later, so it returns
             // S_OK. The error is due when a flush finds that nothing pending can bring the fence
             // to 7.
             ASSERT_EQ(t.m_direct->Wait(t.m_fence, 7), S_OK);
             ASSERT_EQ(t.m_direct->Signal(other, 1), S_OK); // held behind the wait
             EXPECT_EQ(other->GetCompletedValue(), 0u);
             FenceEvent event;
             EXPECT_EQ(other->SetEventOnCompletion(1, &event), E_FAIL); // a flush: reported, no hang
             D3D12Test::FlushQueues();
         }},
        {"a map of a default-heap buffer", D3D12_MESSAGE_ID_MAP_INVALID,
         [](ValidationTest& t) {
             ID3D12Resource* buffer = t.Buffer(D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_COMMON);
             // Starts out non-null so that the check below proves the failed Map cleared the
             // pointer.
             void* data = &t;
             EXPECT_EQ(buffer->Map(0, nullptr, &data), E_INVALIDARG);
             EXPECT_EQ(data, nullptr);
         }},
        {"a map read range past the end", D3D12_MESSAGE_ID_MAP_INVALID,
         [](ValidationTest& t) {
             ID3D12Resource* buffer = t.Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
             // A range's end is exclusive, so the storage size itself is the largest valid end and
             // one more is the smallest invalid one.
             const D3D12_RANGE range{0, buffer->GetStorageSize() + 1};
             void* data = nullptr;
             EXPECT_EQ(buffer->Map(0, &range, &data), E_INVALIDARG);
             EXPECT_EQ(data, nullptr);
             const D3D12_RANGE whole{0, buffer->GetStorageSize()};
             EXPECT_EQ(buffer->Map(0, &whole, &data), S_OK); // the last byte itself is fine
         }},
        {"a copy box outside the source texture", D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE,
         [](ValidationTest& t) {
             ID3D12Resource* source = t.Texture(8, 8, 0);
             ID3D12Resource* target = t.Texture(8, 8, 0);
             // Box fields run left, top, front, right, bottom, back: this one spans x from 4 to 12
             // in a texture 8 wide.
             const D3D12_BOX box{4, 4, 0, 12, 8, 1};
             t.m_list->CopyTextureRegion(&t.Subresource(target, 0), 0, 0, 0, &t.Subresource(source, 0), &box);
             // Lies inside the source, 4 texels wide, but placed at x = 6 it would reach 10 in a
             // target 8 wide. This covers the destination check under the same id.
             const D3D12_BOX fits{4, 4, 0, 8, 8, 1};
             t.m_list->CopyTextureRegion(&t.Subresource(target, 0), 6, 0, 0, &t.Subresource(source, 0), &fits);
             t.Run();
         }},
        {"footprints with a bad row pitch, offset or format", D3D12_MESSAGE_ID_COPY_FOOTPRINT_INVALID,
         [](ValidationTest& t) {
             // At 4096 bytes all three footprints fit: 8 rows at a pitch of 256, even from offset
             // 256, end by 2304. No out-of-range error can mix with the expected id.
             ID3D12Resource* upload = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, 4096);
             ID3D12Resource* texture = t.Texture(8, 8, 0);
             D3D12_TEXTURE_COPY_LOCATION footprint{};
             footprint.pResource = upload;
             footprint.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
             // A row needs 8 x 4 = 32 bytes, so 100 is large enough, but Direct3D 12 requires a
             // row pitch that is a multiple of 256.
             footprint.PlacedFootprint = {0, {DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 100}};
             t.m_list->CopyTextureRegion(&t.Subresource(texture, 0), 0, 0, 0, &footprint, nullptr);
             // The pitch is now valid, but a placed footprint must start at a multiple of 512.
             footprint.PlacedFootprint = {256, {DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 256}};
             t.m_list->CopyTextureRegion(&t.Subresource(texture, 0), 0, 0, 0, &footprint, nullptr);
             // Pitch and offset are both valid here. The format has 4 bytes per texel like the
             // texture's, so matching sizes alone must not be accepted.
             footprint.PlacedFootprint = {0, {DXGI_FORMAT_R16G16_FLOAT, 8, 8, 1, 256}};
             t.m_list->CopyTextureRegion(&t.Subresource(texture, 0), 0, 0, 0, &footprint, nullptr);
             t.Run();
         }},
        {"a footprint that ends past its buffer", D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE,
         [](ValidationTest& t) {
             ID3D12Resource* upload = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, 2048);
             ID3D12Resource* texture = t.Texture(8, 8, 0);
             D3D12_TEXTURE_COPY_LOCATION footprint{};
             footprint.pResource = upload;
             footprint.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
             // Offset and pitch are aligned, leaving the size as the one error: the last row
             // starts at 512 + 7 x 256 = 2304, already past the 2048 bytes of the buffer.
             footprint.PlacedFootprint = {512, {DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 256}};
             t.m_list->CopyTextureRegion(&t.Subresource(texture, 0), 0, 0, 0, &footprint, nullptr);
             t.Run();
         }},
        {"views of a resource made without the matching allow flag", D3D12_MESSAGE_ID_VIEW_INVALID,
         [](ValidationTest& t) {
             ID3D12Resource* texture = t.Texture(8, 8, 0);
             ID3D12DescriptorHeap* rtvs = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, 0);
             ID3D12DescriptorHeap* views = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, 0);
             // The texture was made with flags 0, so neither a render target view nor an unordered
             // access view is allowed. Both calls report the same id.
             t.m_device->CreateRenderTargetView(texture, nullptr, rtvs->GetCPUDescriptorHandleForHeapStart());
             t.m_device->CreateUnorderedAccessView(texture, nullptr, nullptr,
                                                   views->GetCPUDescriptorHandleForHeapStart());
         }},
        {"buffer and constant-buffer views past the end of their buffer", D3D12_MESSAGE_ID_VIEW_INVALID,
         [](ValidationTest& t) {
             ID3D12Resource* buffer = t.Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, 256);
             ID3D12DescriptorHeap* views = t.Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, 0);
             D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
             srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
             // With a stride of 4, the 256 bytes hold 64 elements, and 60 + 5 = 65 goes one over.
             srv.Buffer = {60, 5, 4, 0}; // elements 60..64 of 64
             t.m_device->CreateShaderResourceView(buffer, &srv, views->GetCPUDescriptorHandleForHeapStart());
             srv.Buffer = {60, 4, 4, 0}; // fits
             t.m_device->CreateShaderResourceView(buffer, &srv, views->GetCPUDescriptorHandleForHeapStart());
             // Starting 128 bytes in and covering 256, the view would end at byte 384 of a
             // 256-byte buffer.
             D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{buffer->GetGPUVirtualAddress() + 128, 256};
             t.m_device->CreateConstantBufferView(&cbv, views->GetCPUDescriptorHandleForHeapStart());
         }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        entry.provoke(*this);
        std::vector<D3D12_MESSAGE_ID> ids = TakeMessageIds();
        // A case may leave several messages, as the three footprints do, but they must all carry
        // the expected id. A case with none ends the whole test here.
        ASSERT_FALSE(ids.empty());
        for (D3D12_MESSAGE_ID id : ids)
            EXPECT_EQ(id, entry.id);
        // The base fixture hands over its errors separately from the info queue. They are taken
        // after each case so that every case has to produce its own.
        EXPECT_FALSE(TakeExpectedErrors().empty());
    }
}

TEST_F(ValidationTest, BarriersMoveTrackedStatesPerSubresource)
{
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    // Two slices of three mips (4x4, 2x2, 1x1) make six subresources, numbered mip + slice x 3, so
    // valid indices run from 0 to 5.
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,      4, 4, 2, 3,
                             DXGI_FORMAT_R8G8B8A8_UNORM,         {1, 0}, 0, 0};
    ID3D12Resource* texture = nullptr;
    ASSERT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &texture),
              S_OK);
    m_objects.push_back(texture);
    // One subresource (mip 1 of slice 1 = 4), then all of them from a state they no longer
    // share (refused), then the first back, then all.
    D3D12_RESOURCE_BARRIER one = Transition(texture, 0x400, 0x80, 4);
    m_list->ResourceBarrier(1, &one);
    Run();
    // 0x400 is COPY_DEST, the state the texture was created in. Subresource 4 has moved, its
    // neighbour 3 has not, and index 6, one past the last, yields UINT32_MAX instead of a state.
    EXPECT_EQ(D3D12Test::GetResourceState(texture, 4), 0x80u);
    EXPECT_EQ(D3D12Test::GetResourceState(texture, 3), 0x400u);
    EXPECT_EQ(D3D12Test::GetResourceState(texture, 6), UINT32_MAX);
    D3D12_RESOURCE_BARRIER all = Transition(texture, 0x400, 0x800);
    m_list->ResourceBarrier(1, &all);
    Run();
    EXPECT_EQ(TakeMessageIds(), std::vector<D3D12_MESSAGE_ID>{D3D12_MESSAGE_ID_BARRIER_BEFORE_STATE_MISMATCH});
    EXPECT_EQ(TakeExpectedErrors().size(), 1u);
    // Subresource 0 did match the before-state, yet it has not moved either: one mismatch refuses
    // the barrier for the whole resource.
    EXPECT_EQ(D3D12Test::GetResourceState(texture, 0), 0x400u);
    // Order matters within the array. The first entry returns subresource 4 to 0x400, and only
    // then do all six share the before-state that the second entry names.
    D3D12_RESOURCE_BARRIER back[] = {Transition(texture, 0x80, 0x400, 4), Transition(texture, 0x400, 0x800)};
    D3D12_RESOURCE_BARRIER uav{};
    uav.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    m_list->ResourceBarrier(2, back);
    m_list->ResourceBarrier(1, &uav); // every unordered-access use: no resource needed
    Run();
    for (UINT i = 0; i < 6; ++i)
        EXPECT_EQ(D3D12Test::GetResourceState(texture, i), 0x800u) << i;
}

TEST_F(ValidationTest, HeldWorkRunsInOrderWhenAnotherQueueSignals)
{
    ID3D12Resource* source = Buffer(D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ);
    ID3D12Resource* target = Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST);
    Fill(source, 5);
    ID3D12Fence* done = nullptr;
    ASSERT_EQ(m_device->CreateFence(0, 0, &done), S_OK);
    m_objects.push_back(done);
    // The fence is at 0, so the copy and the signal submitted after this wait are held until it
    // reaches 2.
    ASSERT_EQ(m_direct->Wait(m_fence, 2), S_OK);
    m_list->CopyBufferRegion(target, 0, source, 0, 16);
    ASSERT_EQ(m_list->Close(), S_OK);
    Execute(m_direct, m_list);
    // Queued behind the copy, so done reaching 1 also shows that the copy has been executed.
    ASSERT_EQ(m_direct->Signal(done, 1), S_OK);
    EXPECT_EQ(FirstByte(target), 0);
    EXPECT_EQ(done->GetCompletedValue(), 0u);
    ASSERT_EQ(m_copy->Signal(m_fence, 1), S_OK); // not enough yet
    EXPECT_EQ(FirstByte(target), 0);
    ASSERT_EQ(m_copy->Signal(m_fence, 2), S_OK);
    // Read straight after the signal with no CPU wait in between: the held list has to run before
    // the copy queue's Signal returns.
    EXPECT_EQ(FirstByte(target), 5);
    EXPECT_EQ(done->GetCompletedValue(), 1u);
    FenceEvent event;
    EXPECT_EQ(done->SetEventOnCompletion(1, &event), S_OK);
    event.Wait();
    // Succeeds only if the released list has finished and its allocator is no longer in flight.
    ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
}

TEST_F(ValidationTest, LargeHeapsReserveAddressSpaceAndHandlesStepByTheIncrement)
{
    // A million descriptors x 3: only the pages touched are backed.
    ID3D12DescriptorHeap* heaps[3];
    for (ID3D12DescriptorHeap*& heap : heaps)
        heap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1000000, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
    UINT increment = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    D3D12_CPU_DESCRIPTOR_HANDLE last = heaps[2]->GetCPUDescriptorHandleForHeapStart();
    // The increment is widened before the multiplication so that the byte offset is computed in 64
    // bits. Index 999999 is the last valid slot.
    last.ptr += uint64_t(increment) * 999999;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    // With no resource to take them from, the view's format and dimension must come from the
    // description. Writing the last slot also shows that the far end of the reserved range is
    // usable.
    m_device->CreateShaderResourceView(nullptr, &view, last);
    EXPECT_EQ(heaps[2]->GetGPUDescriptorHandleForHeapStart().ptr, heaps[2]->GetCPUDescriptorHandleForHeapStart().ptr);
    last.ptr += increment; // one past the end
    m_device->CreateShaderResourceView(nullptr, &view, last);
    // Exactly one message means the write to the last slot was accepted and just the one beyond it
    // was reported.
    EXPECT_EQ(TakeMessageIds(), std::vector<D3D12_MESSAGE_ID>{D3D12_MESSAGE_ID_DESCRIPTOR_OUTSIDE_HEAP});
    EXPECT_EQ(TakeExpectedErrors().size(), 1u);
    D3D12_DESCRIPTOR_HEAP_DESC visibleTargets{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4,
                                              D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    ID3D12DescriptorHeap* refused = nullptr;
    // Direct3D 12 allows the shader-visible flag on view and sampler heaps but not on render
    // target heaps, so creation itself must fail.
    EXPECT_EQ(m_device->CreateDescriptorHeap(&visibleTargets, &refused), E_INVALIDARG);
}
} // namespace
