/*
 * Creates textures, depth targets, views and buffer-backed textures on the simulated D3D12 device
 * and compares the resulting records, slots, native resources and descriptors with the request.
 * Creation fills a record looked up by handle and a slot pointing at the resource record, while
 * initial pixels or data wait in an upload list. Tests that look at contents therefore call
 * FlushUploadLists before they read bytes back. Release is deferred as well, so lifetime tests
 * step through frame ends and count live objects. One fixture runs on a single node with upload
 * lists, the other on two nodes without them.
 */
#include "GraphicsTestSupport.h"
#include "QueueFixture.h"

#include "Graphics/FrameLists.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/ResourceList.h"
#include "Graphics/VertexFormatStrides.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace Graphics;

// Adds upload lists to the base fixture's device and root signature, so tests can create textures
// with contents and then flush them to the queue.
class TextureTest : public RendererNodeTest
{
protected:
    void SetUp() override
    {
        // The base must run first, because CreateUploadLists takes the m_device and
        // m_rootSignature it leaves behind.
        RendererNodeTest::SetUp();
        ASSERT_TRUE(CreateUploadLists(m_device, 1, m_rootSignature));
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the renderer's resources go before the base fixture takes its
        // own part down.
        ShutdownResources();
        RendererNodeTest::TearDown();
    }
    // Looks at node 0 only. A slot without a record gives null, so a test can assert on the result
    // instead of dereferencing an empty slot.
    static ID3D12Resource* NodeResource(uint32_t handle)
    {
        const TextureSlot& slot = GetTextureSlot(handle);
        return slot.record ? slot.record->resource[0] : nullptr;
    }
    // An image with pixel bytes that differ in every mip and slice.
    struct Image
    {
        // Owns the pixels that desc is initialised on. Resizing this vector, or letting the Image
        // die while desc or a copy of desc is in use, would leave those pointers dangling.
        std::vector<uint8_t> bytes;
        Texture::ImageDesc desc{};
    };
    static void MakeImage(Image& image, uint32_t width, uint32_t height, uint32_t mips, uint8_t seed)
    {
        // Init runs twice. This first pass has no pixels and serves only to learn the total size
        // of the mip chain; the second, after the resize, binds the description to the final
        // address of the bytes.
        image.desc.Init(nullptr, 0, 28, width, height, 1, mips);
        image.bytes.resize(image.desc.GetTotalSize());
        // Bytes step by 13 modulo 256, so seed 1 gives 1, 14, 27 and so on. Two images with
        // different seeds differ at each offset, which exposes swapped slices.
        for (size_t i = 0; i < image.bytes.size(); ++i)
            image.bytes[i] = uint8_t(seed + i * 13);
        image.desc.Init(image.bytes.data(), 0, 28, width, height, 1, mips);
    }
    // Copies every subresource of the texture into a READBACK buffer through a plain list on
    // the direct queue; the bytes of each subresource's rows, one after another.
    std::vector<std::vector<uint8_t>> ReadBack(ID3D12Resource* texture, uint32_t count)
    {
        // The device works out where each subresource lands in a linear buffer: its offset, its
        // padded row pitch, its row count and the unpadded bytes per row. The total then sizes the
        // readback buffer.
        D3D12_RESOURCE_DESC desc = texture->GetDesc();
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
        std::vector<UINT> rows(count);
        std::vector<UINT64> rowSizes(count);
        UINT64 total = 0;
        m_device->GetCopyableFootprints(&desc, 0, count, 0, layouts.data(), rows.data(), rowSizes.data(), &total);
        // D3D12 requires buffers on a READBACK heap to stay in the COPY_DEST state, so this one is
        // created there and needs no barrier.
        TrackedBuffer& readback = Buffer(D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST, total);
        ID3D12GraphicsCommandList* list = nullptr;
        ID3D12CommandAllocator* allocator = Allocator();
        EXPECT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list), S_OK);
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        // The state before is read from subresource 0 and applied to all of them, so the whole
        // texture must be in one state on entry. Nothing moves it back: the texture is left in
        // COPY_SOURCE when the function returns.
        barrier.Transition = {texture, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES,
                              D3D12_RESOURCE_STATES(D3D12Test::GetResourceState(texture, 0)),
                              D3D12_RESOURCE_STATE_COPY_SOURCE};
        list->ResourceBarrier(1, &barrier);
        for (uint32_t i = 0; i < count; ++i)
        {
            D3D12_TEXTURE_COPY_LOCATION to{}, from{};
            to.pResource = readback.resource;
            to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
            to.PlacedFootprint = layouts[i];
            from.pResource = texture;
            from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
            from.SubresourceIndex = i;
            list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        }
        EXPECT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list};
        GPUQueue::Get(0, kGfxQueue).queue->ExecuteCommandLists(1, lists);
        // The flush has to come before the list is released and the buffer is read, since both
        // need the copy to have finished on the queue.
        GPUQueue::Get(0, kGfxQueue).Flush();
        list->Release();
        std::vector<std::vector<uint8_t>> out(count);
        const uint8_t* bytes = Bytes(readback.resource);
        for (uint32_t i = 0; i < count; ++i)
        {
            for (UINT row = 0; row < rows[i]; ++row)
            {
                // Rows are spaced by the padded pitch, but only rowSizes bytes of each are kept.
                // An 8-texel row of 4-byte texels is 32 bytes long and sits at a 256-byte pitch,
                // so 224 bytes are skipped. The output is tightly packed and can be compared
                // directly with source pixels.
                const uint8_t* at = bytes + layouts[i].Offset + uint64_t(row) * layouts[i].Footprint.RowPitch;
                out[i].insert(out[i].end(), at, at + rowSizes[i]);
            }
        }
        return out;
    }
};

// Runs a table of requests through CreateRenderTexture and checks four places for each one: the
// record, the native resource description, the slot's resource flags and the node's descriptor
// heaps.
TEST_F(TextureTest, RenderTextureRecordsFollowTheirRequest)
{
    const struct Case
    {
        const char* name;
        // A mip count of 0 asks for the full chain: 1024 is 2 to the 10th, which gives 11 levels
        // down to one texel.
        uint32_t width, height, mips, format;
        uint16_t flags;
        bool cube;
        uint32_t arraySize;
        // Layers count faces, so a cube array of two has 2 * 6 = 12. An array size of 0 still
        // yields one layer.
        uint32_t expectedMips, layers, kind;
        // Sums all mips, for example 16384 + 4096 = 20480 for the 64 x 64 texture with two. For
        // cubes the chain is counted once per cube and not per face, so the twelve-layer case
        // expects 2048 bytes.
        uint64_t byteSize;
        // The format of the native resource. It differs from the requested one only in the sRGB
        // row, where 29 becomes 27.
        uint32_t resourceFormat;
        // Resource permission and view are separate expectations. In these rows more than one mip
        // is enough for the resource to allow unordered access, while a UAV description appears
        // only when kTextureFlagUav is passed.
        bool allowsUav;
        D3D12_UAV_DIMENSION uavView;
    } cases[] = {
        {"full chain of 1024 x 512", 1024, 512, 0, 28, 0, false, 0, 11, 1, kTexture2D,
         Texture::GetSurfaceSize(28, 1024, 512, 1, 11), 28, true, D3D12_UAV_DIMENSION_UNKNOWN},
        {"one mip, no flags", 64, 64, 1, 28, 0, false, 1, 1, 1, kTexture2D, 64 * 64 * 4, 28, false,
         D3D12_UAV_DIMENSION_UNKNOWN},
        {"two mips with the unordered-access flag", 64, 64, 2, 28, kTextureFlagUav, false, 1, 2, 1, kTexture2D,
         64 * 64 * 4 + 32 * 32 * 4, 28, true, D3D12_UAV_DIMENSION_TEXTURE2D},
        {"cube array of two: twelve layers, chain counted twice", 16, 16, 1, 28, 0, true, 2, 1, 12, kTextureCubeArray,
         2 * 16 * 16 * 4, 28, false, D3D12_UAV_DIMENSION_UNKNOWN},
        {"array of three", 8, 8, 1, 41, 0, false, 3, 1, 3, kTexture2DArray, 3 * 8 * 8 * 4, 41, false,
         D3D12_UAV_DIMENSION_UNKNOWN},
        {"sRGB with mips: a typeless resource", 8, 8, 2, 29, 0, false, 1, 2, 1, kTexture2D, 8 * 8 * 4 + 4 * 4 * 4, 27,
         true, D3D12_UAV_DIMENSION_UNKNOWN},
    };
    // Incremented before use, so the six cases take handles 21 to 26. Nothing is replaced along
    // the way, which is what makes the live count of 6 at the end exact.
    uint32_t handle = 20;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ++handle;
        ASSERT_TRUE(CreateRenderTexture(handle, test.width, test.height, test.mips, test.format, "rt", 1, test.flags,
                                        test.cube, test.arraySize, 0));
        const DeviceTextureRecord& record = GetTextureRecord(handle);
        EXPECT_EQ(record.writable, 1);
        EXPECT_EQ(record.sampleCount, 1);
        EXPECT_EQ(record.mipCount, test.expectedMips);
        EXPECT_EQ(record.arrayLayers, test.layers);
        EXPECT_EQ(record.kind, test.kind);
        EXPECT_EQ(record.byteSize, test.byteSize);
        EXPECT_EQ(record.format, test.format);
        EXPECT_EQ(record.bytesPerElement, 4u);
        // This field keeps the requested format even in the sRGB case, where the native resource
        // is typeless; the native format is checked separately below.
        EXPECT_EQ(record.texture.resourceFormat, test.format);
        EXPECT_EQ(record.texture.slot, &GetTextureSlot(handle));
        EXPECT_EQ(record.texture.uav.ViewDimension, test.uavView);
        EXPECT_NE(record.texture.srv.ViewDimension, D3D12_SRV_DIMENSION_UNKNOWN);
        EXPECT_NE(record.texture.rtv.ViewDimension, D3D12_RTV_DIMENSION_UNKNOWN);
        ID3D12Resource* resource = NodeResource(handle);
        ASSERT_NE(resource, nullptr);
        D3D12_RESOURCE_DESC desc = resource->GetDesc();
        EXPECT_EQ(desc.MipLevels, test.expectedMips);
        EXPECT_EQ(desc.DepthOrArraySize, test.layers);
        EXPECT_EQ(uint32_t(desc.Format), test.resourceFormat);
        EXPECT_TRUE(desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        EXPECT_EQ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0, test.allowsUav);
        EXPECT_TRUE(AsTextureResource(GetTextureSlot(handle).record)->flags & TextureResourceRecord::kRenderTarget);
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(0);
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.shaderResourceViews.At(handle), resource));
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.renderTargetViews.At(handle), resource));
        // Checks both directions: with no UAV description, the heap entry at this handle must not
        // be a view of the resource.
        EXPECT_EQ(D3D12Test::IsViewOf(heaps.unorderedAccessViews.At(handle), resource),
                  test.uavView != D3D12_UAV_DIMENSION_UNKNOWN);
    }
    EXPECT_EQ(GetLiveTextureRecordCount(), 6u);
}

TEST_F(TextureTest, SampleCountAndQualityComeFromTheDevice)
{
    // Has to stay in scope for the whole test, because the requests below depend on the adapter
    // setup it holds.
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    // -1: the highest count with a quality level, and its highest quality.
    D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 4);
    ASSERT_TRUE(CreateRenderTexture(1, 32, 32, 1, 28, "msaa", -1, 0, false, 1, -1));
    EXPECT_EQ(GetTextureRecord(1).sampleCount, 8);
    // Four quality levels are numbered 0 to 3, so the highest is 3.
    EXPECT_EQ(GetTextureRecord(1).sampleQuality, 3);
    EXPECT_EQ(NodeResource(1)->GetDesc().SampleDesc.Quality, 3u);
    // With no quality levels left at 8 samples, the search has to settle on 4 samples at quality
    // 0.
    D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 8, 0);
    ASSERT_TRUE(CreateRenderTexture(2, 32, 32, 1, 28, "msaa", -1, 0, false, 1, -1));
    EXPECT_EQ(GetTextureRecord(2).sampleCount, 4);
    EXPECT_EQ(GetTextureRecord(2).sampleQuality, 0);
    // One sample: quality forced to 0.
    ASSERT_TRUE(CreateRenderTexture(3, 32, 32, 1, 28, "single", 0, 0, false, 1, 5));
    // The request asked for 0 samples at quality 5; the count is raised to 1 and the quality
    // dropped.
    EXPECT_EQ(GetTextureRecord(3).sampleCount, 1);
    EXPECT_EQ(GetTextureRecord(3).sampleQuality, 0);
}

TEST_F(TextureTest, ImageBytesRoundTripPerSubresource)
{
    Image images[2];
    MakeImage(images[0], 8, 8, 3, 1);
    MakeImage(images[1], 8, 8, 3, 101);
    // The descriptions sit side by side because the call below is given the first one and a count
    // of 2. The pixels still belong to images, which outlives the call and the later comparison.
    Texture::ImageDesc descs[2] = {images[0].desc, images[1].desc};
    ASSERT_TRUE(InitTextureFromImage(5, descs[0], 2, "image"));
    const DeviceTextureRecord& record = GetTextureRecord(5);
    EXPECT_EQ(record.writable, 0);
    EXPECT_EQ(record.kind, kTexture2DArray);
    EXPECT_EQ(record.arrayLayers, 2);
    EXPECT_EQ(record.mipCount, 3);
    // Per slice, the mips of 8, 4 and 2 texels a side take 8*8*4, 4*4*4 and 2*2*4 bytes, 336
    // together and 672 for both slices.
    EXPECT_EQ(record.byteSize, 2 * (256u + 64u + 16u));
    // One staging buffer serves all six subresources. It is already queued for release here,
    // before the upload lists have been flushed.
    EXPECT_EQ(ResourceManager::GetDeferredStagingCount(), 1u);

    FlushUploadLists();
    std::vector<std::vector<uint8_t>> stored = ReadBack(NodeResource(5), 6);
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Subresources run through all mips of a slice before the next slice starts. Index 4 is
        // therefore mip 1 of slice 1, which is 4 x 4 texels or 64 bytes.
        uint32_t mip = i % 3, slice = i / 3;
        uint32_t size = (8u >> mip) * (8u >> mip) * 4;
        const uint8_t* expected = descs[slice].GetData(0, mip);
        ASSERT_EQ(stored[i].size(), size) << i;
        EXPECT_EQ(std::memcmp(stored[i].data(), expected, size), 0) << "subresource " << i;
    }
}

TEST_F(TextureTest, DynamicTexturesCycleThreeSlicesAndUploadTheLockedOne)
{
    RenderContext& context = GetRenderContext();
    context.frameCounter = 30;
    ASSERT_TRUE(CreateDynamicTexture(7, DynamicTextureDesc{4, 4, 1, kTexture2D, 28}));
    const DeviceTextureRecord& record = GetTextureRecord(7);
    EXPECT_EQ(record.texture.source, kSourceDynamic);
    EXPECT_EQ(record.texture.stagingSliceSize, 1024u); // 4 rows of a 256-byte pitch, to 512
    // The packed size of 4 * 4 texels at 4 bytes, without the row padding that the staging slice
    // carries.
    EXPECT_EQ(record.byteSize, 64u);
    TextureSlot& slot = GetTextureSlot(7);
    // Frame 30 selects slice 0 (30 % 3), so this pointer is the start of the staging memory and
    // the later slices can be measured from it.
    uint8_t* base = LockDynamicTexture(slot);
    ASSERT_NE(base, nullptr);
    const uint32_t expected[] = {0, 1, 2, 0};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The slice follows the frame number modulo 3: frames 30, 31 and 32 lock slices 0, 1 and
        // 2, and frame 33 comes back to 0.
        context.frameCounter = 30 + i;
        EXPECT_EQ(LockDynamicTexture(slot), base + expected[i] * 1024) << "frame " << 30 + i;
    }
    // Frame 33 (slice 0): four rows of 16 bytes at a 256-byte pitch.
    for (uint32_t row = 0; row < 4; ++row)
        std::memset(base + row * 256, int(0x40 + row), 16);
    // Uploads the slice locked last, which after the loop is slice 0, the one just written.
    // Writing through base and then locking in another frame would upload different memory.
    RecordDynamicTextureUpload(slot);
    FlushUploadLists();
    uint8_t texels[64] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(NodeResource(7), 0, texels, sizeof(texels)));
    // The texels come back without row padding, so i / 16 is the row, and byte 35 must hold 0x42
    // from row 2.
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(texels[i], 0x40 + i / 16) << i;

    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(CreateRenderTexture(8, 4, 4, 1, 28, "rt", 1, 0, false, 1, 0));
    EXPECT_EQ(LockDynamicTexture(GetTextureSlot(8)), nullptr);
    EXPECT_EQ(LockDynamicTexture(GetTextureSlot(9)), nullptr); // nothing there at all
    EXPECT_EQ(log.CountContaining("Not a dynamic texture"), 2u);
}

TEST_F(TextureTest, DepthResourcesAndTheirShaderViews)
{
    ASSERT_TRUE(CreateDepthResource(3, DepthResourceDesc{64, 32, 1, 1, 0, 45}, 0, false));
    // A reference to the live record, so the checks after the failed re-creation see the values
    // that call wrote.
    const DepthRecord& depth = GetDepthRecord(3);
    EXPECT_EQ(depth.depthFormat, 45u);
    EXPECT_EQ(depth.shaderFormat, 46);
    EXPECT_EQ(depth.width, 64);
    EXPECT_EQ(depth.kind, kTexture2D);
    EXPECT_EQ(depth.dsv.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    ID3D12Resource* resource = GetDepthSlot(3).record->resource[0];
    // The resource is typeless so that one allocation can serve both the depth view and a shader
    // view, each with its own format.
    EXPECT_EQ(resource->GetDesc().Format, DXGI_FORMAT_R24G8_TYPELESS);
    EXPECT_TRUE(resource->GetDesc().Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    EXPECT_TRUE(AsTextureResource(GetDepthSlot(3).record)->flags & TextureResourceRecord::kDepthFormat);

    ASSERT_TRUE(CreateDepthTextureView(12, 3));
    const DeviceTextureRecord& view = GetTextureRecord(12);
    EXPECT_EQ(view.format, 46u);
    EXPECT_EQ(view.writable, 1);
    EXPECT_EQ(view.texture.source, kSourceDepthView);
    EXPECT_TRUE(view.texture.viewFlags & kSharesResource);
    EXPECT_EQ(view.byteSize, 64u * 32u * 4u);
    // Both slots point at the same resource record: the view adds a texture handle but no storage
    // of its own.
    EXPECT_EQ(GetTextureSlot(12).record, GetDepthSlot(3).record);

    // A failed re-creation writes the sizes but keeps the earlier resource.
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, true);
    GraphicsTest::RendererLogCapture log;
    EXPECT_FALSE(CreateDepthResource(3, DepthResourceDesc{128, 128, 2, 1, 0, 45}, 0, false));
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, false);
    EXPECT_EQ(log.CountContaining("Texture allocation failed!"), 1u);
    EXPECT_EQ(GetDepthSlot(3).record->resource[0], resource);
    // Depth records take the new size before the allocation is tried, so after a failure the
    // record says 128 while the kept resource is still 64 x 32. Render textures behave
    // differently: their record stays as it was.
    EXPECT_EQ(depth.width, 128);
    EXPECT_EQ(depth.kind, kTexture2DArray);
    // The earlier resource is still in use, so the failure must not queue it for release.
    EXPECT_EQ(GetDeferredTextureCount(), 0u);
}

TEST_F(TextureTest, FailedCreationKeepsTheHandleAsItWas)
{
    ASSERT_TRUE(CreateRenderTexture(4, 16, 16, 1, 28, "first", 1, 0, false, 1, 0));
    ID3D12Resource* first = NodeResource(4);
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, true);
    GraphicsTest::RendererLogCapture log;
    EXPECT_FALSE(CreateRenderTexture(4, 32, 32, 1, 28, "second", 1, 0, false, 1, 0));
    // A handle that had nothing before the failure must end up with an empty slot, and without a
    // live record in the count below.
    EXPECT_FALSE(CreateRenderTexture(5, 32, 32, 1, 28, "fresh", 1, 0, false, 1, 0));
    EXPECT_TRUE(InitTextureFromImage(6, Texture::ImageDesc{}, 1, "no pixels")); // always true
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, false);
    // The image call contributes the third message. Its return value is true regardless, so only
    // the log shows that the allocation failed.
    EXPECT_EQ(log.CountContaining("Texture allocation failed!"), 3u);
    EXPECT_EQ(NodeResource(4), first);
    EXPECT_EQ(GetTextureRecord(4).width, 16u);
    EXPECT_EQ(GetTextureSlot(5).record, nullptr);
    EXPECT_EQ(GetLiveTextureRecordCount(), 1u);
    EXPECT_EQ(GetDeferredTextureCount(), 0u);
}

TEST_F(TextureTest, TextureViewsCoverPartOfTheirSource)
{
    ASSERT_TRUE(CreateRenderTexture(1, 256, 256, 0, 28, "chain", 1, kTextureFlagUav, false, 1, 0));
    // As the checks below bear out, the fields select the first slice, the slice count, the first
    // mip and the mip count; the last one chooses between single faces and whole cubes.
    ASSERT_TRUE(CreateTextureView(2, 1, DeviceTextureViewDesc{0, 1, 2, 1, 0}));
    const DeviceTextureRecord& mip2 = GetTextureRecord(2);
    // The record describes the view and not its source: 256 >> 2 = 64 texels a side. Its byte size
    // is 0 because the storage is accounted to the source.
    EXPECT_EQ(mip2.width, 64u);
    EXPECT_EQ(mip2.height, 64);
    EXPECT_EQ(mip2.byteSize, 0u);
    EXPECT_TRUE(mip2.texture.viewFlags & kSharesResource);
    EXPECT_EQ(mip2.texture.srv.Texture2D.MostDetailedMip, 2u);
    EXPECT_EQ(mip2.texture.srv.Texture2D.MipLevels, 1u);
    EXPECT_EQ(mip2.texture.rtv.Texture2D.MipSlice, 2u);
    EXPECT_EQ(mip2.texture.uav.Texture2D.MipSlice, 2u);
    EXPECT_EQ(GetTextureSlot(2).record, GetTextureSlot(1).record);

    ASSERT_TRUE(CreateRenderTexture(3, 100, 6, 1, 28, "narrow", 1, 0, false, 1, 0));
    ASSERT_TRUE(CreateTextureView(4, 3, DeviceTextureViewDesc{0, 1, 3, 0, 0}));
    // Each mip halves with truncation: 100 >> 3 = 12, while 6 >> 3 would be 0 and is held at 1.
    EXPECT_EQ(GetTextureRecord(4).width, 12u);
    EXPECT_EQ(GetTextureRecord(4).height, 1);

    // Cube arrays: faces as a plain array, or whole cubes.
    Image faces;
    faces.desc.Init(nullptr, 2, 28, 4, 4, 1, 1);
    // Two cube descriptions without pixels are enough here, since only the record and the view
    // descriptions are examined.
    Texture::ImageDesc cubes[2] = {faces.desc, faces.desc};
    ASSERT_TRUE(InitTextureFromImage(5, cubes[0], 2, "cubes"));
    ASSERT_EQ(GetTextureRecord(5).kind, kTextureCubeArray);
    // With the last field set, slices are counted in faces, so first slice 1 is face 1 of the
    // first cube.
    ASSERT_TRUE(CreateTextureView(6, 5, DeviceTextureViewDesc{1, 1, 0, 1, 1}));
    const D3D12_SHADER_RESOURCE_VIEW_DESC& face = GetTextureRecord(6).texture.srv;
    EXPECT_EQ(face.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(face.Texture2DArray.FirstArraySlice, 1u);
    EXPECT_EQ(face.Texture2DArray.ArraySize, 1u);
    // With the last field clear, the same first slice 1 means cube 1. Its faces start at 1 * 6 =
    // 6, and the record counts six layers.
    ASSERT_TRUE(CreateTextureView(7, 5, DeviceTextureViewDesc{1, 1, 0, 1, 0}));
    const D3D12_SHADER_RESOURCE_VIEW_DESC& cube = GetTextureRecord(7).texture.srv;
    EXPECT_EQ(cube.ViewDimension, D3D12_SRV_DIMENSION_TEXTURECUBEARRAY);
    EXPECT_EQ(cube.TextureCubeArray.First2DArrayFace, 6u);
    EXPECT_EQ(cube.TextureCubeArray.NumCubes, 1u);
    EXPECT_EQ(GetTextureRecord(7).arrayLayers, 6);
}

TEST_F(TextureTest, BufferTexturesLiveInTheBufferBlocks)
{
    using namespace ResourceManager;
    std::vector<uint32_t> words(64);
    for (uint32_t i = 0; i < words.size(); ++i)
        words[i] = 0x1000 + i;
    ASSERT_TRUE(CreateStructuredBufferTexture(1, kUsageGpuOnly, 16, 8, words.data(), 0));
    const DeviceTextureRecord& record = GetTextureRecord(1);
    EXPECT_EQ(record.kind, kStructuredBuffer);
    EXPECT_EQ(record.format, kStructuredFormat);
    EXPECT_EQ(record.byteSize, 128u);
    EXPECT_TRUE(GetTextureSlot(1).flags & TextureSlot::kBufferBlock);
    // The slot points at the shared block that the allocation was cut from, not at a resource
    // belonging to this texture alone.
    EXPECT_EQ(GetTextureSlot(1).record, record.buffer.view.allocation->block);
    EXPECT_EQ(record.buffer.view.srv.Buffer.StructureByteStride, 16u);
    // Views address buffers in whole elements, so the allocation's byte offset has to be a
    // multiple of the 16-byte stride.
    EXPECT_EQ(record.buffer.view.srv.Buffer.FirstElement * 16, record.buffer.view.allocation->current);
    // Same element size and fewer elements: nothing changes, nothing is uploaded again.
    BufferAllocation* first = record.buffer.view.allocation;
    // Taken before the second request, so an unwanted upload would show up as a larger count.
    uint32_t staging = GetDeferredStagingCount();
    ASSERT_TRUE(CreateStructuredBufferTexture(1, kUsageGpuOnly, 16, 4, words.data(), 0));
    EXPECT_EQ(record.buffer.view.allocation, first);
    EXPECT_EQ(GetDeferredStagingCount(), staging);
    // More elements: new storage, the old one deferred.
    ASSERT_TRUE(CreateStructuredBufferTexture(1, kUsageGpuOnly, 16, 16, nullptr, 0));
    EXPECT_NE(record.buffer.view.allocation, first);
    // The replaced storage waits in the deferred list, because work already recorded may still
    // read it.
    EXPECT_EQ(GetDeferredFreeCount(), 1u);

    // A typed view of a vertex buffer's bytes.
    BufferHandleRecord& vertices = GetVertexBufferRecord(3);
    // The stride is set by hand before the storage is created, since this path bypasses
    // CreateVertexBufferStorage, which would derive it from the vertex format.
    vertices.address.view[0] = 16; // stride
    ASSERT_TRUE(CreateBufferStorage(vertices.address, vertices.view, kUsageGpuOnly, words.data(), 256, kStorageVertex));
    ASSERT_TRUE(CreateVertexBufferTexture(2, vertices.address, vertices.view, 2 /* R32G32B32A32_FLOAT */));
    const DeviceTextureRecord& typed = GetTextureRecord(2);
    EXPECT_EQ(typed.kind, kTypedBuffer);
    // 256 bytes at 16 bytes per element make 16 elements. The byte size is 0 because the vertex
    // buffer owns the memory.
    EXPECT_EQ(typed.width, 16u);
    EXPECT_EQ(typed.byteSize, 0u);
    FlushUploadLists();
    std::vector<uint32_t> seen(64);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(GetTextureSlot(2).record->resource[0],
                                             typed.buffer.view.srv.Buffer.FirstElement * 16, seen.data(), 256));
    EXPECT_EQ(seen, words);

    // Dynamic typed buffers map into this frame's slice and their view follows.
    GetRenderContext().frameCounter = 5;
    ASSERT_TRUE(CreateTypedBufferTexture(4, kUsageDynamic, 41 /* R32_FLOAT */, 64, nullptr, 0));
    // The position right after creation in frame 5. Mapping in frame 6 must move the view on by
    // one slice of 64 elements and in frame 7 by two.
    uint64_t start = GetTextureRecord(4).buffer.view.srv.Buffer.FirstElement;
    for (uint64_t frame : {6, 7})
    {
        GetRenderContext().frameCounter = frame;
        ASSERT_NE(MapBufferTexture(4), nullptr);
        EXPECT_EQ(GetTextureRecord(4).buffer.view.srv.Buffer.FirstElement, start + 64 * (frame - 5));
    }
}

TEST_F(TextureTest, ReadbackTexturesAreDedicatedReadbackBuffers)
{
    // A volume texture is refused, so handle 1 gets no readback buffer.
    EXPECT_FALSE(CreateReadbackTexture(1, ReadbackTextureDesc{8, 8, 1, 4, 28, kTexture3D}, "volume", 0));
    ASSERT_TRUE(CreateReadbackTexture(2, ReadbackTextureDesc{8, 8, 1, 1, 28, kTexture2D}, "readback", 3));
    const DeviceTextureRecord& record = GetTextureRecord(2);
    EXPECT_EQ(record.kind, kStructuredBuffer);
    EXPECT_EQ(record.byteSize, 65536u); // the device's allocation size of the texture
    EXPECT_EQ(record.buffer.view.flags, 3);
    // Unlike the buffers above, a readback texture is not cut from a shared block; its resource is
    // its own and lives on the READBACK heap.
    EXPECT_FALSE(GetTextureSlot(2).flags & TextureSlot::kBufferBlock);
    ID3D12Resource* buffer = GetTextureSlot(2).record->resource[0];
    EXPECT_EQ(buffer->GetHeapType(), D3D12_HEAP_TYPE_READBACK);
}

TEST_F(TextureTest, ReleasedTexturesGoAwayAtTheThirdFrameEnd)
{
    // The baseline for the whole test. Objects the fixture already created are in it, so later
    // checks compare against this number and not against zero.
    int64_t live = D3D12Test::GetLiveObjectCount();
    ASSERT_TRUE(CreateRenderTexture(1, 16, 16, 1, 28, "source", 1, 0, false, 1, 0));
    ASSERT_TRUE(CreateTextureView(2, 1, DeviceTextureViewDesc{0, 1, 0, 1, 0}));
    ASSERT_TRUE(CreateDynamicTexture(3, DynamicTextureDesc{4, 4, 1, kTexture2D, 28}));
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live + 3); // two textures and one staging buffer
    EXPECT_EQ(ResidencyManager::Get(0).GetResidentCount(), 1u);

    ReapTexture(2); // a view never releases its source's resource
    // The view is reaped first, and the empty queue shows that dropping it left the shared
    // resource alone.
    EXPECT_EQ(GetDeferredTextureCount(), 0u);
    ReapTexture(1);
    ReapTexture(3);
    EXPECT_EQ(GetDeferredTextureCount(), 2u);
    for (int frame = 1; frame <= 3; ++frame)
    {
        // Both calls make up one frame end, in this order: entries age first, then those that are
        // due are released. The objects survive two rounds and vanish in the third.
        ProcessDeferredTextures();
        ReleaseQueuedTextureResources();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), frame < 3 ? live + 3 : live) << "frame end " << frame;
    }
    EXPECT_EQ(GetLiveTextureRecordCount(), 0u);
    EXPECT_EQ(ResidencyManager::Get(0).GetResidentCount(), 0u);

    // Through the texture list and the renderer's frame end.
    ResourceList& textures = ResourceList::Get(ResourceKind::Texture);
    uint32_t handle = textures.AddResource();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(CreateRenderTexture(handle, 16, 16, 1, 28, "listed", 1, 0, false, 1, 0));
    EXPECT_EQ(textures.RemoveResource(handle), 0u);
    int frames = 0;
    // The limit of 10 frames turns a resource that is never released into a failed check instead
    // of an endless loop.
    while (D3D12Test::GetLiveObjectCount() != live && frames < 10)
    {
        ++frames;
        EndCommandFrame();
    }
    // Reaped at the third frame end (the list's delay), released at the third after that.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(GetTextureSlot(handle).record, nullptr);
}

TEST_F(TextureTest, ConstantBuffersMapIntoTheirFrameSlice)
{
    using namespace ResourceManager;
    GetRenderContext().frameCounter = 1;
    ASSERT_TRUE(CreateConstantBufferStorage(9, kUsageDynamic, nullptr, 100));
    BufferHandleRecord& record = GetConstantBufferRecord(9);
    // Constant buffers are sized and placed in steps of 256 bytes, as D3D12 requires for their
    // views, so a request for 100 bytes takes 256.
    EXPECT_EQ(record.view.size, 256u);
    EXPECT_EQ(record.address.gpuAddress[0] % 256, 0u);
    uint64_t first = record.address.gpuAddress[0];
    GetRenderContext().frameCounter = 2;
    ASSERT_NE(MapConstantBuffer(9), nullptr);
    // One frame later the mapping moves to the next slice, and the address the GPU reads from
    // moves with it.
    EXPECT_EQ(record.address.gpuAddress[0], first + 256);
    GraphicsTest::RendererLogCapture log;
    ASSERT_TRUE(CreateConstantBufferStorage(10, kUsageGpuOnly, nullptr, 64));
    // GPU-only storage cannot be mapped, and neither can handle 11, which was never created. Each
    // attempt returns null and logs one message.
    EXPECT_EQ(MapConstantBuffer(10), nullptr);
    EXPECT_EQ(MapConstantBuffer(11), nullptr);
    EXPECT_EQ(log.CountContaining("Buffer map operation has failed"), 2u);
}
TEST_F(TextureTest, VertexBuffersTakeTheirFormatsStride)
{
    using namespace ResourceManager;
    RegisterVertexFormatStride(3, 20);
    ASSERT_TRUE(CreateVertexBufferStorage(1, kUsageGpuOnly, 3, 10, nullptr, 0)); // 200 bytes at 0
    ASSERT_TRUE(CreateVertexBufferStorage(2, kUsageGpuOnly, 3, 5, nullptr, kStorageVertex));
    const BufferHandleRecord& record = GetVertexBufferRecord(2);
    EXPECT_EQ(record.address.view[0], 20u);
    // Five vertices at the registered stride of 20 bytes. The entries of view hold the stride, the
    // size in bytes and the vertex format, in that order.
    EXPECT_EQ(record.address.view[1], 100u);
    EXPECT_EQ(record.address.view[2], 3u);
    EXPECT_EQ(record.view.flags, kStorageVertex);
    // The first buffer ends at 10 * 20 = 200, which is already a multiple of 20, so the second
    // starts right there without a gap.
    EXPECT_EQ(record.view.allocation->start, 200u); // aligned to the stride
    GraphicsTest::RendererLogCapture log;
    // Slot 50: past the formats the shader registry registers when a renderer starts.
    EXPECT_FALSE(CreateVertexBufferStorage(2, kUsageGpuOnly, 50, 5, nullptr, 0));          // no stride registered
    // 0x10000000 * 20 is 0x140000000. Cut to 32 bits it would look like a plausible 0x40000000, so
    // the size has to be checked before it is narrowed.
    EXPECT_FALSE(CreateVertexBufferStorage(2, kUsageGpuOnly, 3, 0x10000000u, nullptr, 0)); // past 32 bits
    EXPECT_EQ(log.CountContaining("refused"), 2u);
    // Refused requests leave the handle's earlier buffer description untouched.
    EXPECT_EQ(record.address.view[1], 100u);
    // The stride table outlives the test, so the entry is put back to 0 to keep it from reaching
    // later tests.
    RegisterVertexFormatStride(3, 0);
}

// Builds a device with two nodes by hand and fills in just the parts of the render context that
// resource creation needs. No upload lists are created, so tests on this fixture should not supply
// initial contents.
class TwoNodeTextureTest : public ExpectNoDeviceErrors
{
protected:
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
        // The node count belongs to the simulated adapter, so it must be set before the device is
        // created from it.
        setup.nodeCount = 2;
        D3D12Test::SetAdapterSetups(&setup, 1);
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        RenderContext& context = GetRenderContext();
        // Starts from a fresh context so that nothing set by an earlier test carries over.
        context = RenderContext();
        context.device = m_device;
        context.nodeCount = 2;
        for (uint32_t node = 0; node < 2; ++node)
            ASSERT_TRUE(CreateNodeDescriptorHeaps(m_device, node, 1000));
    }
    void TearDown() override
    {
        // Resources go first, then the heaps holding their descriptors, then the context that
        // refers to the device, and the device itself last.
        ShutdownResources();
        for (uint32_t node = 0; node < 2; ++node)
            ReleaseNodeDescriptorHeaps(node);
        GetRenderContext() = RenderContext();
        // TearDown also runs when an assertion in SetUp has failed, in which case the device may
        // never have been created.
        if (m_device)
            m_device->Release();
        ExpectNoDeviceErrors::TearDown();
    }
    ID3D12Device* m_device = nullptr;
};

TEST_F(TwoNodeTextureTest, EveryNodeGetsItsResourceAndViews)
{
    ASSERT_TRUE(CreateRenderTexture(6, 16, 16, 2, 28, "both", 1, kTextureFlagUav, false, 1, 0));
    ASSERT_TRUE(CreateDepthResource(2, DepthResourceDesc{16, 16, 1, 1, 0, 40}, 0, false));
    const TrackedResource& texture = *GetTextureSlot(6).record;
    const TrackedResource& depth = *GetDepthSlot(2).record;
    ASSERT_TRUE(texture.resource[0] && texture.resource[1] && depth.resource[0] && depth.resource[1]);
    // Each node needs a resource of its own; one shared pointer would satisfy the null checks
    // above but not this one.
    EXPECT_NE(texture.resource[0], texture.resource[1]);
    for (uint32_t node = 0; node < 2; ++node)
    {
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
        // The handle is the index into each node's heaps, so entry 6 exists twice and must refer
        // to the resource of the node whose heap it is in.
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.shaderResourceViews.At(6), texture.resource[node])) << node;
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.renderTargetViews.At(6), texture.resource[node])) << node;
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.unorderedAccessViews.At(6), texture.resource[node])) << node;
        EXPECT_TRUE(D3D12Test::IsViewOf(heaps.depthStencilViews.At(2), depth.resource[node])) << node;
        EXPECT_EQ(ResidencyManager::Get(node).GetResidentCount(), 1u) << node;
    }
}
} // namespace
