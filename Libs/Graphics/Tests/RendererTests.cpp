/*
 * Runs the whole renderer against a test D3D12 device and checks textures, depth targets, buffers,
 * constant sets and shader packages through their handles, then by reading bytes or descriptions
 * back from the device. Tests that start the renderer themselves open a small window, start, make
 * resources and shut down; the fixture tests leave starting and stopping to StartedRendererTest.
 * Two steps drive most checks: IncFrame ends a frame, runs queued uploads and moves dynamic
 * resources to their next slice, while FlushResources reaps released handles. Handle lists, vertex
 * strides, adapters and the window class are shared by the whole process, so a test has to give
 * back what it takes, and checks on exact handle numbers need emptied lists first.
 */
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/TranslationSources.h"
#include "Graphics/FrameStatistics.h"
#include "Graphics/Renderer.h"
#include "Graphics/ResourceList.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Graphics/VertexFormatStrides.h"

#include "D3D12/D3D12Test.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "Texture/Texture.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Walks one renderer through its life: a start that fails, a good start, resource creation, a
// frame, a resize, a failed present, and a shutdown that has to bring the device back to the
// object count it began with.
TEST(RendererResourcesTest, StartRenderReadBackAndShutDown)
{
    // A named object, so it lasts until the test ends. An unnamed temporary would be destroyed at
    // the end of this statement, before the renderer starts.
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    // The baseline for both leak checks: once after the start that fails and once after the final
    // shutdown.
    int64_t live = D3D12Test::GetLiveObjectCount();

    Graphics::Renderer::StartupParams description;

    description.windowed = 1;
    description.window = window;
    description.width = 64;
    description.height = 48;
    // A start that fails late (no swap chain) leaves nothing behind and the next one starts.
    D3D12Test::SetFailure(D3D12Test::Failure::CreateSwapChain, true);
    EXPECT_NE(Graphics::Renderer::Startup(description), 0);
    D3D12Test::SetFailure(D3D12Test::Failure::CreateSwapChain, false);
    // Compared before the next start, while whatever a failed start kept would still stand out.
    // The failure switch is already off again, or the start below would fail as well.
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
    EXPECT_EQ(Graphics::Renderer::Startup(description), 0) << "a second start is a no-op";
    EXPECT_EQ(Graphics::Renderer::GetCapabilities().gpuNodeCount, 1u);
    EXPECT_STREQ(Graphics::Renderer::GetCapabilities().description, "Aurevant Software Device");
    EXPECT_FALSE(Graphics::Renderer::GetFullscreenFlag());
    EXPECT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));

    Graphics::RenderTextureDesc color{.width = 64, .height = 48, .samples = 4, .format = 24};
    Graphics::TextureHandle primary = Graphics::Renderer::CreateRenderTexture(color, "PrimaryColor", 0);
    Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget({.width = 64, .height = 48, .samples = 4}, 1);
    Graphics::TextureHandle view = Graphics::Renderer::CreateTextureFromDepthTarget(depth, "PrimaryDepth");
    EXPECT_NE(primary, 0);
    EXPECT_NE(depth, 0);
    EXPECT_NE(view, 0);
    // A texture handle is passed where a depth target handle is expected. The compiler accepts
    // this, so the refusal has to come at run time and shows as handle 0.
    EXPECT_EQ(Graphics::Renderer::CreateTextureFromDepthTarget(primary, "NotADepthBuffer"), 0);
    EXPECT_EQ(Graphics::Renderer::CreateRenderTexture({.width = 0, .height = 48}, "Empty", 0), 0);
    // The three are primary, depth and view. Neither the back buffer nor the two refused creations
    // add to the count.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 3u);

    Graphics::Renderer::SubmitFrame();
    EXPECT_TRUE(Graphics::Renderer::Present());
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(Graphics::Renderer::GetFrameCounter(), 1u);
    // The overlay's statistics: the frame step's memory figures and pacing, no counters.
    Graphics::ClearFrameStatistics();
    const Graphics::FrameStatistics statistics = Graphics::GetFrameStatistics();
    Graphics::Renderer::FrameStats frame;
    Graphics::Renderer::GetFrameStats(frame);
    uint64_t memory[4] = {};
    Graphics::Renderer::GetVideoMemoryInfo(memory);
    EXPECT_EQ(statistics.gpuWaitMs, frame.submissionMs);
    // The second word of GetVideoMemoryInfo is the local budget. It is also checked to be nonzero,
    // because two zeros would compare equal without showing that a figure was filled in.
    EXPECT_EQ(statistics.localBudget, memory[1]);
    EXPECT_NE(statistics.localBudget, 0u);
    EXPECT_EQ(statistics.draws, 0);
    EXPECT_TRUE(Graphics::Renderer::ResizeDXGIBuffers(32, 32));
    // The failure stays on until it is switched off, so it is cleared straight after the one
    // present that is meant to fail.
    D3D12Test::SetFailure(D3D12Test::Failure::Present, true);
    EXPECT_FALSE(Graphics::Renderer::Present());
    D3D12Test::SetFailure(D3D12Test::Failure::Present, false);

    Graphics::Renderer::ReleaseTexture(view);
    Graphics::Renderer::ReleaseTexture(primary);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
    // The UI's shared shader-set instances are live while the renderer runs, and are made again
    // once the instance list they came from is cleared.
    const auto liveUISet = [](const char* name) {
        // The null check comes first because the later conditions read through the pointer.
        // Liveness alone would not be enough: the instance must also still belong to the set's own
        // package, and a second lookup must give the same instance instead of making another.
        const Graphics::ShaderSet* set = Graphics::ShaderSet::Find(name);
        Graphics::PackageInstanceInfo info{};
        return set && Graphics::ResourceList::Get(Graphics::ResourceKind::ShaderInstance).IsLive(set->instance) &&
               Graphics::GetShaderSetInfo(set->instance, info) && info.package == set->package &&
               Graphics::ShaderSet::Find(name)->instance == set->instance;
    };
    EXPECT_TRUE(liveUISet("MenuShader"));
    Graphics::Renderer::Shutdown();
    EXPECT_TRUE(liveUISet("MenuShader"));
    Graphics::ShutdownResources();
    EXPECT_TRUE(liveUISet("MenuShader"));
    EXPECT_TRUE(liveUISet("FontShader"));
    // After the shutdown the getters answer with empty values: back buffer handle 0, no nodes and
    // an empty description. They can still be called without a device.
    EXPECT_EQ(Graphics::Renderer::GetBackBuffer(), 0);
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    EXPECT_EQ(Graphics::Renderer::GetCapabilities().gpuNodeCount, 0u) << "no device is open";
    EXPECT_STREQ(Graphics::Renderer::GetCapabilities().description, "");
    Window::ResetForTests();
}
} // namespace

namespace
{
// Runs a table of requested shapes against the shapes the records should report, then checks the
// limits of views and how long a view keeps its source's resource.
TEST(RendererResourcesTest, RenderTexturesResolveMipsSamplesAndViews)
{
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);

    struct Case
    {
        // The first row is what is asked for and the second what the record must hold. Zero mips
        // asks for the full chain and zero samples means one.
        uint32_t width, height, mips, samples, quality, flags;
        uint32_t wantMips, wantSamples, wantQuality;
        bool unorderedAccess;
    };
    // Used for both samples and quality to ask for the best the device has. On the adapter set up
    // above that comes out as 8 samples at quality 0.
    constexpr uint32_t kHighest = Graphics::kHighestSupported;
    // The chain length follows the larger side: 1024 can be halved ten times before it reaches 1,
    // which gives 11 mips for 1024x512. A fixed sample count of 4 is kept even when the quality
    // asked for is the highest.
    const Case cases[] = {
        {1024, 512, 0, 0, 0, 0, 11, 1, 0, true}, // full chain, one sample
        {256, 256, 1, 1, 0, 0, 1, 1, 0, false},  // one mip, no unordered access
        {256, 256, 2, 1, 0, 0, 2, 1, 0, true},   // mips are written by compute passes
        {256, 256, 1, 1, 0, 2, 1, 1, 0, true},   // flag bit 1 asks for it
        {64, 64, 1, kHighest, kHighest, 0, 1, 8, 0, false},
        {64, 64, 1, 4, kHighest, 0, 1, 4, 0, false},
        {64, 64, 1, 1, 3, 0, 1, 1, 0, false}, // quality only with several samples
    };
    std::vector<Graphics::TextureHandle> made;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " mips " << test.mips << " samples "
                                        << test.samples << " flags " << test.flags);
        Graphics::RenderTextureDesc desc{.width = test.width,
                                         .height = test.height,
                                         .mipCount = test.mips,
                                         .samples = test.samples,
                                         .quality = test.quality};
        const Graphics::TextureHandle texture = Graphics::Renderer::CreateRenderTexture(desc, "Target", test.flags);
        ASSERT_NE(texture, 0);
        // Textures are kept until after the loop and released together, so all the cases are live
        // at the same time.
        made.push_back(texture);
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record));
        EXPECT_EQ(record.mipCount, test.wantMips);
        EXPECT_EQ(record.sampleCount, test.wantSamples);
        EXPECT_EQ(record.sampleQuality, test.wantQuality);
        // Over the table this is true for the targets with more than one mip and for the one with
        // flags 2. The multisampled targets and the plain single-mip ones go without.
        EXPECT_EQ(record.unorderedAccess, test.unorderedAccess);
        EXPECT_EQ(record.writable, 1);
    }
    // More mips than the size has are refused.
    EXPECT_EQ(Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4, .mipCount = 4}, "Deep", 0), 0);

    // A view of mip 2 of a 256x256 chain records 64x64 and the mips below it.
    Graphics::RenderTextureDesc chain{.width = 256, .height = 256, .mipCount = 0, .arraySize = 2};
    const Graphics::TextureHandle source = Graphics::Renderer::CreateRenderTexture(chain, "Chain", 0);
    ASSERT_NE(source, 0);
    const Graphics::TextureHandle view =
        Graphics::Renderer::CreateTextureView(source, {.firstSlice = 1, .sliceCount = 1, .firstMip = 2});
    ASSERT_NE(view, 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    EXPECT_EQ(record.width, 64u);
    EXPECT_EQ(record.height, 64u);
    // A 256x256 chain has 9 mips, from 256 down to 1. Starting at mip 2 leaves 9 - 2 = 7, and the
    // top of the view is 256 >> 2 = 64 texels wide.
    EXPECT_EQ(record.mipCount, 7u);
    EXPECT_EQ(record.arrayLayers, 1u);
    struct Bad
    {
        Graphics::TextureViewDesc desc;
        const char* what;
    };
    // The source has mips 0 to 8 and slices 0 and 1, so the entries sit just past those limits.
    // Slice 1 with a count of 2 would end at 3 of 2 slices, and mip 2 with a count of 8 would end
    // at 10 of 9 mips.
    const Bad bad[] = {{{.firstMip = 9}, "mip past the chain"},
                       {{.firstSlice = 2}, "slice past the array"},
                       {{.firstSlice = 1, .sliceCount = 2}, "slices past the array"},
                       {{.sliceCount = 0}, "no slice"},
                       {{.firstMip = 2, .mipCount = 8}, "mips past the chain"}};
    for (const Bad& test : bad)
        EXPECT_EQ(Graphics::Renderer::CreateTextureView(source, test.desc), 0) << test.what;
    EXPECT_EQ(Graphics::Renderer::CreateTextureView(0, {}), 0);
    // A texture over a depth target records the target's format, size, samples and layers.
    const Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget({.width = 32, .height = 16, .arraySize = 0, .samples = 4}, 1);
    const Graphics::TextureHandle depthView = Graphics::Renderer::CreateTextureFromDepthTarget(depth, "Depth");
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(depthView, record));
    EXPECT_EQ(record.format, 45u);
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(record.height, 16u);
    EXPECT_EQ(record.sampleCount, 4u);
    // The target was asked for with an array size of 0, which counts as a single layer.
    EXPECT_EQ(record.arrayLayers, 1u);
    EXPECT_EQ(record.writable, 1);
    Graphics::Renderer::ReleaseTexture(depthView);
    Graphics::Renderer::ReleaseDepthTarget(depth);

    // The view keeps the shared resource alive after the source goes.
    Graphics::Renderer::ReleaseTexture(source);
    EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    Graphics::Renderer::ReleaseTexture(view);
    for (Graphics::TextureHandle texture : made)
        Graphics::Renderer::ReleaseTexture(texture);
    // The count falls with the releases themselves; no FlushResources is needed before this check.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
    Graphics::Renderer::Shutdown();
    Window::ResetForTests();
}
} // namespace

namespace
{
// Constant sets of a running renderer live in the resource manager: a map hands out this
// frame's slice, the device view follows it, and a shutdown frees it all.
TEST(RendererResourcesTest, ConstantSetsTakeAFreshSliceEachFrameWhileTheRendererRuns)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    // Taken before the refused start below, so the same baseline serves the check after that
    // failure and the one after the final shutdown.
    const int64_t live = D3D12Test::GetLiveObjectCount();
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    {
        // An adapter the renderer cannot use refuses the start and keeps nothing.
        GraphicsTest::RendererLogCapture log;
        // The setup is handed over by address, and the adapters are reset while it is still in
        // scope. The reset also has to come before the next start, which needs a usable adapter.
        D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
        setup.lacksAdapter3 = true;
        D3D12Test::SetAdapterSetups(&setup, 1);
        EXPECT_EQ(Graphics::Renderer::Startup(description), 1);
        D3D12Test::ResetAdapters();
        EXPECT_EQ(Graphics::Renderer::GetBackBuffer(), 0);
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
        EXPECT_EQ(log.CountContaining("Failed to create DXGI adapter or device!"), 1u);
    }
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);

    const uint16_t set = Graphics::Renderer::CreateConstantSet(2, 240);
    ASSERT_NE(set, 0);
    Graphics::BufferRecord info{};
    ASSERT_TRUE(Graphics::Renderer::GetConstantSetInfo(set, info));
    // The record keeps the 240 bytes asked for, while the device view below is rounded up to 256,
    // the alignment D3D12 requires for constant buffer views.
    EXPECT_EQ(info.words[1], 240u);
    // Held by reference, so the address read in the loop below is the current one after each map
    // without fetching the record again.
    const Graphics::BufferHandleRecord& record = Graphics::GetConstantBufferRecord(set);
    EXPECT_EQ(record.view.size, 256u);

    // Three slices of 256 bytes, one per frame, then round again.
    uint8_t* slices[4] = {};
    uint64_t addresses[4] = {};
    // Four frames over three slices: frames 0, 1 and 2 each get their own, and frame 3 comes back
    // to the slice of frame 0. Keeping frames apart lets the CPU write new constants while the GPU
    // may still read those of earlier frames.
    for (int frame = 0; frame < 4; ++frame)
    {
        slices[frame] = Graphics::Renderer::MapBuffer(set);
        ASSERT_NE(slices[frame], nullptr) << "frame " << frame;
        EXPECT_EQ(Graphics::Renderer::MapBuffer(set), slices[frame]) << "same frame, same slice";
        slices[frame][0] = uint8_t(frame + 1);
        // Read after the map, because the map is what moves the device address to this frame's
        // slice.
        addresses[frame] = record.address.gpuAddress[0];
        EXPECT_NE(addresses[frame], 0u);
        Graphics::Renderer::IncFrame();
    }
    EXPECT_NE(slices[1], slices[0]);
    EXPECT_NE(slices[2], slices[1]);
    // Neighbouring slices lie 256 bytes apart, the aligned size, and not the 240 asked for.
    EXPECT_EQ(addresses[2] - addresses[1], 256u);
    EXPECT_EQ(slices[3], slices[0]);
    EXPECT_EQ(addresses[3], addresses[0]);

    // Initial bytes reach the slice a map in the same frame hands out.
    const uint32_t bytes[4] = {7, 8, 9, 10};
    const uint32_t size = sizeof(bytes);
    const uint16_t filled = Graphics::Renderer::CreateConstantSetWithData(0, &size, bytes);
    ASSERT_NE(filled, 0);
    const uint8_t* mapped = Graphics::Renderer::MapBuffer(filled);
    ASSERT_NE(mapped, nullptr);
    // No IncFrame lies between the creation and this map. The initial bytes must already be in the
    // slice, since a dynamic set does not wait for an upload.
    EXPECT_EQ(std::memcmp(mapped, bytes, size), 0);
    // GPU-local sets take their bytes through an upload and cannot be mapped.
    const uint16_t gpuLocal = Graphics::Renderer::CreateConstantSetWithData(1, &size, bytes);
    ASSERT_NE(gpuLocal, 0);
    // The failed map does not mean the set has no storage: its device address, checked next, is
    // nonzero.
    EXPECT_EQ(Graphics::Renderer::MapBuffer(gpuLocal), nullptr);
    EXPECT_NE(Graphics::GetConstantBufferRecord(gpuLocal).address.gpuAddress[0], 0u);

    // A released set's storage goes at the frame end that reaps its handle.
    EXPECT_EQ(Graphics::Renderer::ReleaseConstantSet(filled), 0u);
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::GetConstantBufferRecord(filled).view.allocation, nullptr);
    // Reaping one set must not touch the others; the set made first was not released and keeps its
    // allocation.
    EXPECT_NE(Graphics::GetConstantBufferRecord(set).view.allocation, nullptr);

    Graphics::Renderer::Shutdown();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    // The storage went with the device: the map fails instead of writing into freed memory.
    EXPECT_EQ(Graphics::Renderer::MapBuffer(set), nullptr);
    // Without a running renderer the bytes live in CPU memory and stay put across frames.
    const uint16_t offline = Graphics::Renderer::CreateConstantSet(2, 64);
    ASSERT_NE(offline, 0);
    uint8_t* first = Graphics::Renderer::MapBuffer(offline);
    Graphics::Renderer::IncFrame();
    // There are no slices to rotate through without a device, so the same pointer comes back after
    // the frame step, unlike in the loop above.
    EXPECT_EQ(Graphics::Renderer::MapBuffer(offline), first);
    // Shutdown takes the device storage but not these handles, so they are given back here. The
    // set called filled is left out because it was already released above.
    for (uint16_t handle : {set, gpuLocal, offline})
        Graphics::Renderer::ReleaseConstantSet(handle);
    Graphics::Renderer::FlushResources();
    Window::ResetForTests();
}

// Covers dynamic buffers, which can be mapped and move between slices, and GPU-only ones, which
// change through uploads, from creation to the shutdown that takes their storage.
TEST(RendererResourcesTest, IndexAndVertexBuffersLiveInDeviceStorageWhileTheRendererRuns)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    const int64_t live = D3D12Test::GetLiveObjectCount();
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));
    constexpr uint32_t kFormat = 41;
    // The stride has to be known before the vertex buffer is made, since its size is derived from
    // it: 2 vertices of 8 bytes are 16 bytes. The table outlives the test, so the entry goes back
    // to 0 at the end.
    Graphics::RegisterVertexFormatStride(kFormat, 8);
    GraphicsTest::RendererLogCapture log;

    // The full-screen quad made at package load reads back once the frame's uploads ran.
    Graphics::Renderer::IncFrame();
    const std::vector<uint8_t> quad = Graphics::Renderer::ReadIndexBufferData(1);
    const uint16_t quadIndices[6] = {2, 1, 0, 3, 1, 2};
    // Six 16-bit indices are 12 bytes. The size check is fatal because the comparison after it
    // would read past a shorter result.
    ASSERT_EQ(quad.size(), sizeof(quadIndices));
    EXPECT_EQ(std::memcmp(quad.data(), quadIndices, sizeof(quadIndices)), 0);
    EXPECT_NE(Graphics::GetVertexBufferRecord(1).address.gpuAddress[0], 0u);

    // A dynamic vertex buffer: its initial bytes at once, then a fresh slice per frame; a draw
    // reads the slice mapped last.
    const uint32_t initial[4] = {1, 2, 3, 4};
    const uint32_t vertices = Graphics::Renderer::CreateVertexBuffer(1, kFormat, 2, initial, 0, 0);
    // Handle 1 belongs to the full-screen quad made with the package, so buffers made by the test
    // start at 2.
    ASSERT_GE(vertices, 2u);
    const Graphics::BufferHandleRecord& record = Graphics::GetVertexBufferRecord(vertices);
    // The first view word is the stride and the second the size in bytes: 2 vertices of 8 bytes.
    EXPECT_EQ(record.address.view[0], 8u);
    EXPECT_EQ(record.address.view[1], 16u);
    EXPECT_EQ(
        Graphics::Renderer::ReadVertexBufferData(vertices),
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(initial), reinterpret_cast<const uint8_t*>(initial + 4)));
    uint8_t* slices[2] = {};
    uint64_t addresses[2] = {};
    for (int frame = 0; frame < 2; ++frame)
    {
        slices[frame] = Graphics::Renderer::MapVertexBuffer(vertices);
        ASSERT_NE(slices[frame], nullptr);
        std::memset(slices[frame], 0x10 + frame, 16);
        addresses[frame] = record.address.gpuAddress[0];
        // The read returns the slice mapped last, so the bytes just written show up before the
        // frame ends.
        EXPECT_EQ(Graphics::Renderer::ReadVertexBufferData(vertices), std::vector<uint8_t>(16, uint8_t(0x10 + frame)));
        Graphics::Renderer::IncFrame();
    }
    EXPECT_NE(slices[0], slices[1]);
    // Vertex slices are packed at the buffer's own size of 16 bytes; they are not padded to 256 as
    // the constant sets are.
    EXPECT_EQ(addresses[1] - addresses[0], 16u);
    const uint32_t update[4] = {9, 9, 9, 9};
    EXPECT_TRUE(Graphics::Renderer::UpdateVertexBuffer(vertices, update));
    EXPECT_EQ(std::memcmp(Graphics::Renderer::ReadVertexBufferData(vertices).data(), update, 16), 0);
    // The update moved on to another slice. Writing over the one mapped in the previous frame
    // could change data the GPU still reads.
    EXPECT_NE(record.address.gpuAddress[0], addresses[1]);

    // A GPU-only index buffer cannot be mapped; an update gives it new storage with the bytes.
    const uint16_t indices[3] = {0, 1, 2};
    const uint32_t indexHandle = Graphics::Renderer::CreateIndexBuffer(0, 0, 3, indices, 0, 2);
    ASSERT_GE(indexHandle, 2u);
    const Graphics::BufferHandleRecord& indexRecord = Graphics::GetIndexBufferRecord(indexHandle);
    // The 16-bit indices give 57 here, and the recreate with 32-bit indices further down gives 42.
    EXPECT_EQ(indexRecord.address.view[0], 57u);
    EXPECT_EQ(indexRecord.view.flags, 2u);
    EXPECT_EQ(Graphics::Renderer::MapIndexBuffer(indexHandle), nullptr);
    EXPECT_EQ(log.CountContaining("Buffer map operation has failed"), 1u);
    // Copied by value on purpose. The record is a reference that changes with the update, so
    // without the copy there would be nothing left to compare with.
    const uint64_t firstAddress = indexRecord.address.gpuAddress[0];
    const uint16_t reversed[3] = {2, 1, 0};
    EXPECT_TRUE(Graphics::Renderer::UpdateIndexBuffer(indexHandle, reversed));
    EXPECT_NE(indexRecord.address.gpuAddress[0], firstAddress);
    // The new bytes of a GPU-only buffer arrive through an upload that runs at the frame end, so
    // reading them back has to wait for this step.
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(std::memcmp(Graphics::Renderer::ReadIndexBufferData(indexHandle).data(), reversed, 6), 0);
    // A recreate keeps the handle over new storage of the new size.
    const uint32_t wide[2] = {5, 6};
    EXPECT_TRUE(Graphics::Renderer::RecreateIndexBuffer(indexHandle, 1, 1, 2, wide, 0, 0));
    EXPECT_EQ(indexRecord.address.view[0], 42u);
    // Read without a frame step in between: the recreate made the buffer a dynamic one, whose
    // bytes are in place at once. Two 32-bit indices are 8 bytes.
    EXPECT_EQ(std::memcmp(Graphics::Renderer::ReadIndexBufferData(indexHandle).data(), wide, 8), 0);

    // Released buffers lose their storage at the frame end that reaps them.
    EXPECT_EQ(Graphics::Renderer::ReleaseIndexBuffer(indexHandle), 0u);
    Graphics::Renderer::FlushResources();
    // The record can still be read after its handle was reaped; what is gone is the allocation.
    // The vertex buffer, which was not released, keeps its own.
    EXPECT_EQ(indexRecord.view.allocation, nullptr);
    EXPECT_NE(record.view.allocation, nullptr);

    // The storage goes with the device: maps fail and nothing is read from freed memory.
    Graphics::Renderer::Shutdown();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    // The handle is still unreleased here, so the null comes from the missing device storage and
    // not from an unknown handle.
    EXPECT_EQ(Graphics::Renderer::MapVertexBuffer(vertices), nullptr);
    EXPECT_TRUE(Graphics::Renderer::ReadVertexBufferData(vertices).empty());
    Graphics::Renderer::ReleaseVertexBuffer(vertices);
    Graphics::Renderer::FlushResources();
    Graphics::RegisterVertexFormatStride(kFormat, 0);
    Window::ResetForTests();
}

// FNV-1a 32 over raw bytes (the Python fixture prints the same for its expected textures).
uint32_t BuiltInBytesHash(const std::vector<uint8_t>& bytes)
{
    return Platform::HashBytesFNV1a(bytes.data(), bytes.size());
}

// Compares each built-in texture on the device with sizes and hashes printed by a script, then
// tries which handles can be given a new image.
TEST(RendererResourcesTest, BuiltInTexturesHoldTheirImagesOnTheDevice)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    const int64_t live = D3D12Test::GetLiveObjectCount();
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    {
        // The capture covers the start alone, so that its log lines can be printed if the start
        // fails.
        GraphicsTest::RendererLogCapture log;
        ASSERT_EQ(Graphics::Renderer::Startup(description), 0) << ::testing::PrintToString(log.Lines());
    }
    Graphics::Renderer::IncFrame(); // the uploads run at the frame end

    // Expected: an independent computation of every texture from its description alone.
    const std::string command = std::string("python3 ") + GRAPHICS_TESTS_DIR + "/builtin_textures.py";
    // popen starts a shell, so a non-null pipe does not prove that the script ran. If python3 is
    // missing, the loop reads nothing, and the exit status and the count below fail instead.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    uint32_t expectedCount = 0;
    uint32_t handle = 0;
    size_t size = 0;
    unsigned hash = 0;
    // Each line holds a handle, a size in bytes and a hash in hexadecimal. The loop ends at the
    // end of the output and also at the first line that does not parse.
    while (std::fscanf(pipe, "%u %zu %x", &handle, &size, &hash) == 3)
    {
        ++expectedCount;
        const std::vector<uint8_t> bytes = Graphics::Internal::ReadTextureResourceBytes(handle);
        EXPECT_EQ(bytes.size(), size) << Graphics::Internal::GetBuiltInTexture(handle).name;
        EXPECT_EQ(BuiltInBytesHash(bytes), hash) << Graphics::Internal::GetBuiltInTexture(handle).name;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Without this count, a script that stopped early would pass with only some of the textures
    // compared.
    EXPECT_EQ(expectedCount, Graphics::Internal::kBuiltInTextureCount);

    // Recreation is for built-in handles and live texture-list handles only.
    uint32_t texels[16];
    std::fill(std::begin(texels), std::end(texels), 0x11223344u);
    Texture::ImageDesc image{};
    // A flat 4x4 image at 4 bytes a texel uses the 16 words, 64 bytes in all. They share one value
    // that the comparison after the frame step looks for.
    image.Init(texels, 0, 28, 4, 4, 1, 1);
    EXPECT_TRUE(Graphics::Renderer::RecreateTextureFromImage(8, image, 1, "replaced"));
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(8),
              std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(texels),
                                   reinterpret_cast<const uint8_t*>(texels) + sizeof(texels)));
    EXPECT_FALSE(Graphics::Renderer::RecreateTextureFromImage(11, image, 1, "never handed out"));
    // The back buffer is a live handle from the texture list, yet it is refused: its resource
    // comes from the swap chain and cannot be replaced by an image.
    EXPECT_FALSE(Graphics::Renderer::RecreateTextureFromImage(Graphics::Renderer::GetBackBuffer(), image, 1,
                                                              "the swap chain's"));
    Texture::ImageDesc empty{};
    EXPECT_FALSE(Graphics::Renderer::RecreateTextureFromImage(8, empty, 1, "no pixels"));

    // The built-in resources go with the device.
    Graphics::Renderer::Shutdown();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    // With the device gone a read gives an empty vector, and the recreate that worked on handle 8
    // earlier is now refused.
    EXPECT_TRUE(Graphics::Internal::ReadTextureResourceBytes(0).empty());
    EXPECT_FALSE(Graphics::Renderer::RecreateTextureFromImage(8, image, 1, "stopped"));
    Window::ResetForTests();
}

// Follows image textures from the handle numbers they get to the bytes on the device, through
// arrays, release, reuse of a handle and shutdown.
TEST(RendererResourcesTest, ImageTexturesTakeDeviceResourcesAfterTheBackBuffer)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    const int64_t live = D3D12Test::GetLiveObjectCount();
    // The exact numbers checked below, 10 to 13 for textures and 1 for the depth target, hold only
    // when the lists are empty. Handles left by earlier tests would shift them.
    Graphics::ShutdownResources(); // fresh lists, as at program start
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);

    uint32_t texels[6 * 16];
    // Every texel gets its own value. The largest, 96 times the base, still fits in 32 bits, so
    // faces or slices stored in the wrong order cannot compare equal.
    for (uint32_t i = 0; i < 6 * 16; ++i)
        texels[i] = 0x01020304u * (i + 1);
    Texture::ImageDesc flat{};
    flat.Init(texels, 0, 28, 4, 4, 1, 1);
    Texture::ImageDesc cube{};
    // The second argument is 0 for a flat image and 2 for a cube. The cube takes six faces one
    // after the other from the same array: 6 * 64 = 384 bytes, while the flat image takes the
    // first 64.
    cube.Init(texels, 2, 28, 4, 4, 1, 1);
    const Graphics::TextureHandle first = Graphics::Renderer::CreateTextureFromImage(flat, "flat");
    const Graphics::TextureHandle faces = Graphics::Renderer::CreateTextureFromImage(cube, "cube");
    // The swap chain took the texture list's first handle at start-up.
    EXPECT_EQ(Graphics::Renderer::GetBackBuffer(), 10);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(faces, 12);
    // Depth targets are numbered in a list of their own, so this one gets 1 although the textures
    // are already at 12.
    EXPECT_EQ(Graphics::Renderer::CreateDepthTarget(Graphics::DepthTargetDesc{.width = 8, .height = 8}, 0), 1);
    Graphics::Renderer::IncFrame(); // uploads
    const auto* bytes = reinterpret_cast<const uint8_t*>(texels);
    EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(first), std::vector<uint8_t>(bytes, bytes + 64));
    EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(faces), std::vector<uint8_t>(bytes, bytes + 6 * 64));
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(first, record));
    EXPECT_EQ(record.width, 4u);
    EXPECT_EQ(record.format, 28u);

    // Arrays: one description per slice, all of one shape.
    Texture::ImageDesc slices[2]{};
    slices[0].Init(texels, 0, 28, 4, 4, 1, 1);
    slices[1].Init(texels + 16, 0, 28, 4, 4, 1, 1);
    // The function is given the first description and a count of 2, and finds the second by its
    // place behind the first. The descriptions therefore have to be elements of one array.
    const Graphics::TextureHandle array = Graphics::Renderer::CreateTextureArrayFromImage(slices[0], 2, "array");
    EXPECT_EQ(array, 13);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(array, record));
    EXPECT_EQ(record.arrayLayers, 2u);
    // Two slices of 4x4 texels at 4 bytes each are 2 * 64 bytes.
    EXPECT_EQ(record.byteSize, 128u);
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(array), std::vector<uint8_t>(bytes, bytes + 128));
    {
        GraphicsTest::RendererLogCapture log;
        // Slice 1 shrinks to 2x2 while slice 0 stays 4x4. The refusal returns 0 and logs the
        // number of the slice that does not match.
        slices[1].Init(texels + 16, 0, 28, 2, 2, 1, 1);
        EXPECT_EQ(Graphics::Renderer::CreateTextureArrayFromImage(slices[0], 2, "uneven"), 0);
        EXPECT_EQ(log.CountContaining("Texture uneven: array slice 1 differs from the first"), 1u);
    }
    Graphics::Renderer::ReleaseTexture(array);

    // Built-in handles survive a release; a released image texture's resource goes at the
    // frame end that recycles its handle, which is then handed out again.
    Graphics::Renderer::ReleaseTexture(4);
    Graphics::Renderer::ReleaseTexture(first);
    Graphics::Renderer::FlushResources();
    EXPECT_FALSE(Graphics::Internal::ReadTextureResourceBytes(4).empty());
    EXPECT_TRUE(Graphics::Internal::ReadTextureResourceBytes(first).empty());
    EXPECT_FALSE(Graphics::Renderer::GetTextureRecord(first, record));
    // The flush reaped two handles, 11 from the flat image and 13 from the array, and the new
    // texture gets 11.
    EXPECT_EQ(Graphics::Renderer::CreateTextureFromImage(flat, "again"), first);

    Graphics::Renderer::Shutdown();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    // The cube, the depth target and the texture made last were not released by the test. Shutdown
    // drops their handles as well as their device objects.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
    Graphics::Renderer::FlushResources();
    Window::ResetForTests();
}

// A recreate swaps the resource behind a handle while the number stays the same, so views and
// other holders of the handle see the new shape. Refused recreates must leave the old resource as
// it was.
TEST(RendererResourcesTest, RecreateReplacesRenderTexturesAndDepthTargetsInPlace)
{
    Window::ResetForTests();
    ASSERT_TRUE(Window::RegisterClass("RendererTest", &Window::DefWindowProc));
    Window::Handle window = Window::CreateWindowEx(0, "RendererTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
    const int64_t live = D3D12Test::GetLiveObjectCount();
    Graphics::Renderer::StartupParams description;
    description.windowed = 1;
    description.window = window;
    ASSERT_EQ(Graphics::Renderer::Startup(description), 0);

    const Graphics::TextureHandle target =
        Graphics::Renderer::CreateRenderTexture(Graphics::RenderTextureDesc{.width = 64, .height = 48}, "t", 0);
    ASSERT_NE(target, 0);
    const Graphics::TextureHandle view = Graphics::Renderer::CreateTextureView(target, Graphics::TextureViewDesc{});
    ASSERT_NE(view, 0);
    // The new width of 128 with mip count 0 gives a full chain of 8 mips, from 128 down to 1.
    EXPECT_TRUE(Graphics::Renderer::RecreateRenderTexture(
        target, Graphics::RenderTextureDesc{.width = 128, .height = 32, .mipCount = 0}, "t", 0));
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(target, record));
    EXPECT_EQ(record.width, 128u);
    EXPECT_EQ(record.mipCount, 8u);
    // One buffer and one description serve both readbacks below; each successful call describes
    // the new result in them.
    Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), 0);
    Texture::ImageDesc image{};
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, pixels, target));
    EXPECT_EQ(image.mips[0].width, 128u);
    // The view follows its source to the new resource, its record re-derived from the new shape.
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, pixels, view));
    EXPECT_EQ(image.mips[0].width, 128u);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    EXPECT_EQ(record.width, 128u);
    EXPECT_EQ(record.mipCount, 8u);

    // Refused: views, built-in handles, unknown handles, and a description without a resource
    // (the old one stays).
    const Graphics::RenderTextureDesc small{.width = 16, .height = 16};
    EXPECT_FALSE(Graphics::Renderer::RecreateRenderTexture(view, small, "v", 0));
    EXPECT_FALSE(Graphics::Renderer::RecreateRenderTexture(4, small, "b", 0));
    EXPECT_FALSE(Graphics::Renderer::RecreateRenderTexture(0xFFF0, small, "u", 0));
    // A 4x4 texture has three mips, 4, 2 and 1, so asking for four is refused. The record read
    // next must still show the width of 128 from the good recreate.
    EXPECT_FALSE(Graphics::Renderer::RecreateRenderTexture(
        target, Graphics::RenderTextureDesc{.width = 4, .height = 4, .mipCount = 4}, "t", 0));
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(target, record));
    EXPECT_EQ(record.width, 128u);

    const Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget(Graphics::DepthTargetDesc{.width = 64, .height = 48}, 0);
    ASSERT_NE(depth, 0);
    EXPECT_TRUE(Graphics::Renderer::RecreateDepthTarget(
        depth, Graphics::DepthTargetDesc{.width = 32, .height = 16, .arraySize = 2}, 0));
    // Made after the recreate, so it has to report 32 texels and two layers and not the 64x48 the
    // target was first made with.
    const Graphics::TextureHandle depthView = Graphics::Renderer::CreateTextureFromDepthTarget(depth, "d");
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(depthView, record));
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(record.arrayLayers, 2u);
    EXPECT_FALSE(Graphics::Renderer::RecreateDepthTarget(depth, Graphics::DepthTargetDesc{.width = 0}, 0));
    // The number after the one live depth target was not handed out, so there is nothing to
    // recreate even though the description is valid.
    EXPECT_FALSE(Graphics::Renderer::RecreateDepthTarget(depth + 1, Graphics::DepthTargetDesc{.width = 8}, 0));

    for (Graphics::TextureHandle handle : {view, target, depthView})
        Graphics::Renderer::ReleaseTexture(handle);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    Graphics::Renderer::Shutdown();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), live);
    Graphics::Renderer::FlushResources();
    Window::ResetForTests();
}
} // namespace

namespace
{
// A started renderer on a small window, stopped (and the device checked empty) at the end.
class RunningRendererTest : public StartedRendererTest
{
protected:
    // Node 0's resource behind a texture handle (no reference kept).
    static ID3D12Resource* DeviceResource(Graphics::TextureHandle texture)
    {
        // Acquire adds a reference, which is given back at once, so the returned pointer is
        // borrowed. It stays valid while the texture holds its resource, which is enough to
        // compare pointers or read a description. A handle without a resource gives null, and the
        // check keeps Release from being called on it.
        ID3D12Resource* resource = Graphics::Internal::AcquireTextureResource(texture);
        if (resource)
            resource->Release();
        return resource;
    }
};

// Looks at the device resources behind the handles: views and depth textures must point at the
// very resource of their source, and go on doing so after a recreate.
TEST_F(RunningRendererTest, RenderTexturesDepthTargetsAndViewsAreResourceManagerResources)
{
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    // 1024x512 with mip count 0: the full chain of 11 on the device too, one sample.
    const Graphics::TextureHandle chain = Graphics::Renderer::CreateRenderTexture(
        {.width = 1024, .height = 512, .mipCount = 0, .samples = 0}, "Chain", 0);
    // The numbers below kBuiltInTextureCount belong to the built-in textures, so a new target must
    // lie at or above it.
    ASSERT_GE(chain, Graphics::Internal::kBuiltInTextureCount);
    ID3D12Resource* chainResource = DeviceResource(chain);
    ASSERT_NE(chainResource, nullptr);
    D3D12_RESOURCE_DESC desc = chainResource->GetDesc();
    EXPECT_EQ(desc.MipLevels, 11u);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.SampleDesc.Quality, 0u);
    EXPECT_NE(desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 0u); // compute writes the mips

    // A view of mip 2 of 256x256 records 64x64 and shares the source's resource.
    const Graphics::TextureHandle square =
        Graphics::Renderer::CreateRenderTexture({.width = 256, .height = 256, .mipCount = 0}, "Square", 0);
    const Graphics::TextureHandle view = Graphics::Renderer::CreateTextureView(square, {.firstMip = 2});
    ASSERT_NE(view, 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(view, record));
    EXPECT_EQ(record.width, 64u);
    EXPECT_EQ(record.height, 64u);
    EXPECT_EQ(DeviceResource(view), DeviceResource(square));
    EXPECT_EQ(Graphics::Renderer::CreateTextureView(view, {}), 0) << "views of views are not made";

    // Cubes: 6 layers per cube; a view counts whole cubes unless faces are taken as slices.
    const Graphics::TextureHandle cube = Graphics::Renderer::CreateRenderTextureCube(32, 1, 28, "Cube", 2, 0);
    ASSERT_NE(cube, 0);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(cube, record));
    // Two cubes of six faces each are 12 layers, both in the record and in the device description
    // below.
    EXPECT_EQ(record.arrayLayers, 12u);
    EXPECT_EQ(DeviceResource(cube)->GetDesc().DepthOrArraySize, 12u);
    struct CubeView
    {
        Graphics::TextureViewDesc desc;
        uint32_t layers; // 0: refused
    };
    // Without the flag, slices count cubes: cube 1 alone gives 6 layers, and cubes 1 and 2 are
    // refused because the last cube is 1. With flags 1 they count faces: faces 3 and 4 give 2
    // layers, and 11 plus 2 ends at 13 of 12.
    const CubeView cubeViews[] = {{{.firstSlice = 1, .sliceCount = 1}, 6},
                                  {{.firstSlice = 1, .sliceCount = 2}, 0},
                                  {{.firstSlice = 3, .sliceCount = 2, .flags = 1}, 2},
                                  {{.firstSlice = 11, .sliceCount = 2, .flags = 1}, 0}};
    std::vector<Graphics::TextureHandle> made;
    for (const CubeView& test : cubeViews)
    {
        const Graphics::TextureHandle each = Graphics::Renderer::CreateTextureView(cube, test.desc);
        // Both sides are reduced to yes or no: a handle is expected exactly where the table has
        // layers. Refused views are then skipped, since they have no record to read.
        EXPECT_EQ(each != 0, test.layers != 0) << test.desc.firstSlice;
        if (each == 0)
            continue;
        made.push_back(each);
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(each, record));
        EXPECT_EQ(record.arrayLayers, test.layers);
    }

    // Depth targets and the textures that read them share the target's resource; a recreated
    // target takes its depth textures along.
    const Graphics::DepthTargetHandle depth =
        Graphics::Renderer::CreateDepthTarget({.width = 64, .height = 48, .samples = 4}, 1);
    ASSERT_NE(depth, 0);
    const Graphics::TextureHandle depthTexture = Graphics::Renderer::CreateTextureFromDepthTarget(depth, "Depth");
    ASSERT_NE(depthTexture, 0);
    ID3D12Resource* depthResource = Graphics::Internal::AcquireDepthResource(depth);
    ASSERT_NE(depthResource, nullptr);
    EXPECT_EQ(DeviceResource(depthTexture), depthResource);
    EXPECT_EQ(depthResource->GetDesc().SampleDesc.Count, 4u);
    // Unlike DeviceResource, AcquireDepthResource leaves its reference with the caller. Each call
    // in this test needs a Release, or the resource would outlive its target.
    depthResource->Release();
    ASSERT_TRUE(Graphics::Renderer::RecreateDepthTarget(depth, {.width = 32, .height = 16}, 1));
    // Acquired anew because the recreate put another resource behind the handle. The depth texture
    // was made before that and must now point at the new one.
    depthResource = Graphics::Internal::AcquireDepthResource(depth);
    EXPECT_EQ(DeviceResource(depthTexture), depthResource);
    EXPECT_EQ(depthResource->GetDesc().Width, 32u);
    depthResource->Release();
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(depthTexture, record));
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(Graphics::Renderer::CreateDepthTarget({.width = 0, .height = 8}, 0), 0);

    // A render texture is pointed at the depth target; one that others view, or a built-in
    // handle, is not.
    EXPECT_TRUE(Graphics::Renderer::RetargetTextureToDepthTarget(chain, depth, "Retargeted"));
    depthResource = Graphics::Internal::AcquireDepthResource(depth);
    EXPECT_EQ(DeviceResource(chain), depthResource);
    depthResource->Release();
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(chain, record));
    // The render texture has taken over the depth target's format along with its resource.
    EXPECT_EQ(record.format, 45u);
    // Refused because the view made earlier still looks at square. Moving the source to another
    // resource would leave that view without its mips.
    EXPECT_FALSE(Graphics::Renderer::RetargetTextureToDepthTarget(square, depth, "viewed"));
    EXPECT_FALSE(Graphics::Renderer::RetargetTextureToDepthTarget(4, depth, "built-in"));
    EXPECT_FALSE(
        Graphics::Renderer::RetargetTextureToDepthTarget(square, Graphics::DepthTargetHandle(depth + 1), "none"));

    // Recreating a source whose view would no longer fit is refused, nothing changed.
    EXPECT_FALSE(
        Graphics::Renderer::RecreateRenderTexture(square, {.width = 256, .height = 256, .mipCount = 1}, "Square", 0));
    // The view starts at mip 2 and so needs at least three mips. A chain of one is refused, and
    // the old resource with its 9 mips stays.
    EXPECT_EQ(DeviceResource(square)->GetDesc().MipLevels, 9u);

    for (Graphics::TextureHandle each : made)
        Graphics::Renderer::ReleaseTexture(each);
    for (Graphics::TextureHandle each : {view, square, cube, depthTexture, chain})
        Graphics::Renderer::ReleaseTexture(each);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    Graphics::Renderer::FlushResources();
    // The flush reaped the handle, so there is no resource left to acquire and the helper returns
    // null.
    EXPECT_EQ(DeviceResource(square), nullptr);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
}

// Slices by number (a producer writing ahead of the frame): as many as asked, at least the
// frame-by-frame three; the copy queued is of the slice named, whatever the frame.
TEST_F(RunningRendererTest, DynamicTextureSlicesMapAndUploadByNumber)
{
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    struct Case
    {
        uint32_t askedSlices, slices;
    };
    // The number of slices is the larger of the number asked for and 3: 0 and 2 both give 3, while
    // 5 stays 5.
    for (const Case c : {Case{0, 3}, Case{2, 3}, Case{5, 5}})
    {
        SCOPED_TRACE(c.askedSlices);
        const Graphics::TextureHandle texture = Graphics::Renderer::CreateTextureFromDesc(
            {.width = 16, .height = 4, .format = 61, .uploadSlices = c.askedSlices});
        ASSERT_NE(texture, 0);
        std::vector<uint8_t*> slices;
        uint64_t rowPitch = 0, byteSize = 0;
        for (uint32_t s = 0; s < c.slices; ++s)
        {
            slices.push_back(Graphics::Renderer::MapDynamicTextureSlice(texture, s, rowPitch, byteSize));
            ASSERT_NE(slices.back(), nullptr) << s;
            // A row holds 16 texels of one byte, but upload rows start at multiples of 256, the
            // pitch alignment D3D12 asks for in texture copies.
            EXPECT_EQ(rowPitch, 256u);
            // The last row needs its 16 bytes but no padding, so 3 * 256 + 16 = 784 is the least
            // that four rows can take.
            EXPECT_GE(byteSize, 3 * 256u + 16u);
            if (s > 0)
            {
                EXPECT_GE(uint64_t(slices[s] - slices[s - 1]), byteSize) << "slices do not overlap";
            }
            // Each row of each slice gets its own byte. In slice 4, row 3 holds 0x10 * 5 + 3 =
            // 0x53, so the result shows both which slice was copied and whether its rows are in
            // order.
            for (uint32_t row = 0; row < 4; ++row)
                std::memset(slices[s] + row * rowPitch, int(0x10 * (s + 1) + row), 16);
        }
        // The first number past the end gives null and also clears the pitch, which still held 256
        // from the loop above.
        EXPECT_EQ(Graphics::Renderer::MapDynamicTextureSlice(texture, c.slices, rowPitch, byteSize), nullptr);
        EXPECT_EQ(rowPitch, 0u);
        // The last slice is named, 2 or 4. This is the first frame of the texture, so a copy that
        // followed the frame and not the number would most likely bring other bytes.
        const uint32_t named = c.slices - 1;
        Graphics::Renderer::UploadDynamicTextureSlice(texture, named);
        Graphics::Renderer::UploadDynamicTextureSlice(texture, c.slices); // past the slices: nothing
        Graphics::Renderer::IncFrame();
        // The readback has no row padding: four rows of 16 bytes, 64 in all, although the mapped
        // rows were 256 bytes apart.
        std::vector<uint8_t> expected;
        for (uint32_t row = 0; row < 4; ++row)
            expected.insert(expected.end(), 16, uint8_t(0x10 * (named + 1) + row));
        EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(texture), expected);
        Graphics::Renderer::ReleaseTexture(texture);
    }
    const Graphics::TextureHandle target =
        Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "Target", 0);
    uint64_t rowPitch = 0, byteSize = 0;
    EXPECT_EQ(Graphics::Renderer::MapDynamicTextureSlice(target, 0, rowPitch, byteSize), nullptr);
    Graphics::Renderer::UploadDynamicTextureSlice(target, 0);
    Graphics::Renderer::ReleaseTexture(target);
    Graphics::Renderer::FlushResources();
}

// Goes through the textures the CPU can write: dynamic ones with padded rows first, then
// structured, typed and vertex-backed buffer textures, with the refusals of each kind.
TEST_F(RunningRendererTest, DynamicAndBufferTexturesMapThroughTheResourceManager)
{
    // Captures the whole test, so the counts of 1 further down also show that the valid maps
    // logged no such line.
    GraphicsTest::RendererLogCapture log;
    // A texture from a description: this frame's upload space, copied in at the frame end.
    const Graphics::TextureHandle dynamic =
        Graphics::Renderer::CreateTextureFromDesc({.width = 16, .height = 8, .format = 28});
    ASSERT_NE(dynamic, 0);
    uint64_t rowPitch = 0;
    uint64_t byteSize = 0;
    Texture::ImageDesc image{};
    // The pitch, the size and the image description are outputs. The description points at the
    // same memory as the returned pointer, so either can be used to write the texels.
    uint8_t* mapped = Graphics::Renderer::MapDynamicTexture(dynamic, rowPitch, byteSize, image);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(rowPitch, 256u);
    // Eight rows need seven full pitches and the 16 * 4 = 64 bytes of the last row: 7 * 256 + 64 =
    // 1856.
    EXPECT_GE(byteSize, 7 * 256u + 64u);
    EXPECT_EQ(image.mips[0].data[0], mapped);
    EXPECT_EQ(image.mips[0].width, 16u);
    EXPECT_EQ(image.mips[0].height, 8u);
    for (uint32_t y = 0; y < 8; ++y)
        std::memset(mapped + y * rowPitch, int(y + 1), 64);
    Graphics::Renderer::UnmapDynamicTexture(dynamic);
    Graphics::Renderer::IncFrame();
    // Rows come back without the padding between them, so the expected bytes are eight runs of 64.
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < 8; ++y)
        expected.insert(expected.end(), 64, uint8_t(y + 1));
    EXPECT_EQ(Graphics::Internal::ReadTextureResourceBytes(dynamic), expected);
    // The next frame maps another slice.
    uint8_t* next = Graphics::Renderer::MapDynamicTexture(dynamic, rowPitch, byteSize, image);
    EXPECT_NE(next, mapped);
    ASSERT_TRUE(Graphics::Renderer::RecreateTextureFromDesc(dynamic, {.width = 32, .height = 4, .format = 28}));
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(dynamic, record));
    EXPECT_EQ(record.width, 32u);
    EXPECT_EQ(Graphics::Renderer::CreateTextureFromDesc({.width = 0, .height = 8}), 0);

    // Not a dynamic texture: null, the line, and an image description without pixels.
    const Graphics::TextureHandle target =
        Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "Target", 0);
    EXPECT_EQ(Graphics::Renderer::MapDynamicTexture(target, rowPitch, byteSize, image), nullptr);
    // The description still pointed at the dynamic texture's pixels from the map before; a refused
    // map has to clear it so that no one writes there.
    EXPECT_EQ(image.mips[0].data[0], nullptr);
    EXPECT_EQ(log.CountContaining("Not a dynamic texture"), 1u);
    EXPECT_FALSE(Graphics::Renderer::RecreateTextureFromDesc(target, {.width = 4, .height = 4}));

    // Buffer textures: records from the resource manager, fresh versions on map.
    const uint32_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Five elements of 8 bytes take the ten words exactly, 40 bytes. The record gives the element
    // count as its width.
    const Graphics::TextureHandle structured = Graphics::Renderer::CreateStructuredBuffer(2, 8, 5, words, 0);
    ASSERT_NE(structured, 0);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(structured, record));
    EXPECT_EQ(record.width, 5u);
    EXPECT_EQ(record.format, 1000u);
    EXPECT_EQ(record.byteSize, 40u);
    uint8_t* first = Graphics::Renderer::MapBufferTexture(structured);
    ASSERT_NE(first, nullptr);
    Graphics::Renderer::IncFrame();
    // A new frame hands out another version, so the CPU does not write over the one the previous
    // frame may still be reading.
    EXPECT_NE(Graphics::Renderer::MapBufferTexture(structured), first);
    ASSERT_TRUE(Graphics::Renderer::RecreateStructuredBuffer(structured, 2, 16, 20, nullptr, 0));
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(structured, record));
    EXPECT_EQ(record.width, 20u);
    const Graphics::TextureHandle typed = Graphics::Renderer::CreateTypedBuffer(3, 28, 8, nullptr, 0);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(typed, record));
    EXPECT_EQ(record.width, 8u);
    // Eight elements of 4 bytes each in this format make 32.
    EXPECT_EQ(record.byteSize, 32u);
    Graphics::BufferRecord quad{};
    ASSERT_TRUE(Graphics::Renderer::GetVertexBufferInfo(1, quad));
    const Graphics::TextureHandle overVertices = Graphics::Renderer::CreateVertexBufferTexture(1, 28, 0);
    ASSERT_NE(overVertices, 0);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(overVertices, record));
    // The width counts elements of 4 bytes over the quad's whole vertex buffer, whose size in
    // bytes is the second word of its record.
    EXPECT_EQ(record.width, quad.words[1] / 4);
    EXPECT_EQ(record.format, 28u);

    struct Refused
    {
        Graphics::TextureHandle made;
        const char* what;
    };
    // The creators run while the array is being filled, so the loop below just checks their
    // results. Each one has to give back 0 and keep no handle, which the live count at the end
    // confirms.
    const Refused refused[] = {
        {Graphics::Renderer::CreateStructuredBuffer(2, 8, 0, nullptr, 0), "no elements"},
        {Graphics::Renderer::CreateStructuredBuffer(5, 8, 4, nullptr, 0), "usage 5"},
        {Graphics::Renderer::CreateTypedBuffer(2, 0, 4, nullptr, 0), "format without bytes"},
        {Graphics::Renderer::CreateVertexBufferTexture(4000, 28, 0), "no vertex buffer"},
    };
    for (const Refused& test : refused)
        EXPECT_EQ(test.made, 0) << test.what;
    EXPECT_EQ(Graphics::Renderer::MapBufferTexture(target), nullptr);
    EXPECT_EQ(log.CountContaining("Buffer map operation has failed"), 1u);

    for (Graphics::TextureHandle each : {dynamic, target, structured, typed, overVertices})
        Graphics::Renderer::ReleaseTexture(each);
    // The five releases cover every texture the test was given. Handles kept by refused creations
    // would leave the count above zero.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), 0u);
}

// Region writes go both to the bytes kept in CPU memory and to the device. The test checks that
// the two agree and that a region reaching over the edge is clipped.
TEST_F(RunningRendererTest, TextureRegionWritesReachTheDeviceResource)
{
    std::vector<uint32_t> texels(64, 0x01020304u);
    Texture::ImageDesc image{};
    image.Init(texels.data(), 0, 28, 8, 8, 1, 1);
    const Graphics::TextureHandle atlas = Graphics::Renderer::CreateTextureFromImage(image, "Atlas");
    ASSERT_NE(atlas, 0);
    // Two writes in one frame, the second partly outside (clipped to the texture).
    const uint32_t patch[4] = {0xAAAAAAAAu, 0xBBBBBBBBu, 0xCCCCCCCCu, 0xDDDDDDDDu};
    // The numbers are left, top, right and bottom, with the right and bottom edges left out, then
    // come the source bytes and their pitch. Columns 2 and 3 of rows 1 and 2 are written, so
    // patch[1] lands at column 3, row 1.
    EXPECT_TRUE(Graphics::Renderer::WriteTextureRegion(atlas, 2, 1, 4, 3, reinterpret_cast<const uint8_t*>(patch), 8));
    // Columns 7 and 8 of rows 6 and 7 are named, but the last column is 7. The source is still
    // stepped by its pitch of 8 bytes, so patch[0] and patch[2] land in column 7 and the other two
    // are dropped.
    EXPECT_TRUE(Graphics::Renderer::WriteTextureRegion(atlas, 7, 6, 9, 8, reinterpret_cast<const uint8_t*>(patch), 8));
    Graphics::Renderer::IncFrame(); // the upload and both writes, in order
    const uint8_t* kept = Graphics::Renderer::GetTextureBytes(atlas);
    ASSERT_NE(kept, nullptr);
    const std::vector<uint8_t> device = Graphics::Internal::ReadTextureResourceBytes(atlas);
    // 8 * 8 texels of 4 bytes are 256 bytes, compared whole, so writes outside the two regions
    // would show as well.
    EXPECT_EQ(device, std::vector<uint8_t>(kept, kept + 256));
    uint32_t texel = 0;
    // The offset is (row * 8 + column) * 4: row 1, column 3 is byte 44.
    std::memcpy(&texel, device.data() + (1 * 8 + 3) * 4, 4);
    EXPECT_EQ(texel, 0xBBBBBBBBu);
    std::memcpy(&texel, device.data() + (7 * 8 + 7) * 4, 4);
    EXPECT_EQ(texel, 0xCCCCCCCCu);
    Graphics::Renderer::ReleaseTexture(atlas);
}

// Needs the tests before it to have shut the renderer down. These creations give 0 without a
// device, while constant sets, as tested above, fall back to CPU memory.
TEST(RendererResourcesTest, DeviceTexturesNeedARunningRenderer)
{
    EXPECT_EQ(Graphics::Renderer::CreateRenderTexture({.width = 8, .height = 8}, "Offline", 0), 0);
    EXPECT_EQ(Graphics::Renderer::CreateRenderTextureCube(8, 1, 28, "Offline", 1, 0), 0);
    EXPECT_EQ(Graphics::Renderer::CreateDepthTarget({.width = 8, .height = 8}, 0), 0);
    EXPECT_EQ(Graphics::Renderer::CreateTextureFromDesc({.width = 8, .height = 8}), 0);
    EXPECT_EQ(Graphics::Renderer::CreateStructuredBuffer(2, 8, 4, nullptr, 0), 0);
}
} // namespace

namespace
{
// The staged package is read and every pipeline made from it at start-up; a package that
// cannot be read or is refused fails the load and leaves nothing behind.
TEST_F(RunningRendererTest, ShaderPackageMakesItsPipelinesAtStartUp)
{
    using namespace Graphics::Internal;
    ASSERT_NE(GetSharedRootSignature(), nullptr);
    // The full-screen quad's set (one method, one pipeline; index 0 is never used) and the UI's
    // four sets, one method per variant they draw with, each with its pipelines; the five
    // compute packages' kernels (one each, three for the terrain cache's normal map and four
    // for its block compression; index 0 is never used).
    const uint32_t pipelines = GetGraphicsPipelineCount();
    // This is a lower bound and not an exact count. The loop then demands a pipeline for each
    // index from 1 upwards.
    EXPECT_GT(pipelines, 5u);
    for (uint32_t index = 1; index < pipelines; ++index)
        EXPECT_NE(GetGraphicsPipeline(index), nullptr) << index;
    // Each pair is a package number and the number of methods expected in it; package 0 is the
    // quad's, with one method.
    const uint32_t methods[][2] = {{0, 1}, {69, 5}, {72, 6}, {73, 23}, {74, 4}, {75, 2}, {76, 2}};
    for (const auto& [package, count] : methods)
        EXPECT_EQ(GetShaderPackageMethodCount(package), count) << package;
    // Three packages with one kernel each, three kernels and four kernels make 10, and the unused
    // index 0 brings the count to 11.
    EXPECT_EQ(GetComputePipelineCount(), 11u);
    // The program's vertex formats are registered with the package.
    EXPECT_EQ(Graphics::GetVertexFormatStride(20), 80u);
    EXPECT_EQ(Graphics::GetVertexFormatStride(37), 8u);
    EXPECT_EQ(Graphics::GetVertexFormatStride(38), 0u);

    // A folder of this process's own: builds of other trees run this test at the same time.
    const std::string folder = ::testing::TempDir() + "renderer_package_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string staged = std::string(GRAPHICS_SHADER_PACKAGE_DIR) + "/" + kShaderDefFileName;
    const std::string copy = folder + "/" + kShaderDefFileName;
    std::vector<char> bytes;
    {
        // The whole package is read into memory in pieces of up to 4096 bytes, so that the cases
        // can write shortened or changed copies without touching the staged file.
        std::FILE* file = std::fopen(staged.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + read);
        std::fclose(file);
    }
    // With size 0 the file is created but stays empty. Corrupting flips bits in the first byte, so
    // it needs a size of at least 1. A failed ASSERT leaves just this lambda, and the case goes on
    // to its checks.
    auto writeCopy = [&](size_t size, bool corrupt) {
        std::vector<char> written(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        if (corrupt)
            written[0] = char(written[0] ^ 0x5A);
        std::FILE* file = std::fopen(copy.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        if (size != 0)
            std::fwrite(written.data(), 1, size, file);
        std::fclose(file);
    };
    struct Case
    {
        const char* what;
        size_t size; // bytes of the package written to the folder; SIZE_MAX: no file
        bool corrupt, loads;
        const char* line;
    };
    // The log line tells two kinds of failure apart: a missing or empty file could not be read,
    // while a shortened or altered one was read and then refused.
    const Case cases[] = {{"whole package", bytes.size(), false, true, "Using RS1.1"},
                          {"no file", SIZE_MAX, false, false, "could not be read"},
                          {"empty file", 0, false, false, "could not be read"},
                          {"cut short", bytes.size() - 8, false, false, "could not be used"},
                          {"bad magic", bytes.size(), true, false, "could not be used"}};
    for (const Case& test : cases)
    {
        GraphicsTest::RendererLogCapture log;
        // Clears what the previous case wrote, or the case without a file would find the whole
        // package still there. Removing a file that does not exist is not an error.
        std::filesystem::remove(copy);
        if (test.size != SIZE_MAX)
            writeCopy(test.size, test.corrupt);
        EXPECT_EQ(Graphics::Renderer::LoadShaderPackage(folder.c_str()), test.loads) << test.what;
        // A failed load also drops the pipelines of the package before it. The good case runs
        // first, so the first failing one has a root signature to lose.
        EXPECT_EQ(GetSharedRootSignature() != nullptr, test.loads) << test.what;
        if (test.line)
        {
            EXPECT_EQ(log.CountContaining(test.line), 1u) << test.what;
        }
    }
    std::filesystem::remove_all(folder);
}
// The package's global constant sets belong to the renderer with the package: ids the package
// lacks stay 0, a refused package makes none and leaves its bytes the caller's, and the next
// package releases the last one's.
TEST_F(RunningRendererTest, GlobalSetsGoWithTheirPackage)
{
    const std::string staged = std::string(GRAPHICS_SHADER_PACKAGE_DIR) + "/" + Graphics::Internal::kShaderDefFileName;
    std::FILE* file = std::fopen(staged.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (size_t read = 0; (read = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + read);
    std::fclose(file);
    // The copy is allocated with new[] because UseShaderPackage keeps the bytes when it succeeds.
    // When it refuses them, they are still the caller's to delete.
    auto copyOf = [&](bool corrupt) {
        uint8_t* copy = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        if (corrupt)
            copy[0] ^= 0x5A;
        return copy;
    };
    Graphics::ResourceList& sets = Graphics::ResourceList::Get(Graphics::ResourceKind::ConstantSet);

    constexpr uint32_t kSlots = 30; // the package's 27 and three it lacks
    // Filled with a nonzero value first, so the zeros found later prove that the call wrote to
    // each slot, also when it failed and for the ids the package does not have.
    uint16_t globals[kSlots];
    std::fill(std::begin(globals), std::end(globals), uint16_t(0xBEEF));
    uint8_t* refused = copyOf(true);
    EXPECT_FALSE(Graphics::Renderer::UseShaderPackage(refused, bytes.size(), globals, kSlots));
    delete[] refused; // still the caller's
    for (uint16_t handle : globals)
        EXPECT_EQ(handle, 0u) << "a refused package makes no global set";

    // The copy is passed on without keeping its pointer: after a success it belongs to the
    // renderer, and deleting it here would free it twice.
    ASSERT_TRUE(Graphics::Renderer::UseShaderPackage(copyOf(false), bytes.size(), globals, kSlots));
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        if (i < 27)
            EXPECT_TRUE(globals[i] != 0 && sets.IsLive(globals[i])) << i;
        else
            EXPECT_EQ(globals[i], 0u) << i;
    }
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));
    // Checked straight after the load, without a flush: the old sets stop being live as soon as
    // the next package replaces theirs. The last three slots are left out because they are 0.
    for (uint32_t i = 0; i < 27; ++i)
        EXPECT_FALSE(sets.IsLive(globals[i])) << "released with its package: " << i;
}
} // namespace
