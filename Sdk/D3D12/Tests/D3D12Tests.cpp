/*
 * Exercises the D3D12 and DXGI implementation through its public calls, with the D3D12Test
 * functions as a side door that swaps adapters, injects failures and counts refused commands and
 * live objects. The fixture notes the live object count before a test and expects the same count
 * after it, so a test has to release what it takes. Command tests build a Context: work is
 * recorded on its one open list, Run submits and reopens that list, and ReadBack copies a texture
 * into mappable memory so its bytes can be compared. Adapter and failure settings are reset around
 * each test, while sample levels, outputs and windows are put back by the tests that change them.
 */
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include "Window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every test must give back every object it made.
class D3D12Test_ : public testing::Test
{
protected:
    void SetUp() override
    {
        // Settings left by an earlier test are dropped before the count is taken, so they can
        // influence neither the baseline nor the test.
        D3D12Test::ResetAdapters();
        D3D12Test::ClearFailures();
        // A baseline rather than zero, so objects that were alive before the test are not reported
        // as its leaks.
        m_live = D3D12Test::GetLiveObjectCount();
    }
    void TearDown() override
    {
        // Reset before the comparison, so that the count is taken under the same settings as in
        // SetUp. An ASSERT that leaves the test body early skips the releases after it, and the
        // mismatch then shows up here as a second failure.
        D3D12Test::ResetAdapters();
        D3D12Test::ClearFailures();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
    }
    // Live objects at the end of SetUp, compared in TearDown.
    int64_t m_live = 0;
};

// Builds a description by hand. Fields that are not set here stay zero from the initialisation.
DXGI_ADAPTER_DESC1 MakeAdapter(const char16_t* name, UINT device, UINT flags)
{
    DXGI_ADAPTER_DESC1 desc{};
    // Stops after 127 characters, so the last of the 128 elements keeps its zero and a longer name
    // is cut but still terminated.
    for (size_t i = 0; name[i] && i < 127; ++i)
        desc.Description[i] = name[i];
    desc.VendorId = 0x10DE;
    desc.DeviceId = device;
    desc.Flags = flags;
    return desc;
}

// Lists the adapters in index order. The result is empty both when the factory is refused and when
// there are no adapters.
std::vector<DXGI_ADAPTER_DESC1> Enumerate()
{
    std::vector<DXGI_ADAPTER_DESC1> out;
    IDXGIFactory4* factory = nullptr;
    if (FAILED(CreateDXGIFactory2(0, &factory)))
        return out;
    IDXGIAdapter1* adapter = nullptr;
    // The first index past the end answers DXGI_ERROR_NOT_FOUND, and that ends the walk: three
    // adapters take four calls, for 0 to 3.
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i)
    {
        DXGI_ADAPTER_DESC1 desc;
        EXPECT_EQ(adapter->GetDesc1(&desc), S_OK);
        out.push_back(desc);
        // Each successful enumeration hands out a reference, which must go before the next call
        // overwrites the pointer.
        adapter->Release();
    }
    factory->Release();
    return out;
}

// Takes the adapter list through three states: the default one, a list of three, and an empty one.
TEST_F(D3D12Test_, AdapterListsAndDeviceCreation)
{
    std::vector<DXGI_ADAPTER_DESC1> adapters = Enumerate();
    // ASSERT rather than EXPECT, because element 0 is read next.
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(std::u16string(adapters[0].Description), u"Aurevant Software Device");
    EXPECT_EQ(adapters[0].Flags & DXGI_ADAPTER_FLAG_SOFTWARE, 0u); // found without allowing software
    EXPECT_NE(adapters[0].DeviceId, 0u);

    const DXGI_ADAPTER_DESC1 list[] = {MakeAdapter(u"First", 0x1001, 0x80), MakeAdapter(u"Second", 0x1002, 0x100),
                                       MakeAdapter(u"Warp", 0x8C, DXGI_ADAPTER_FLAG_SOFTWARE | 0x200)};
    D3D12Test::SetAdapters(list, 3);
    adapters = Enumerate();
    ASSERT_EQ(adapters.size(), 3u);
    // Whole structures are compared, so the order has to survive and so do the extra flag bits
    // such as 0x80 and 0x200.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&adapters[i], &list[i], sizeof(list[i])), 0) << i;

    ID3D12Device* device = nullptr;
    // A null adapter asks for the default one.
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    EXPECT_EQ(device->GetNodeCount(), 1u);
    device->Release();
    // Without an output pointer the call only asks whether creation would work. S_FALSE means yes,
    // and there is no device to release.
    EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, nullptr), S_FALSE);

    D3D12Test::SetAdapters(nullptr, 0);
    EXPECT_TRUE(Enumerate().empty());
    // An empty list leaves no default adapter for the null argument to stand for.
    EXPECT_TRUE(FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device)));
}

// Switches failures on one after another. The factory failure is not lifted before the device
// failure is set, and one ClearFailures is enough for the device to be created afterwards.
TEST_F(D3D12Test_, InjectedFailures)
{
    IDXGIFactory4* factory = nullptr;
    D3D12Test::SetFailure(D3D12Test::Failure::CreateFactory, true);
    EXPECT_TRUE(FAILED(CreateDXGIFactory2(0, &factory)));
    // A refused creation leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(factory, nullptr);
    D3D12Test::SetFailure(D3D12Test::Failure::CreateDevice, true);
    ID3D12Device* device = nullptr;
    EXPECT_TRUE(FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device)));
    D3D12Test::ClearFailures();
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    // Set only once the device exists, because the device is needed to reach the resource
    // creation. TearDown clears it.
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, true);
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    // An ordinary 64-byte buffer: the size sits in the width, the other dimensions are 1, the
    // format is unknown and the layout is row-major. The refusal below therefore comes from the
    // injected failure.
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 64, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0}, 1, 0};
    ID3D12Resource* resource = nullptr;
    EXPECT_EQ(device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &resource),
              E_OUTOFMEMORY);
    EXPECT_EQ(resource, nullptr);
    device->Release();
}

// A device with a queue, an allocator and a list, for the command tests.
struct Context
{
    // Uses EXPECT throughout, because ASSERT returns from the enclosing function and cannot be
    // used in a constructor.
    Context()
    {
        EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
        EXPECT_EQ(device->CreateCommandQueue(&queueDesc, &queue), S_OK);
        EXPECT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator), S_OK);
        // A new list is already open for recording. That is why tests record at once and why Run
        // begins by closing it.
        EXPECT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list), S_OK);
        // Four slots in each view heap, so View and DepthView take indexes 0 to 3.
        D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, 0, 0};
        EXPECT_EQ(device->CreateDescriptorHeap(&heapDesc, &views), S_OK);
        D3D12_DESCRIPTOR_HEAP_DESC depthDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 4, 0, 0};
        EXPECT_EQ(device->CreateDescriptorHeap(&depthDesc, &depthViews), S_OK);
    }
    // A Context is a local of the test body, so this runs before TearDown compares the object
    // count, even when an ASSERT ends the test early.
    ~Context()
    {
        views->Release();
        depthViews->Release();
        list->Release();
        allocator->Release();
        queue->Release();
        device->Release();
    }
    // Makes a committed 2D texture with one array slice and one mip, in the common state. The
    // creation result is not checked: a refused description simply returns null, which is what
    // ResourceDescriptionsAreChecked looks at. The caller owns the reference.
    ID3D12Resource* Texture(D3D12_HEAP_TYPE type, UINT width, UINT height, DXGI_FORMAT format, UINT flags,
                            UINT samples = 1)
    {
        D3D12_HEAP_PROPERTIES heap{type, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{
            D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, width, height, 1, 1, format, {samples, 0}, 0, flags};
        ID3D12Resource* resource = nullptr;
        device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &resource);
        return resource;
    }
    // Steps from the start of the heap by the device's increment for this heap type. Were the
    // increment 32, View(3) would lie 96 bytes past the start. The index is not checked and must
    // stay below 4.
    D3D12_CPU_DESCRIPTOR_HANDLE View(UINT index)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE handle = views->GetCPUDescriptorHandleForHeapStart();
        handle.ptr += index * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
        return handle;
    }
    // Does the same in the depth heap. Render-target and depth views live in separate heaps, and
    // the increment is asked for by type.
    D3D12_CPU_DESCRIPTOR_HANDLE DepthView(UINT index)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE handle = depthViews->GetCPUDescriptorHandleForHeapStart();
        handle.ptr += index * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
        return handle;
    }
    // Submits what has been recorded and leaves the list open again, so calls can follow one
    // another. A list must be closed before it is executed.
    void Run()
    {
        EXPECT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list};
        // No fence is waited on. ReadBack maps its copy straight after Run, so the tests count on
        // the commands having finished when this call returns.
        queue->ExecuteCommandLists(1, lists);
        EXPECT_EQ(list->Reset(allocator, nullptr), S_OK);
    }
    // Copies the texture into a read-back twin and returns its bytes.
    std::vector<uint8_t> ReadBack(ID3D12Resource* texture)
    {
        // The twin takes its size, format and sample count from the source, because a copy between
        // different shapes is refused.
        D3D12_RESOURCE_DESC desc = texture->GetDesc();
        ID3D12Resource* readback =
            Texture(D3D12_HEAP_TYPE_READBACK, UINT(desc.Width), desc.Height, desc.Format, 0, desc.SampleDesc.Count);
        // Goes onto the shared list, so commands recorded earlier and not yet run are submitted
        // ahead of the copy.
        list->CopyResource(readback, texture);
        Run();
        void* data = nullptr;
        EXPECT_EQ(readback->Map(0, nullptr, &data), S_OK);
        // The bytes are copied out while the buffer is still mapped, because the pointer is not to
        // be used after Unmap. A 4x2 texture of four-byte texels gives 32 bytes.
        std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + readback->GetStorageSize());
        readback->Unmap(0, nullptr);
        readback->Release();
        return out;
    }

    // The Context holds one reference to each of these and gives them back in its destructor.
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12DescriptorHeap* views = nullptr;
    ID3D12DescriptorHeap* depthViews = nullptr;
};

// Runs a table of texture descriptions through creation, then checks that the sample-count query
// follows the levels set here.
TEST_F(D3D12Test_, ResourceDescriptionsAreChecked)
{
    Context context;
    struct Case
    {
        UINT width, height;
        DXGI_FORMAT format;
        UINT flags, samples;
        bool ok;
    };
    // The device draws one sample a pixel; an adapter that answers more is set up here.
    D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_D24_UNORM_S8_UINT, 4, 1);
    // These two grants are what let the four-sample depth row and the eight-sample R10G10B10A2 row
    // pass. R8G8B8A8 gets none, so its four-sample row is refused.
    D3D12Test::SetMultisampleQualityLevels(DXGI_FORMAT_R10G10B10A2_UNORM, 8, 1);
    // Among the refused rows are a zero width, a width one past the 16384 limit, an unknown
    // format, three samples, and depth and render-target flags on formats of the other kind. The
    // last row comes to 2^14 * 2^14 texels * 16 bytes * 8 samples = 2^35 bytes.
    const Case cases[] = {
        {64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 1, true},
        {64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 4, false},
        {64, 32, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, 4, true},
        {64, 32, DXGI_FORMAT_R10G10B10A2_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 8, true},
        {0, 32, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 1, false},
        {16385, 32, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 1, false},
        {64, 32, DXGI_FORMAT(999), 0, 1, false},
        {64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 3, false},
        {64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, 1, false},
        {64, 32, DXGI_FORMAT_D32_FLOAT, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 1, false},
        {16384, 16384, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 8, false}, // 32 GiB
    };
    for (const Case& c : cases)
    {
        ID3D12Resource* texture =
            context.Texture(D3D12_HEAP_TYPE_DEFAULT, c.width, c.height, c.format, c.flags, c.samples);
        EXPECT_EQ(texture != nullptr, c.ok) << c.width << "x" << c.height << " format " << c.format;
        if (texture)
        {
            // Storage is packed without row padding: the depth row takes 64 * 32 * 4 samples * 4
            // bytes = 32768. The cast comes first so that the whole product is computed in 64
            // bits.
            EXPECT_EQ(texture->GetStorageSize(),
                      uint64_t(c.width) * c.height * c.samples * DXGIFormatBytesPerPixel(c.format));
            void* data = nullptr;
            EXPECT_EQ(texture->Map(0, nullptr, &data), E_INVALIDARG); // default heap
            // Taking the errors also empties the log, so each accepted row finds exactly the one
            // its own Map raised.
            EXPECT_EQ(D3D12Test::TakeDeviceErrors().size(), 1u);
            texture->Release();
        }
    }
    // The level count starts at 99, so the expected 1 has to be written by the call.
    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{DXGI_FORMAT_R10G10B10A2_UNORM, 8, 0, 99};
    ASSERT_EQ(context.device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels)),
              S_OK);
    EXPECT_EQ(levels.NumQualityLevels, 1u);
    // No grant was made for 16 samples, and the answer is zero levels.
    levels.SampleCount = 16;
    context.device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels));
    EXPECT_EQ(levels.NumQualityLevels, 0u);
    // Takes the grants back: eight samples of the same format now answer 0 instead of 1. The
    // fixture does not reset these levels, so this also keeps them out of later tests.
    D3D12Test::ResetMultisampleQualityLevels();
    levels.SampleCount = 8;
    context.device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels));
    EXPECT_EQ(levels.NumQualityLevels, 0u);
}

// Clears targets of several formats and compares the stored bytes, which shows the rounding, the
// clamping and the channel order.
TEST_F(D3D12Test_, ClearAndReadBack)
{
    Context context;
    ID3D12Resource* color = context.Texture(D3D12_HEAP_TYPE_DEFAULT, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM,
                                            D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ID3D12Resource* bgra = context.Texture(D3D12_HEAP_TYPE_DEFAULT, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM,
                                           D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ASSERT_TRUE(color && bgra);
    context.device->CreateRenderTargetView(color, nullptr, context.View(0));
    context.device->CreateRenderTargetView(bgra, nullptr, context.View(1));
    const FLOAT red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Stored as eight-bit values, 0.5 * 255 = 127.5 becomes 128, 0.25 * 255 = 63.75 becomes 64,
    // 2.0 becomes 255 and -1.0 becomes 0.
    const FLOAT half[4] = {0.5f, 0.25f, 2.0f, -1.0f};                // out of range values saturate
    // Of the 4x2 texture only x = 3, y = 1 lies inside this rectangle, which is texel 1 * 4 + 3 =
    // 7.
    const D3D12_RECT corner{3, 1, 10, 10};                           // clipped to the texture
    EXPECT_EQ(context.ReadBack(color), std::vector<uint8_t>(32, 0)); // fresh storage is zero

    // A rectangle count of zero clears the whole view. This has to come before the corner clear,
    // or it would paint over it.
    context.list->ClearRenderTargetView(context.View(0), red, 0, nullptr);
    context.list->ClearRenderTargetView(context.View(0), half, 1, &corner);
    context.list->ClearRenderTargetView(context.View(1), half, 0, nullptr);
    context.Run();
    std::vector<uint8_t> pixels = context.ReadBack(color);
    // The loop slices 32 bytes by iterator, so a shorter result must stop the test here.
    ASSERT_EQ(pixels.size(), 32u);
    // Texel i occupies bytes 4i to 4i + 3. Only the last one may show the second colour.
    for (int i = 0; i < 8; ++i)
    {
        std::vector<uint8_t> texel(pixels.begin() + 4 * i, pixels.begin() + 4 * i + 4);
        std::vector<uint8_t> expected =
            i == 7 ? std::vector<uint8_t>{128, 64, 255, 0} : std::vector<uint8_t>{255, 0, 0, 255};
        EXPECT_EQ(texel, expected) << i;
    }
    // The same colour with blue stored first: {128, 64, 255, 0} in RGBA order reads {255, 64, 128,
    // 0} here.
    EXPECT_EQ(context.ReadBack(bgra), (std::vector<uint8_t>{255, 64, 128, 0}));
    color->Release();
    bgra->Release();

    // A one-channel target (the ambient occlusion's filter) clears its red alone.
    ID3D12Resource* single =
        context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 1, DXGI_FORMAT_R8_UNORM, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ASSERT_TRUE(single);
    context.device->CreateRenderTargetView(single, nullptr, context.View(2));
    context.list->ClearRenderTargetView(context.View(2), half, 0, nullptr);
    context.Run();
    // Two texels of one byte each, both holding the 0.5 of the red channel.
    EXPECT_EQ(context.ReadBack(single), (std::vector<uint8_t>{128, 128}));
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
    single->Release();

    // A two-channel target (the terrain's height mask) clears its red and green.
    ID3D12Resource* pair =
        context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 1, DXGI_FORMAT(49), D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ASSERT_TRUE(pair);
    context.device->CreateRenderTargetView(pair, nullptr, context.View(3));
    context.list->ClearRenderTargetView(context.View(3), half, 0, nullptr);
    context.Run();
    // Two texels of two bytes each: red 128 and green 64, then the same again.
    EXPECT_EQ(context.ReadBack(pair), (std::vector<uint8_t>{128, 64, 128, 64}));
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
    pair->Release();
}

// Depth and stencil share one texel, so clearing one part must not disturb the other.
TEST_F(D3D12Test_, DepthClearKeepsTheOtherPart)
{
    Context context;
    ID3D12Resource* depth = context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 1, DXGI_FORMAT_D24_UNORM_S8_UINT,
                                            D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    ASSERT_NE(depth, nullptr);
    context.device->CreateDepthStencilView(depth, nullptr, context.DepthView(0));
    context.list->ClearDepthStencilView(context.DepthView(0), D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL, 1.0f,
                                        7, 0, nullptr);
    // Passes stencil 0 without the stencil flag. The 7 from the clear above has to survive, which
    // would fail if the value were written regardless of the flags.
    context.list->ClearDepthStencilView(context.DepthView(0), D3D12_CLEAR_FLAG_DEPTH, 0.0f, 0, 0, nullptr);
    context.Run();
    std::vector<uint8_t> bytes = context.ReadBack(depth);
    ASSERT_EQ(bytes.size(), 8u);
    uint32_t texel;
    // Copied rather than read through a cast pointer, which avoids alignment and aliasing trouble.
    std::memcpy(&texel, bytes.data(), 4);
    // The stencil sits in the top 8 bits and the depth in the low 24, so depth 0 with stencil 7
    // reads 0x07000000.
    EXPECT_EQ(texel, 7u << 24);
    depth->Release();
}

TEST_F(D3D12Test_, MisuseIsRejectedNotFatal)
{
    Context context;
    // The counter runs on across tests, so only the difference is compared.
    uint64_t rejected = D3D12Test::GetRejectedCommandCount();
    ID3D12Resource* color = context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM,
                                            D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    ID3D12Resource* other = context.Texture(D3D12_HEAP_TYPE_READBACK, 3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    context.device->CreateRenderTargetView(color, nullptr, context.View(0));
    color->Release(); // the view is now stale
    const FLOAT white[4] = {1, 1, 1, 1};
    context.list->ClearRenderTargetView(context.View(0), white, 0, nullptr);
    context.list->ClearRenderTargetView(context.View(3), white, 0, nullptr); // never written
    ID3D12Resource* small = context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    context.list->CopyResource(other, small); // shapes differ
    // Closes, submits and reopens the list, which is why the list handed over directly below is
    // open.
    context.Run();
    ID3D12CommandList* open[] = {context.list};
    context.queue->ExecuteCommandLists(1, open); // still open
    // One for each misuse: the stale view, the slot never written, the copy between 2x2 and 3x2,
    // and the list that was still open.
    EXPECT_EQ(D3D12Test::GetRejectedCommandCount() - rejected, 4u);
    other->Release();
    small->Release();
}

// Resources are registered and looked up without a lock: made and released from several
// threads at once, each live buffer has its own address and is found by its views; a released
// one is not, and a view of it stays stale after its registry slot has been handed out again.
TEST_F(D3D12Test_, ResourceLookupsAcrossThreadsAndReusedSlots)
{
    Context context;
    // The log must start empty, because viewAccepted reads an empty log as success.
    D3D12Test::TakeDeviceErrors();
    // Called from several threads at once. It shares only the device and keeps everything else in
    // locals.
    auto makeBuffer = [&context]() {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* buffer = nullptr;
        EXPECT_EQ(context.device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                          &buffer),
                  S_OK);
        return buffer;
    };
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4, 0, 0};
    ID3D12DescriptorHeap* views = nullptr;
    ASSERT_EQ(context.device->CreateDescriptorHeap(&heapDesc, &views), S_OK);
    // A constant-buffer view is written only over a live buffer: a device error otherwise.
    auto viewAccepted = [&](uint64_t address) {
        // Covers the whole 256-byte buffer, and constant-buffer view sizes must be multiples of
        // 256. Each call overwrites the same slot and drains the error log, so this is called only
        // after the threads have joined.
        D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{address, 256};
        context.device->CreateConstantBufferView(&cbv, views->GetCPUDescriptorHandleForHeapStart());
        return D3D12Test::TakeDeviceErrors().empty();
    };

    // Even turns keep their buffer and odd turns release it, so each thread keeps 250 and the four
    // keep 1000 together.
    constexpr int kThreads = 4, kPerThread = 500;
    // Sized before the threads start and indexed by thread, so each thread appends to its own
    // vector and no lock is needed.
    std::vector<std::vector<ID3D12Resource*>> kept(kThreads);
    std::vector<std::vector<uint64_t>> releasedAddresses(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                ID3D12Resource* buffer = makeBuffer();
                if (i % 2)
                {
                    // Read before the release, because the buffer must not be touched after it.
                    releasedAddresses[t].push_back(buffer->GetGPUVirtualAddress());
                    buffer->Release();
                }
                else
                    kept[t].push_back(buffer);
            }
        });
    // The vectors are read only after every thread has finished.
    for (std::thread& thread : threads)
        thread.join();
    // A set drops duplicates, so two live buffers at one address would leave it smaller than the
    // number kept.
    std::set<uint64_t> liveAddresses;
    for (const auto& buffers : kept)
        for (ID3D12Resource* buffer : buffers)
        {
            ASSERT_NE(buffer->GetGPUVirtualAddress(), 0u);
            liveAddresses.insert(buffer->GetGPUVirtualAddress());
            ASSERT_TRUE(viewAccepted(buffer->GetGPUVirtualAddress()));
        }
    EXPECT_EQ(liveAddresses.size(), size_t(kThreads * kPerThread / 2)) << "every live buffer has its own address";
    // The address of a released buffer may since have been given to a live one, and a view there
    // is rightly accepted. Such addresses are skipped, and the remaining ones must be refused.
    for (const auto& addresses : releasedAddresses)
        for (uint64_t address : addresses)
            ASSERT_FALSE(liveAddresses.count(address) == 0 && viewAccepted(address)) << "a released buffer is found";

    // A render-target view of a released texture, then enough textures like it made and
    // released for every released slot to be handed out again: the view still names nothing
    // (were it to name the texture now in its slot, the clear would pass).
    auto makeTarget = [&context]() {
        return context.Texture(D3D12_HEAP_TYPE_DEFAULT, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM,
                               D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    };
    // The view is written while the texture is alive, then the texture goes and its slot becomes
    // free for reuse.
    ID3D12Resource* texture = makeTarget();
    context.device->CreateRenderTargetView(texture, nullptr, context.View(0));
    texture->Release();
    std::vector<ID3D12Resource*> churn;
    // The first round fills 3000 slots. The second gives them back and fills 3000 again, and these
    // stay alive through the clear, so the old slot should hold a live texture when the stale view
    // is used.
    for (int round = 0; round < 2; ++round)
    {
        for (ID3D12Resource* target : churn)
            target->Release();
        churn.clear();
        for (int i = 0; i < 3000; ++i)
            churn.push_back(makeTarget());
    }
    // Read after the churn, so that the difference covers the one clear alone.
    const uint64_t rejected = D3D12Test::GetRejectedCommandCount();
    const FLOAT white[4] = {1, 1, 1, 1};
    context.list->ClearRenderTargetView(context.View(0), white, 0, nullptr);
    context.Run();
    EXPECT_EQ(D3D12Test::GetRejectedCommandCount() - rejected, 1u) << "the stale view is refused";
    for (ID3D12Resource* target : churn)
        target->Release();
    for (const auto& buffers : kept)
        for (ID3D12Resource* buffer : buffers)
            buffer->Release();
    views->Release();
    // Leaves the error log empty for whatever runs next.
    D3D12Test::TakeDeviceErrors();
}

// Map is free-threaded: the first maps of a fresh buffer from several threads at once make its
// storage once, and every thread gets the same zeroed bytes (the storage was once made twice).
TEST_F(D3D12Test_, FirstMapsFromSeveralThreadsShareOneStorage)
{
    Context context;
    constexpr int kThreads = 8;
    // A race depends on timing, so it is tried on 20 fresh buffers, none of them mapped before.
    for (int round = 0; round < 20; ++round)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 1 << 16, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* buffer = nullptr;
        ASSERT_EQ(context.device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                          &buffer),
                  S_OK);
        // A starting gate: each thread counts itself in and spins until the count reaches zero, so
        // all eight call Map at nearly the same moment.
        std::atomic<int> waiting{kThreads};
        // Each thread writes only its own element, and the elements are read after the join.
        void* mapped[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                {
                }
                EXPECT_EQ(buffer->Map(0, nullptr, &mapped[t]), S_OK);
            });
        for (std::thread& thread : threads)
            thread.join();
        // The same pointer everywhere means one storage. Two storages would give at least one
        // thread another address.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(mapped[t], mapped[0]);
        const auto* bytes = static_cast<const uint8_t*>(mapped[0]);
        // Stops the test before the scan below would read through a null pointer.
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::all_of(bytes, bytes + (1 << 16), [](uint8_t b) { return b == 0; }));
        buffer->Release();
    }
}

// Storage made where the C library's heap holds a block it once freed still takes no memory
// until it is written: once a large block was freed, the library serves blocks of up to that
// size from its heap and zeroes a reused one by writing every page (the game's targets and
// pages then took memory as soon as they were made, and kept it after they were released).
TEST_F(D3D12Test_, StorageMadeAfterLargeBlocksCameAndWentTakesNoPagesUntilWritten)
{
    Context context;
    // 31 MiB and 20 MiB. The second block below is 21 MiB: under the limit raised by the first,
    // and large enough for the storage to be carved out of it.
    constexpr size_t kLarge = 31u << 20, kStorage = 20u << 20; // more than the device keeps for reuse
    // A freed large block raises the library's limit for its heap; a block under it, written and
    // freed, stays in the heap (volatile: the compiler keeps the allocations).
    char* volatile block = new char[kLarge];
    block[0] = 1;
    delete[] block;
    block = new char[kStorage + (1u << 20)];
    // One write in every 4096 bytes touches each page without filling the block.
    for (size_t at = 0; at < kStorage + (1u << 20); at += 4096)
        block[at] = 1; // a byte a page makes it resident
    delete[] block;
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_READBACK, 0, 0, 1, 1};
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, kStorage, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                             D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
    ID3D12Resource* buffer = nullptr;
    ASSERT_EQ(
        context.device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &buffer),
        S_OK);
    void* mapped = nullptr;
    // Mapping makes sure the storage exists before it is measured.
    ASSERT_EQ(buffer->Map(0, nullptr, &mapped), S_OK);
    const uint64_t written = D3D12Test::WrittenStorageBytes(buffer);
    // UINT64_MAX means the count is not available here. The buffer is released first because
    // GTEST_SKIP returns from the test, and TearDown still compares the object count.
    if (written == UINT64_MAX)
    {
        buffer->Release();
        GTEST_SKIP() << "the system does not say which pages are written";
    }
    // A sixteenth of 20 MiB, or 1.25 MiB, is allowed for pages touched along the way. Zeroing by
    // hand would write all 20.
    EXPECT_LT(written, uint64_t(kStorage / 16)) << "the storage was written as it was made";
    const auto* bytes = static_cast<const uint8_t*>(mapped);
    // The step is slightly less than a page, so every page is read at least once and the offset
    // within it shifts by 3 each time.
    for (size_t at = 0; at < kStorage; at += 4093)
        ASSERT_EQ(bytes[at], 0) << "at " << at;
    buffer->Release();
}

// Follows one swap chain from creation through presenting, resizing and fullscreen to the loss of
// its window.
TEST_F(D3D12Test_, SwapChainOnTheHeadlessWindow)
{
    // Starts from a clean window state. The class has to be registered before a window of it can
    // be created.
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("D3D12Test", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "D3D12Test", u"test", Window::WS_POPUP, 0, 0, 320, 200);
    ASSERT_NE(window, 0u);
    Context context;
    IDXGIFactory4* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
    // Width and height stay zero, which asks for the size of the window.
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    IDXGISwapChain3* chain = nullptr;
    // No window was created under this handle, so the chain is refused.
    EXPECT_EQ(factory->CreateSwapChainForHwnd(context.queue, window + 100, &desc, nullptr, nullptr, &chain),
              DXGI_ERROR_INVALID_CALL);
    ASSERT_EQ(factory->CreateSwapChainForHwnd(context.queue, window, &desc, nullptr, nullptr, &chain), S_OK);
    DXGI_SWAP_CHAIN_DESC1 seen{};
    chain->GetDesc1(&seen);
    EXPECT_EQ(seen.Width, 320u); // the window's client size
    EXPECT_EQ(seen.Height, 200u);

    // With two buffers the index alternates: 0, then 1 after the first present, then 0 again.
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u);
    EXPECT_EQ(chain->Present(1, 0), S_OK);
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 1u);
    EXPECT_EQ(chain->Present(0, 0), S_OK);
    EXPECT_EQ(chain->GetCurrentBackBufferIndex(), 0u);
    EXPECT_EQ(chain->GetPresentCount(), 2u);
    // This failure is lifted again on its own, because the chain has to keep working for the steps
    // that follow.
    D3D12Test::SetFailure(D3D12Test::Failure::Present, true);
    EXPECT_EQ(chain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    D3D12Test::SetFailure(D3D12Test::Failure::Present, false);

    // A held buffer blocks the resize until it is released.
    ID3D12Resource* buffer = nullptr;
    ASSERT_EQ(chain->GetBuffer(1, &buffer), S_OK);
    EXPECT_EQ(buffer->GetDesc().Width, 320u);
    // A count of 0 keeps the present number of buffers and the unknown format keeps the present
    // format, so only the size would change.
    EXPECT_EQ(chain->ResizeBuffers(0, 640, 480, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    buffer->Release();
    // Growing to three buffers makes index 2 valid and leaves 3 as the first invalid one.
    ASSERT_EQ(chain->ResizeBuffers(3, 640, 480, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    ASSERT_EQ(chain->GetBuffer(2, &buffer), S_OK);
    EXPECT_EQ(buffer->GetDesc().Width, 640u);
    EXPECT_EQ(buffer->GetDesc().Height, 480u);
    buffer->Release();
    EXPECT_EQ(chain->GetBuffer(3, &buffer), DXGI_ERROR_INVALID_CALL);
    // A flip-model chain needs at least two buffers.
    EXPECT_EQ(chain->ResizeBuffers(1, 640, 480, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);

    IDXGIOutput* output = nullptr;
    ASSERT_EQ(chain->GetContainingOutput(&output), S_OK);
    output->Release();
    D3D12Test::SetOutputs(nullptr, 0);
    EXPECT_EQ(chain->GetContainingOutput(&output), DXGI_ERROR_NOT_FOUND);
    // The variable still held the output released above, so null shows that the failing call
    // writes it.
    EXPECT_EQ(output, nullptr);
    // The fixture does not restore outputs, so it is done here.
    D3D12Test::ResetOutputs();

    // Starts at 1, so the expected 0 has to be written by the call.
    BOOL fullscreen = 1;
    chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_EQ(fullscreen, 0);
    chain->SetFullscreenState(1, nullptr);
    chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_EQ(fullscreen, 1);

    Window::DestroyWindow(window);
    EXPECT_EQ(chain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED); // the window is gone

    // Set only now, because the first chain had to be created normally. A new window is made so
    // that the refusal comes from the injected failure and not from the destroyed window.
    D3D12Test::SetFailure(D3D12Test::Failure::CreateSwapChain, true);
    window = Window::CreateWindowEx(0, "D3D12Test", u"test", Window::WS_POPUP, 0, 0, 320, 200);
    IDXGISwapChain3* refused = nullptr;
    EXPECT_TRUE(FAILED(factory->CreateSwapChainForHwnd(context.queue, window, &desc, nullptr, nullptr, &refused)));
    EXPECT_EQ(refused, nullptr);
    chain->Release();
    factory->Release();
    // Clears away the second window and the class once the chain is released.
    Window::ResetForTests();
}

TEST_F(D3D12Test_, FencesCompleteWhenSignalled)
{
    Context context;
    ID3D12Fence* fence = nullptr;
    ASSERT_EQ(context.device->CreateFence(0, 0, &fence), S_OK);
    // Nothing else is queued, and the value is expected to be visible as soon as the call returns.
    EXPECT_EQ(context.queue->Signal(fence, 5), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 5u);
    // A null event asks the call itself to wait. The value 5 has already been reached, so it
    // returns at once.
    EXPECT_EQ(fence->SetEventOnCompletion(5, nullptr), S_OK);
    fence->Release();
}
} // namespace
