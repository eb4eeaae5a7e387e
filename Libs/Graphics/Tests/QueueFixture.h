/*
 * Builds a one-node renderer by hand on the software device, so that queues and command lists can
 * be tested without starting the whole renderer. SetUp goes from factory and adapter to device,
 * residency manager, queues, descriptor heaps and root signatures, and TearDown takes them apart
 * once the queues are flushed. In between, a test gets lists and buffers from helpers that keep
 * ownership in the fixture, records into segments, and passes the lists to Resolve to settle their
 * resource states.
 */
#pragma once
// A renderer node over the software device for the queue and command-list tests: device 0
// with its residency manager, the direct, copy and compute queues, the node's descriptor
// heaps and a root signature; tracked buffers with their records.
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/D3D12/UploadLists.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

class RendererNodeTest : public ExpectNoDeviceErrors
{
public:
    // Pairs the renderer's state record with the resource it describes. The fixture holds the
    // reference in resource and releases it in TearDown.
    struct TrackedBuffer
    {
        Graphics::TrackedResource record;
        ID3D12Resource* resource = nullptr;
    };

protected:
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(CreateDXGIFactory2(0, &m_factory), S_OK);
        IDXGIAdapter1* adapter = nullptr;
        ASSERT_EQ(m_factory->EnumAdapters1(0, &adapter), S_OK);
        void* adapter3 = nullptr;
        ASSERT_EQ(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3), S_OK);
        // QueryInterface added a reference for the IDXGIAdapter3 pointer, so the first one can go.
        adapter->Release();
        m_adapter = static_cast<IDXGIAdapter3*>(adapter3);
        ASSERT_EQ(D3D12CreateDevice(m_adapter, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        ASSERT_EQ(Graphics::ResidencyManager::Get(0).Initialize(m_device, 0, m_adapter, 90), S_OK);
        Graphics::RenderContext& context = Graphics::GetRenderContext();
        // The context is global, so it is reset before the new device goes in and nothing from an
        // earlier test remains.
        context = Graphics::RenderContext();
        context.device = m_device;
        ASSERT_TRUE(
            Graphics::GPUQueue::Get(0, Graphics::kGfxQueue).Create(m_device, 0, D3D12_COMMAND_LIST_TYPE_DIRECT));
        ASSERT_TRUE(Graphics::GPUQueue::Get(0, Graphics::kCopyQueue).Create(m_device, 0, D3D12_COMMAND_LIST_TYPE_COPY));
        ASSERT_TRUE(
            Graphics::GPUQueue::Get(0, Graphics::kComputeQueue0).Create(m_device, 0, D3D12_COMMAND_LIST_TYPE_COMPUTE));
        // FrameCapacity is virtual, so a derived fixture can choose another size for the frame
        // heap before it is made.
        ASSERT_TRUE(Graphics::CreateNodeDescriptorHeaps(m_device, 0, FrameCapacity()));
        const D3D12_ROOT_SIGNATURE_DESC empty{};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&empty, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_rootSignature),
                  S_OK);
        ASSERT_EQ(
            m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_otherRootSignature),
            S_OK);
        // Both root signatures are made from this one blob, so it can go only after the second.
        blob->Release();
    }
    void TearDown() override
    {
        // Work still queued may use the lists, allocators and buffers released below, so it has to
        // finish first.
        D3D12Test::FlushQueues();
        Graphics::ReleaseUploadLists();
        Graphics::CmdListPool::Shutdown();
        // The lists go before the allocators they record into.
        m_lists.clear();
        for (ID3D12CommandAllocator* allocator : m_allocators)
            allocator->Release();
        m_allocators.clear();
        for (auto& buffer : m_buffers)
            buffer->resource->Release();
        m_buffers.clear();
        // Walks all the slots, so a queue that a test created itself is destroyed as well.
        for (uint32_t slot = 0; slot < Graphics::kQueueSlots; ++slot)
            Graphics::GPUQueue::Get(0, slot).Destroy();
        Graphics::ReleaseNodeDescriptorHeaps(0);
        Graphics::ResidencyManager::Get(0).Shutdown();
        // Blanked before the device is released, so the global context is not left pointing at a
        // device that is gone.
        Graphics::GetRenderContext() = Graphics::RenderContext();
        Release(m_otherRootSignature);
        Release(m_rootSignature);
        Release(m_device);
        Release(m_adapter);
        Release(m_factory);
        ExpectNoDeviceErrors::TearDown();
    }
    virtual uint32_t FrameCapacity() const { return Graphics::FrameDescriptorHeap::kCapacity; }

    // Accepts null and leaves null behind, so TearDown also gets through these members when SetUp
    // stopped at a failed assertion.
    template <class T> static void Release(T*& object)
    {
        if (object)
            object->Release();
        object = nullptr;
    }

    // The fixture keeps the only reference it got from the device, so callers must not release the
    // allocator.
    ID3D12CommandAllocator* Allocator(uint32_t type = D3D12_COMMAND_LIST_TYPE_DIRECT)
    {
        ID3D12CommandAllocator* allocator = nullptr;
        EXPECT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE(type), &allocator), S_OK);
        m_allocators.push_back(allocator);
        return allocator;
    }
    // A started tracked list of the type on list slot `slot`, with its own allocator.
    Graphics::CmdList& List(uint32_t slot, uint32_t type = D3D12_COMMAND_LIST_TYPE_DIRECT)
    {
        // Each list has its own heap allocation, so the returned reference stays good when the
        // vector grows.
        m_lists.push_back(std::make_unique<Graphics::CmdList>());
        Graphics::CmdList& list = *m_lists.back();
        // Stored before Startup because both Startup and the later Open take the allocator from
        // here.
        list.allocators[0] = Allocator(type);
        EXPECT_TRUE(list.Startup(m_device, 0, type, list.allocators[0]));
        EXPECT_TRUE(list.Begin(type, m_rootSignature, slot));
        return list;
    }
    // Opens a segment on the list's own allocator (kept in allocators[0]; the fixture owns it).
    static bool Open(Graphics::CmdList& list) { return list.OpenSegment(list.allocators[0]); }
    // A tracked buffer on node 0 whose node state is the state it was made in.
    TrackedBuffer& Buffer(D3D12_HEAP_TYPE heapType, uint32_t state, uint64_t bytes = 256)
    {
        m_buffers.push_back(std::make_unique<TrackedBuffer>());
        TrackedBuffer& buffer = *m_buffers.back();
        Graphics::TrackedResource::Init(buffer.record);
        D3D12_HEAP_PROPERTIES heap{heapType, 0, 0, 1, 1};
        // The fixed form D3D12 asks of a buffer: the size goes in the width, height, depth and mip
        // count are 1, the format is unknown and the layout is row-major.
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        // The starting state must suit the heap: an upload heap needs GENERIC_READ and a readback
        // heap COPY_DEST.
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATES(state), nullptr, &buffer.resource),
            S_OK);
        buffer.record.resource[0] = buffer.resource;
        // The record must start in the resource's real state, or the first barrier worked out from
        // it would name a wrong state before.
        buffer.record.nodeState[0] = state;
        return buffer;
    }

protected:
    // Maps the whole resource and leaves it mapped, which D3D12 allows. It works for upload and
    // readback heaps; a default heap cannot be mapped.
    static uint8_t* Bytes(ID3D12Resource* resource)
    {
        void* data = nullptr;
        EXPECT_EQ(resource->Map(0, nullptr, &data), S_OK);
        return static_cast<uint8_t*>(data);
    }
    // Closes, snapshots and resolves the lists in the order given.
    static void Resolve(std::initializer_list<Graphics::CmdList*> lists)
    {
        // Each list is snapshotted and resolved before the next is touched, so the caller's order
        // is the order in which states are settled.
        for (Graphics::CmdList* list : lists)
        {
            // A test may already have closed its last segment, so only an open list is closed
            // here.
            if (list->openList)
                list->CloseSegment();
            list->SnapshotStates();
            list->ResolveStates();
        }
    }

    // Plain COM pointers owned by the fixture. They start as null so that TearDown can tell which
    // ones SetUp reached.
    IDXGIFactory4* m_factory = nullptr;
    IDXGIAdapter3* m_adapter = nullptr;
    ID3D12Device* m_device = nullptr;
    ID3D12RootSignature* m_rootSignature = nullptr;
    ID3D12RootSignature* m_otherRootSignature = nullptr;
    std::vector<ID3D12CommandAllocator*> m_allocators;
    std::vector<std::unique_ptr<Graphics::CmdList>> m_lists;
    std::vector<std::unique_ptr<TrackedBuffer>> m_buffers;
};
