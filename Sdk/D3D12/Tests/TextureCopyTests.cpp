// Texture storage and copies of the software device: every subresource of arrays, mip chains,
// volumes and block-compressed formats goes in through placed footprints and comes back out
// byte for byte; boxes pick regions; multisample qualities follow the settable table.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Runs copies on a real device object, recording them on one open command list and comparing the
// bytes that come back. Setup builds device, queue, allocator and list; a test makes resources,
// fills a mapped upload buffer, records copies between locations, then submits and waits before it
// reads a read-back buffer or the texture's storage. Resources made through the fixture are owned
// by a shared object list and let go at teardown, after the queues are flushed. A last test stands
// outside the fixture, because it has to end its process to check what happens to a resource
// released during exit.
class TextureCopyTest : public ExpectNoDeviceErrors
{
protected:
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        // Each step asserts, so a failure leaves setup at once and the later pointers stay null.
        // Teardown still runs then and has to cope with that.
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC desc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        ASSERT_EQ(m_device->CreateCommandQueue(&desc, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
    }
    void TearDown() override
    {
        // Wait for submitted work first, so that no queued copy still refers to a resource whose
        // reference is dropped below.
        D3D12Test::FlushQueues();
        for (IUnknown* object : m_objects)
            object->Release();
        // Users go before what they were made from: list, allocator, queue, then device. The null
        // test covers a setup that stopped halfway.
        IUnknown* own[] = {m_list, m_allocator, m_queue, m_device};
        for (IUnknown* object : own)
        {
            if (object)
                object->Release();
        }
        ExpectNoDeviceErrors::TearDown();
    }
    // Makes a committed resource and hands its one reference to m_objects, so callers must not
    // release the result unless they first take it off that list. A failure is recorded and
    // returns null; an assert cannot be used here because it only works in functions returning
    // void.
    ID3D12Resource* Make(D3D12_HEAP_TYPE type, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state)
    {
        D3D12_HEAP_PROPERTIES heap{type, 0, 0, 1, 1};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, state, nullptr, &resource), S_OK);
        if (resource)
            m_objects.push_back(resource);
        return resource;
    }
    // Picks the starting state the heap type demands: generic read for upload, copy destination
    // for read-back. Any type other than upload gets the copy destination state.
    ID3D12Resource* MakeBuffer(D3D12_HEAP_TYPE type, uint64_t bytes)
    {
        // A buffer carries its size in bytes as the width; the other dimensions are 1, the format
        // is unknown and the layout is row major, as D3D12 requires.
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        return Make(type, desc,
                    type == D3D12_HEAP_TYPE_UPLOAD ? D3D12_RESOURCE_STATE_GENERIC_READ
                                                   : D3D12_RESOURCE_STATE_COPY_DEST);
    }
    // Submits what has been recorded, waits for it and opens the list again, so a test can record,
    // run and record more. Once it returns, results can be read and upload buffers rewritten. A
    // failed assert leaves only this method, not the test that called it. The allocator itself is
    // not reset between runs.
    void Run()
    {
        ASSERT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        D3D12Test::FlushQueues();
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }
    // Maps the whole resource and never unmaps it. D3D12 lets a buffer stay mapped while the queue
    // uses it, so a pointer taken before a run can be used after it, and mapping the same buffer
    // twice is fine.
    static uint8_t* Mapped(ID3D12Resource* resource)
    {
        void* data = nullptr;
        EXPECT_EQ(resource->Map(0, nullptr, &data), S_OK);
        return static_cast<uint8_t*>(data);
    }
    // The texture side of a copy, named by subresource index: mip + slice * mip count.
    static D3D12_TEXTURE_COPY_LOCATION At(ID3D12Resource* resource, UINT subresource)
    {
        D3D12_TEXTURE_COPY_LOCATION location{};
        location.pResource = resource;
        location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        location.SubresourceIndex = subresource;
        return location;
    }
    // The buffer side of a copy. The footprint tells where the subresource starts in the buffer
    // and how far apart its rows are, which a buffer cannot tell by itself.
    static D3D12_TEXTURE_COPY_LOCATION At(ID3D12Resource* resource, const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout)
    {
        D3D12_TEXTURE_COPY_LOCATION location{};
        location.pResource = resource;
        location.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        location.PlacedFootprint = layout;
        return location;
    }

    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ID3D12GraphicsCommandList* m_list = nullptr;
    // Holds one reference for each resource made through Make, newest last. A test that releases
    // early pops the back, which only matches if nothing was made in between.
    std::vector<IUnknown*> m_objects;
};

TEST_F(TextureCopyTest, EverySubresourceRoundTripsThroughFootprints)
{
    struct Shape
    {
        const char* name;
        D3D12_RESOURCE_DIMENSION dimension;
        UINT width, height;
        uint16_t depthOrArray, mips;
        DXGI_FORMAT format;
        UINT subresources;
        uint64_t storage; // packed: every subresource's rows of blocks, one after another
    };
    // Storage has no row padding, unlike the footprints. The array has mips of 8 x 4, 4 x 2 and 2
    // x 1 texels at 4 bytes, so 128 + 32 + 8 per slice. The volume halves its depth too: 4 x 4 x 4
    // x 4 = 256, then 2 x 2 x 2 x 4 = 32. BC1 counts 4 x 4 blocks of 8 bytes: 4 x 2 blocks are 64
    // bytes, 2 x 1 are 16. Zero mips asks for the chain down to one texel: 4 x 2, 2 x 1, 1 x 1.
    const Shape shapes[] = {
        {"2-D array, three mips", D3D12_RESOURCE_DIMENSION_TEXTURE2D, 8, 4, 2, 3, DXGI_FORMAT_R8G8B8A8_UNORM, 6,
         2 * (128 + 32 + 8)},
        {"volume, two mips", D3D12_RESOURCE_DIMENSION_TEXTURE3D, 4, 4, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 2, 256 + 32},
        {"block-compressed, two mips", D3D12_RESOURCE_DIMENSION_TEXTURE2D, 16, 8, 1, 2, DXGI_FORMAT_BC1_UNORM, 2,
         64 + 16},
        {"full chain (mips 0) of 4 x 2", D3D12_RESOURCE_DIMENSION_TEXTURE2D, 4, 2, 1, 0, DXGI_FORMAT_R8_UNORM, 3,
         8 + 2 + 1},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        D3D12_RESOURCE_DESC desc{shape.dimension,
                                 0,
                                 shape.width,
                                 shape.height,
                                 shape.depthOrArray,
                                 shape.mips,
                                 shape.format,
                                 {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                 0};
        ID3D12Resource* texture = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetStorageSize(), shape.storage);
        std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(shape.subresources);
        std::vector<UINT> rows(shape.subresources);
        std::vector<UINT64> rowSizes(shape.subresources);
        UINT64 total = 0;
        // Uses the same description as the texture, a mip count of 0 included, so the layouts have
        // to resolve the full chain just as creation did. A total of UINT64_MAX is how this call
        // reports a description it cannot lay out.
        m_device->GetCopyableFootprints(&desc, 0, shape.subresources, 0, layouts.data(), rows.data(), rowSizes.data(),
                                        &total);
        ASSERT_NE(total, UINT64_MAX);
        ID3D12Resource* upload = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, total);
        ID3D12Resource* readback = MakeBuffer(D3D12_HEAP_TYPE_READBACK, total);
        uint8_t* in = Mapped(upload);
        // The second term keeps rows apart. With i * 7 alone the byte pattern repeats every 256
        // bytes, the row pitch alignment, and a copy that mixed up rows could pass; with it, byte
        // 0 is 0 and byte 256 is 1.
        for (UINT64 i = 0; i < total; ++i)
            in[i] = uint8_t(i * 7 + i / 256);
        for (UINT i = 0; i < shape.subresources; ++i)
        {
            D3D12_TEXTURE_COPY_LOCATION to = At(texture, i), from = At(upload, layouts[i]);
            m_list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        }
        // Recorded on the same list after the uploads, so each subresource is read only once all
        // of them are written. An upload that spilled into a neighbouring subresource shows up
        // here, which copying them in and out one by one could miss.
        for (UINT i = 0; i < shape.subresources; ++i)
        {
            D3D12_TEXTURE_COPY_LOCATION to = At(readback, layouts[i]), from = At(texture, i);
            m_list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        }
        Run();
        const uint8_t* out = Mapped(readback);
        for (UINT i = 0; i < shape.subresources; ++i)
        {
            // Goes by the footprint's depth, which shrinks with the mip for a volume and is 1 for
            // an array slice, since array slices are subresources of their own.
            for (UINT slice = 0; slice < layouts[i].Footprint.Depth; ++slice)
            {
                for (UINT row = 0; row < rows[i]; ++row)
                {
                    // Depth slices lie rows * pitch apart. With 4 rows at a pitch of 256, slice 1
                    // row 2 starts (1 * 4 + 2) * 256 = 1,536 bytes after the offset. For block
                    // formats a row is a row of blocks, so BC1 of height 8 has 2.
                    uint64_t at =
                        layouts[i].Offset + uint64_t(layouts[i].Footprint.RowPitch) * (uint64_t(slice) * rows[i] + row);
                    // Compares only the bytes that hold texels. The padding up to the pitch is
                    // filled in the upload buffer but is not part of the copy.
                    ASSERT_EQ(std::memcmp(out + at, in + at, rowSizes[i]), 0)
                        << "subresource " << i << " slice " << slice << " row " << row;
                }
            }
        }
    }
}

TEST_F(TextureCopyTest, BoxesPickRegionsOfTexturesAndVolumes)
{
    // 2-D: the 2 x 2 texels at (2, 1) of a counting source land at (0, 2) of the target.
    D3D12_RESOURCE_DESC flat{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 4, 4, 1, 1, DXGI_FORMAT_R32_UINT, {1, 0},
                             D3D12_TEXTURE_LAYOUT_UNKNOWN,       0};
    ID3D12Resource* source = Make(D3D12_HEAP_TYPE_DEFAULT, flat, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* target = Make(D3D12_HEAP_TYPE_DEFAULT, flat, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* upload = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, 4 * 256);
    uint8_t* in = Mapped(upload);
    for (uint32_t y = 0; y < 4; ++y)
    {
        for (uint32_t x = 0; x < 4; ++x)
        {
            // The value spells out its place, row in the tens and column in the ones, so a wrong
            // texel in the result tells where it came from.
            uint32_t value = 10 * y + x;
            std::memcpy(in + y * 256 + x * 4, &value, 4);
        }
    }
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{0, {DXGI_FORMAT_R32_UINT, 4, 4, 1, 256}};
    D3D12_TEXTURE_COPY_LOCATION sourceAt = At(source, 0), targetAt = At(target, 0), uploadAt = At(upload, layout);
    m_list->CopyTextureRegion(&sourceAt, 0, 0, 0, &uploadAt, nullptr);
    // Left, top, front, then right, bottom, back, the last three exclusive: columns 2..3, rows
    // 1..2, slice 0. That picks 12, 13, 22 and 23.
    const D3D12_BOX box{2, 1, 0, 4, 3, 1};
    m_list->CopyTextureRegion(&targetAt, 0, 2, 0, &sourceAt, &box);
    Run();
    // Read straight from the packed storage, so 4 rows of 16 bytes follow one another without the
    // 256-byte pitch. Texels outside the box must still hold the zeros of a new texture.
    uint32_t texels[16] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(target, 0, texels, sizeof(texels)));
    const uint32_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 12, 13, 0, 0, 22, 23, 0, 0};
    EXPECT_EQ(std::memcmp(texels, expected, sizeof(texels)), 0);

    // Volume: depth slices 1..2 of a 2 x 1 x 4 volume go to slices 0..1 of another.
    D3D12_RESOURCE_DESC volume{D3D12_RESOURCE_DIMENSION_TEXTURE3D, 0, 2, 1, 4, 1, DXGI_FORMAT_R8_UINT, {1, 0},
                               D3D12_TEXTURE_LAYOUT_UNKNOWN,       0};
    ID3D12Resource* deep = Make(D3D12_HEAP_TYPE_DEFAULT, volume, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* shallow = Make(D3D12_HEAP_TYPE_DEFAULT, volume, D3D12_RESOURCE_STATE_COMMON);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT slices{0, {DXGI_FORMAT_R8_UINT, 2, 1, 4, 256}};
    // Reuses the upload buffer through the pointer mapped earlier. This must come after the run
    // above, which has finished reading the first pattern. Slices of one row each lie 256 bytes
    // apart.
    for (uint32_t z = 0; z < 4; ++z)
    {
        in[z * 256] = uint8_t(100 + z);
        in[z * 256 + 1] = uint8_t(200 + z);
    }
    D3D12_TEXTURE_COPY_LOCATION deepAt = At(deep, 0), shallowAt = At(shallow, 0), slicesAt = At(upload, slices);
    m_list->CopyTextureRegion(&deepAt, 0, 0, 0, &slicesAt, nullptr);
    // Front 1 and back 3 select slices 1 and 2 at full width and height, so 101, 201 and 102, 202
    // move to the front and the target's last two slices stay zero.
    const D3D12_BOX middle{0, 0, 1, 2, 1, 3};
    m_list->CopyTextureRegion(&shallowAt, 0, 0, 0, &deepAt, &middle);
    Run();
    uint8_t bytes[8] = {};
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(shallow, 0, bytes, sizeof(bytes)));
    const uint8_t expectedBytes[8] = {101, 201, 102, 202, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expectedBytes, sizeof(bytes)), 0);
}

TEST_F(TextureCopyTest, CopyResourceTakesEveryMipAndRefusesOtherShapes)
{
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 4, 4, 2, 3, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                             D3D12_TEXTURE_LAYOUT_UNKNOWN,       0};
    ID3D12Resource* source = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* target = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* upload = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, 512);
    std::memset(Mapped(upload), 0x5A, 512);
    // The last subresource (mip 2 of slice 1: one texel).
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{0, {DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, 256}};
    // Index 5 is mip 2 + slice 1 * 3 mips. Marking only the last subresource shows that the
    // whole-resource copy reaches the end and not just the first mip or slice.
    D3D12_TEXTURE_COPY_LOCATION last = At(source, 5), from = At(upload, layout);
    m_list->CopyTextureRegion(&last, 0, 0, 0, &from, nullptr);
    m_list->CopyResource(target, source);
    Run();
    uint32_t texel = 0;
    // The last texel ends the packed storage: each slice takes 64 + 16 + 4 = 84 bytes, two take
    // 168, so it sits at byte 164.
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(target, target->GetStorageSize() - 4, &texel, 4));
    EXPECT_EQ(texel, 0x5A5A5A5Au);

    desc.MipLevels = 2;
    ID3D12Resource* fewerMips = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
    // Taken before the copy is recorded, so the refusal is counted whether it comes at recording
    // or at execution. The count is compared as a difference because earlier commands may have
    // raised it.
    uint64_t rejected = D3D12Test::GetRejectedCommandCount();
    m_list->CopyResource(fewerMips, source);
    // Run asserts that closing and resetting the list succeed, so a refused copy must drop out
    // alone and leave the list usable.
    Run();
    EXPECT_EQ(D3D12Test::GetRejectedCommandCount(), rejected + 1);
    EXPECT_EQ(TakeExpectedErrors().size(), 1u);
}

TEST_F(TextureCopyTest, MultisampleQualitiesFollowTheTable)
{
    // Asks the device for the number of quality levels of a format and sample count. The query
    // itself must succeed even when the answer is zero, also for a format number that does not
    // exist.
    auto levels = [&](DXGI_FORMAT format, UINT count) {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS data{format, count, 0, 0};
        EXPECT_EQ(m_device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &data, sizeof(data)), S_OK);
        return data.NumQualityLevels;
    };
    // One sample has one level for a known format, block-compressed ones included; more samples
    // have none until the table is set.
    const struct
    {
        DXGI_FORMAT format;
        UINT count, levels;
    } defaults[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1}, {DXGI_FORMAT_R8G8B8A8_UNORM, 8, 0}, {DXGI_FORMAT_R8G8B8A8_UNORM, 16, 0},
        {DXGI_FORMAT_BC1_UNORM, 1, 1},      {DXGI_FORMAT_BC1_UNORM, 4, 0},      {DXGI_FORMAT(999), 1, 0},
    };
    for (const auto& entry : defaults)
        EXPECT_EQ(levels(entry.format, entry.count), entry.levels) << entry.format << " x" << entry.count;

    // Three levels mean the valid qualities are 0, 1 and 2. The texture below takes the highest,
    // 2, and then 3 has to be refused.
    D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 3);
    EXPECT_EQ(levels(DXGI_FORMAT_R8G8B8A8_UNORM, 4), 3u);
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                             0,
                             8,
                             8,
                             1,
                             1,
                             DXGI_FORMAT_R8G8B8A8_UNORM,
                             {4, 2},
                             D3D12_TEXTURE_LAYOUT_UNKNOWN,
                             D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
    EXPECT_NE(Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON), nullptr);
    desc.SampleDesc.Quality = 3;
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    ID3D12Resource* refused = nullptr;
    // Called directly rather than through Make, which expects success and would record this wanted
    // refusal as a failure.
    EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &refused),
              E_INVALIDARG);
    // The setting is made without naming a device, so it is put back here for whatever asks next.
    // The checks above are expectations that do not leave the test, so this line is reached even
    // if one fails.
    D3D12Test::ResetMultisampleQualityLevels();
    EXPECT_EQ(levels(DXGI_FORMAT_R8G8B8A8_UNORM, 4), 0u); // the device draws one sample a pixel
}
// Storage of released resources is handed to new ones: a new resource still reads as zero, and
// a read-back copy into fresh storage leaves every byte outside the copied rows zero.
TEST_F(TextureCopyTest, ReusedStorageStartsZeroOutsideWhatACopyWrites)
{
    constexpr uint64_t kBytes = 1 << 20;
    ID3D12Resource* dirty = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, kBytes);
    std::memset(Mapped(dirty), 0xAB, kBytes);
    // Taken off the list before the release, otherwise teardown would release it a second time. It
    // is the newest entry, so the back is the right one.
    m_objects.pop_back();
    dirty->Release();
    ID3D12Resource* fresh = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, kBytes);
    const uint8_t* bytes = Mapped(fresh);
    EXPECT_EQ(std::count(bytes, bytes + kBytes, 0), std::ptrdiff_t(kBytes)) << "a new buffer reads as zero";
    // Dirties the storage again before it is given up, so stale bytes in the read-back buffer
    // below would show as 0xCD.
    std::memset(Mapped(fresh), 0xCD, kBytes);
    m_objects.pop_back();
    fresh->Release();

    // 64 x 4 texels of 4 bytes: rows of 256 bytes, the footprint's pitch, so the copy writes one
    // run of 1,024 bytes at offset 4,096 of a read-back buffer that takes the dirty storage.
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, 64, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
                             D3D12_TEXTURE_LAYOUT_UNKNOWN,       0};
    ID3D12Resource* texture = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COPY_SOURCE);
    std::vector<uint8_t> texels(64 * 4 * 4);
    // Values run from 1 to 251 and are never zero, so a texel that was not copied cannot pass for
    // one. 251 does not divide the 256-byte row, so rows differ: row 0 starts with 1, row 1 with
    // 6.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i % 251 + 1);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(texture, 0, texels.data(), texels.size()));
    // The same size as the buffers released above, which makes it a candidate for their storage.
    ID3D12Resource* readback = MakeBuffer(D3D12_HEAP_TYPE_READBACK, kBytes);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{4096, {DXGI_FORMAT_R8G8B8A8_UNORM, 64, 4, 1, 256}};
    D3D12_TEXTURE_COPY_LOCATION to = At(readback, footprint), from = At(texture, 0);
    m_list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    Run();
    const uint8_t* out = Mapped(readback);
    // The three checks cover the buffer without a gap: 4,096 zeros before the run, the 1,024
    // copied bytes, then the remaining 1,043,456 zeros.
    EXPECT_EQ(std::count(out, out + 4096, 0), 4096);
    EXPECT_EQ(std::memcmp(out + 4096, texels.data(), texels.size()), 0);
    EXPECT_EQ(std::count(out + 4096 + texels.size(), out + kBytes, 0), std::ptrdiff_t(kBytes - 4096 - texels.size()));
}

// Pages a copy leaves holding only zeros go back to the system: a texture whose upper half a
// copy fills with zeros takes memory for its lower half alone, a whole-resource copy of it too,
// and zeros copied over all of it give back every page it took, a texture the size of a terrain
// cache page (a few tens of kilobytes, mips included) as well; every texel reads as copied.
TEST_F(TextureCopyTest, ZeroPagesACopyLeavesInATextureTakeNoMemory)
{
    struct Case
    {
        const char* name;
        UINT width, height, mips;
    };
    const Case cases[] = {{"a large texture", 256, 256, 1}, {"a small texture with mips", 128, 64, 3}};
    const uint64_t page = 4096;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Bytes of mip 0 alone: 262,144 for the large texture and 32,768 for the small one. Its
        // two further mips add 8,192 and 2,048 bytes that no region copy here writes.
        const uint64_t rowBytes = uint64_t(c.width) * 4, bytes = rowBytes * c.height;
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                 0,
                                 c.width,
                                 c.height,
                                 1,
                                 uint16_t(c.mips),
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                 0};
        ID3D12Resource* texture = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
        ID3D12Resource* copy = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
        ID3D12Resource* halves = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, bytes);
        ID3D12Resource* zeros = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, bytes);
        std::vector<uint8_t> texels(bytes, 0);
        // Only the second half of the rows gets values, all of them nonzero, so every page wholly
        // inside it must stay and every page wholly before it may go.
        for (uint64_t i = bytes / 2; i < bytes; ++i)
            texels[i] = uint8_t(i % 251 + 1);
        std::memcpy(Mapped(halves), texels.data(), bytes);
        std::memset(Mapped(zeros), 0, bytes);
        // Both widths give a row size that is a multiple of 256 (1,024 and 512), so it serves as
        // the pitch and the buffer needs no padding.
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{
            0, {DXGI_FORMAT_R8G8B8A8_UNORM, c.width, c.height, 1, UINT(rowBytes)}};
        D3D12_TEXTURE_COPY_LOCATION textureAt = At(texture, 0), halvesAt = At(halves, layout),
                                    zerosAt = At(zeros, layout);
        m_list->CopyTextureRegion(&textureAt, 0, 0, 0, &halvesAt, nullptr);
        m_list->CopyResource(copy, texture);
        Run();
        // UINT64_MAX means the written pages cannot be counted on this system. The skip leaves the
        // whole test, as the limits below would mean nothing.
        if (D3D12Test::WrittenStorageBytes(texture) == UINT64_MAX)
            GTEST_SKIP() << "the system does not say which pages are written";
        std::vector<uint8_t> read(bytes);
        for (ID3D12Resource* resource : {texture, copy})
        {
            SCOPED_TRACE(resource == texture ? "the region copy" : "the whole-resource copy");
            // One page of slack for storage that does not start on a page boundary, where the
            // halves may share a page. The small texture may thus hold 16,384 + 4,096 bytes, and
            // its unwritten mips have to fit in that too.
            EXPECT_LE(D3D12Test::WrittenStorageBytes(resource), bytes / 2 + page);
            ASSERT_TRUE(D3D12Test::ReadResourceBytes(resource, 0, read.data(), bytes));
            EXPECT_TRUE(read == texels);
        }
        // The texture already holds nonzero pages here, so this checks that a copy gives back
        // pages taken earlier, not just that it avoids taking new ones.
        m_list->CopyTextureRegion(&textureAt, 0, 0, 0, &zerosAt, nullptr);
        Run();
        EXPECT_EQ(D3D12Test::WrittenStorageBytes(texture), 0u) << "zeros copied over the texture";
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(texture, 0, read.data(), bytes));
        EXPECT_EQ(std::count(read.begin(), read.end(), 0), std::ptrdiff_t(bytes));
    }
}

// A copy that leaves a texture one repeated texel gives its pages back at once, keeping a row
// (terrain cache pages of one colour are copied in and only sampled after); the texel reads as
// copied. A later copy of another colour makes the storage again and keeps it until the looks.
TEST_F(TextureCopyTest, ACopyLeavingOneRepeatedTexelGivesThePagesBack)
{
    constexpr UINT kSide = 256;
    const uint64_t rowBytes = kSide * 4, bytes = rowBytes * kSide;
    const D3D12_RESOURCE_DESC desc{
        D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, kSide, kSide, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
        D3D12_TEXTURE_LAYOUT_UNKNOWN,       0};
    ID3D12Resource* texture = Make(D3D12_HEAP_TYPE_DEFAULT, desc, D3D12_RESOURCE_STATE_COMMON);
    ID3D12Resource* colours = MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, 2 * bytes);
    auto* texels = reinterpret_cast<uint32_t*>(Mapped(colours));
    // Two full images lie one after the other in the buffer, one colour each, and the second
    // footprint starts at byte 262,144. Both are written before the first run, so the buffer is
    // not touched between the copies.
    std::fill(texels, texels + kSide * kSide, 0xFF336699u);
    std::fill(texels + kSide * kSide, texels + 2 * kSide * kSide, 0xFF112233u);
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT first{0, {DXGI_FORMAT_R8G8B8A8_UNORM, kSide, kSide, 1, UINT(rowBytes)}},
        second{bytes, {DXGI_FORMAT_R8G8B8A8_UNORM, kSide, kSide, 1, UINT(rowBytes)}};
    D3D12_TEXTURE_COPY_LOCATION textureAt = At(texture, 0), firstAt = At(colours, first),
                                secondAt = At(colours, second);
    m_list->CopyTextureRegion(&textureAt, 0, 0, 0, &firstAt, nullptr);
    Run();
    if (D3D12Test::WrittenStorageBytes(colours) == UINT64_MAX)
        GTEST_SKIP() << "the system does not say which pages are written";
    // No written page may remain although the texels are not zero, so the reading below has to get
    // the colour from something other than the texture's own pages.
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(texture), 0u) << "one colour copied in kept its pages";
    std::vector<uint32_t> read(kSide * kSide);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(texture, 0, read.data(), bytes));
    EXPECT_EQ(std::count(read.begin(), read.end(), 0xFF336699u), std::ptrdiff_t(read.size()));
    m_list->CopyTextureRegion(&textureAt, 0, 0, 0, &secondAt, nullptr);
    Run();
    // The second image must stay in memory: of 262,144 bytes at least 196,608 have to count as
    // written, with 64 KiB allowed for pages that are not counted.
    EXPECT_GE(D3D12Test::WrittenStorageBytes(texture) + 64 * 1024, bytes) << "given back again at once";
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(texture, 0, read.data(), bytes));
    EXPECT_EQ(std::count(read.begin(), read.end(), 0xFF112233u), std::ptrdiff_t(read.size()));
}

// A resource the program still holds when it ends through exit(): released by an exit handler
// registered before the kept storage was first used, so it runs after every later static is
// gone, as a renderer part held by a static does. One buffer released first leaves storage
// kept, so the release at exit offers its storage to a pool that has already freed its own.
void ExitWithLiveResource()
{
    // A local static is built when control first passes here, and statics are destroyed in reverse
    // order of construction. Being built before the device is created, it is destroyed after any
    // static first made by the calls below.
    static struct Held
    {
        ID3D12Resource* resource = nullptr;
        ~Held()
        {
            if (resource)
                resource->Release();
        }
    } held;
    ID3D12Device* device = nullptr;
    // Each failing step has its own exit code, 2 for the device and 3 for a buffer, so the
    // parent's report tells a failed setup from a failed release.
    if (D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device) != S_OK)
        std::exit(2);
    // Stands in for the fixture's helpers, which are not available here. The caller owns the
    // returned reference, and mapping also shows that the buffer's storage can be reached.
    const auto buffer = [device](uint64_t bytes) {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* resource = nullptr;
        void* data = nullptr;
        if (device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &resource) !=
                S_OK ||
            resource->Map(0, nullptr, &data) != S_OK)
            std::exit(3);
        return resource;
    };
    buffer(1 << 20)->Release();
    // This reference is kept on purpose and dropped by the destructor of held, after the device
    // reference below is gone.
    held.resource = buffer(4 << 20);
    device->Release();
    // Runs the destructors of statics, which is the point of the test; a crash in one of them
    // would replace the exit code 0.
    std::exit(0);
}

TEST(StoragePoolTest, AResourceReleasedDuringExitFindsThePoolAlive)
{
    // The call runs in a child process, so its exit and its static leave the test program alone.
    // Returning normally or dying from a signal would fail as well; only an exit with code 0
    // passes.
    EXPECT_EXIT(ExitWithLiveResource(), testing::ExitedWithCode(0), "");
}
} // namespace
