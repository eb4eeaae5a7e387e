/*
 * Builds the drawing objects in SetUp, lets a derived test record into a list that is already
 * open, and drops the references it holds in TearDown. A test writes its data into the buffer,
 * clears and binds the target, records its draw, then calls Execute and compares pixels. Execute
 * flushes the queue before it reopens the list, so reads and rewrites of the buffer follow the
 * draw. A derived SetUp calls this one first, then fills the root signature and shader-visible
 * heap, which are only released here.
 */
#pragma once
// Test fixture of the reference behaviours' tests: a device with one direct queue and list, an
// RGBA8 render target of the test's size, an upload buffer for records and vertices, textures
// and pixels read back. The tests bring their own root signature, heaps and pipelines.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class ReferenceDrawTest : public ExpectNoDeviceErrors
{
protected:
    ReferenceDrawTest(UINT width, UINT height, UINT bufferBytes)
        : m_width(width), m_height(height), m_bufferBytes(bufferBytes)
    {
    }
    // The first failed ASSERT leaves this function, so the members after it stay null; TearDown
    // checks for that before it releases them.
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queue{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        ASSERT_EQ(m_device->CreateCommandQueue(&queue, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        // A new list is already open for recording, so the first commands need no Reset.
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&rtv, &m_rtvHeap), S_OK);
        D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC buffer{
            D3D12_RESOURCE_DIMENSION_BUFFER, 0, m_bufferBytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
            D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        // An upload-heap resource has to start in GENERIC_READ and stay there, which lets one
        // buffer serve as constants, vertices and indices without barriers.
        ASSERT_EQ(m_device->CreateCommittedResource(&upload, 0, &buffer, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                    &m_buffer),
                  S_OK);
        // Created in the render target state, so clears and draws need no transition first.
        m_target = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, m_width, m_height, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                           D3D12_RESOURCE_STATE_RENDER_TARGET);
        m_device->CreateRenderTargetView(m_target, nullptr, TargetView());
    }
    void TearDown() override
    {
        // Comes before the releases because command lists hold no references to the resources they
        // use.
        D3D12Test::FlushQueues();
        for (ID3D12Resource* texture : m_textures)
            texture->Release();
        for (ID3D12PipelineState* pipeline : m_pipelines)
            pipeline->Release();
        IUnknown* own[] = {m_target, m_buffer, m_srvHeap, m_rtvHeap, m_root, m_list, m_allocator, m_queue, m_device};
        for (IUnknown* object : own)
            if (object)
                object->Release();
        ExpectNoDeviceErrors::TearDown();
    }

    // The caller owns the returned reference. A failed creation is recorded with EXPECT, as ASSERT
    // needs a void function, and gives null.
    ID3D12Resource* Texture(DXGI_FORMAT format, UINT width, UINT height, D3D12_RESOURCE_FLAGS flags, uint32_t state)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,    width, height, 1, 1, format, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,       flags};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATES(state), nullptr, &resource),
                  S_OK);
        return resource;
    }
    // A texture of the texel bytes, row by row, viewed at the shader-visible heap's entry.
    void SetTexture(D3D12_CPU_DESCRIPTOR_HANDLE entry, DXGI_FORMAT format, UINT width, UINT height, const void* texels,
                    size_t bytes)
    {
        ID3D12Resource* texture =
            Texture(format, width, height, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(texture, 0, texels, bytes));
        m_device->CreateShaderResourceView(texture, nullptr, entry);
        // Kept until TearDown, even when a later call points the same entry at another texture.
        m_textures.push_back(texture);
    }
    // Entry `index` of the shader-visible heap.
    D3D12_CPU_DESCRIPTOR_HANDLE Entry(UINT index) const
    {
        D3D12_CPU_DESCRIPTOR_HANDLE at = m_srvHeap->GetCPUDescriptorHandleForHeapStart();
        // The step between descriptors is the device's choice: with a step of 32, index 2 lies 64
        // past the start.
        at.ptr += uint64_t(index) * m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        return at;
    }
    // The heap's only descriptor. A test may write a view of another resource here to redirect
    // clears and draws, but Pixel still reads m_target.
    D3D12_CPU_DESCRIPTOR_HANDLE TargetView() const { return m_rtvHeap->GetCPUDescriptorHandleForHeapStart(); }
    void Write(UINT offset, const void* bytes, size_t size)
    {
        uint8_t* mapped = nullptr;
        ASSERT_EQ(m_buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
        // No bounds check here: offset + size must not exceed m_bufferBytes.
        std::memcpy(mapped + offset, bytes, size);
        m_buffer->Unmap(0, nullptr);
    }
    // The target cleared to opaque grey (32, 32, 32), the viewport and scissor over it.
    void ClearAndCover()
    {
        // 32 / 255 converts to exactly 32 in an 8-bit channel, so a cleared pixel reads back as
        // 0xFF202020.
        const float clear[4] = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f};
        m_list->ClearRenderTargetView(TargetView(), clear, 0, nullptr);
        Cover();
    }
    // The target bound, the viewport and scissor over it.
    void Cover()
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE target = TargetView();
        m_list->OMSetRenderTargets(1, &target, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(m_width), float(m_height), 0, 1};
        m_list->RSSetViewports(1, &viewport);
        // Direct3D 12 always applies the scissor, and a reset list starts with empty rectangles,
        // so without this nothing is drawn.
        const D3D12_RECT scissor{0, 0, int32_t(m_width), int32_t(m_height)};
        m_list->RSSetScissorRects(1, &scissor);
    }
    // Closes, runs and resets the list.
    void Execute()
    {
        ASSERT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        D3D12Test::FlushQueues();
        // Reset drops the recorded state, so each draw has to set its heaps, root signature,
        // pipeline and target again.
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }
    uint32_t Pixel(UINT x, UINT y) const
    {
        uint32_t value = 0;
        // Offsets count tightly packed rows of four-byte pixels: at width 16, pixel (3, 2) is at
        // (2 * 16 + 3) * 4 = 140. Red is the lowest byte of the value.
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, (uint64_t(y) * m_width + x) * 4, &value, 4));
        return value;
    }
    // Every pixel against the expected colour of its position; the first few misses are named.
    void ExpectPixels(const std::string& name, const std::function<uint32_t(UINT, UINT)>& expected) const
    {
        // Counts mismatches only, since && skips the increment for a matching pixel; from the
        // fifth on they add no message.
        int misses = 0;
        for (UINT y = 0; y < m_height; ++y)
            for (UINT x = 0; x < m_width; ++x)
                if (Pixel(x, y) != expected(x, y) && ++misses <= 4)
                    ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is " << std::hex << Pixel(x, y)
                                  << ", expected " << expected(x, y);
    }
    // Takes over the caller's reference until TearDown and hands the pointer back, so a creation
    // can be wrapped in a return. Null passes through unstored.
    ID3D12PipelineState* Keep(ID3D12PipelineState* pipeline)
    {
        if (pipeline)
            m_pipelines.push_back(pipeline);
        return pipeline;
    }

    UINT m_width, m_height, m_bufferBytes;
    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ID3D12GraphicsCommandList* m_list = nullptr;
    // Set by the derived test, which must not release it itself.
    ID3D12RootSignature* m_root = nullptr;
    ID3D12DescriptorHeap* m_rtvHeap = nullptr;
    ID3D12DescriptorHeap* m_srvHeap = nullptr; // the test's shader-visible heap
    ID3D12Resource* m_buffer = nullptr;
    ID3D12Resource* m_target = nullptr;
    std::vector<ID3D12Resource*> m_textures;
    std::vector<ID3D12PipelineState*> m_pipelines;
};
