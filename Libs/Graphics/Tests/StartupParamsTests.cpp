// Renderer start-up from the application's parameter record: the codes and lines of each
// failure, the format replacement and the settings taken from the record.
#include "GraphicsTestSupport.h"

#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/ResourceStates.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/Renderer.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Params = Graphics::Renderer::StartupParams;

// A default-constructed record has to carry these values, since tests and callers override only
// some fields. The second adapter index is -1 while both node counts are 1.
TEST(StartupParams, DefaultsAreTheApplications)
{
    const Params params;
    EXPECT_EQ(params.adapterSelection.adapterIndex[0], 0);
    EXPECT_EQ(params.adapterSelection.adapterIndex[1], -1);
    EXPECT_EQ(params.adapterSelection.nodeCount[0], 1u);
    EXPECT_EQ(params.adapterSelection.nodeCount[1], 1u);
    EXPECT_EQ(params.width, 1280u);
    EXPECT_EQ(params.height, 1024u);
    EXPECT_EQ(params.msaaSampleCount, 1u);
    EXPECT_EQ(params.refreshRate, 60u);
    EXPECT_EQ(params.windowed, 0);
    EXPECT_EQ(params.vsync, 1);
    EXPECT_EQ(params.depthFormat, 45u);
    EXPECT_EQ(params.backBufferFormat, 28u);
    EXPECT_EQ(params.threadMode, 0u);
    EXPECT_EQ(params.forceDebugLayer, 0);
    EXPECT_EQ(params.allowRootSignature11, 1);
    EXPECT_EQ(params.asyncCompute, 0);
}

// Prepares a window and the software device but does not start the renderer, so each test can call
// Startup with its own record, adapters and injected failures.
class StartupParamsTest : public ::testing::Test
{
protected:
    // Errors left by earlier tests are dropped first so they are not blamed on this one. The live
    // object count is taken before any Startup and is the level that every shutdown has to return
    // to.
    void SetUp() override
    {
        D3D12Test::TakeDeviceErrors();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("StartupParamsTest", &Window::DefWindowProc));
        m_window = Window::CreateWindowEx(0, "StartupParamsTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        m_live = D3D12Test::GetLiveObjectCount();
        m_saved = Graphics::GetRendererSettings();
    }
    // Shuts down first, which also covers a test that an ASSERT ended early; after a test that has
    // already shut down, this is a second call. The settings are restored only after that, and
    // device errors are read last so that errors raised during shutdown count too.
    void TearDown() override
    {
        Graphics::Renderer::Shutdown();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        Graphics::Renderer::FlushResources();
        D3D12Test::ClearFailures();
        D3D12Test::ResetAdapters();
        D3D12Test::ResetDebugLayer();
        Graphics::GetRendererSettings() = m_saved;
        Window::ResetForTests();
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }
    // The smallest ordinary record: windowed, at the 64 by 48 of the window made in SetUp. Without
    // it the defaults would ask for full screen at 1280 by 1024.
    Params Windowed() const
    {
        Params params;
        params.window = m_window;
        params.windowed = 1;
        params.width = 64;
        params.height = 48;
        return params;
    }

    Window::Handle m_window{};
    int64_t m_live = 0;
    Graphics::RendererSettings m_saved;
};

TEST_F(StartupParamsTest, EachFailureGivesItsCodeAndLine)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; they change the
        // record they are given or the software device's global state.
        void (*arrange)(Params&);
        int32_t code;
        const char* line; // null: none expected
    };
    // The code separates failures that share a line: a failing swap chain and a width of 0 both
    // log "Failed to set screen mode!", but the first returns 1 and the second 4. The two debug
    // layer cases return 0, because a missing debug interface is logged and the start goes on.
    const Case cases[] = {
        {"ordinary", [](Params&) {}, 0, nullptr},
        {"no adapter", [](Params&) { D3D12Test::SetAdapters(nullptr, 0); }, 1,
         "Renderer::Startup(): Failed to create DXGI adapter or device!"},
        {"no device", [](Params&) { D3D12Test::SetFailure(D3D12Test::Failure::CreateDevice, true); }, 1,
         "Renderer::Startup(): Failed to create DXGI adapter or device!"},
        {"no swap chain", [](Params&) { D3D12Test::SetFailure(D3D12Test::Failure::CreateSwapChain, true); }, 1,
         "Renderer::Startup(): Failed to set screen mode!"},
        {"debug layer asked for", [](Params& p) { p.forceDebugLayer = 1; }, 0,
         "Startup params has requested forced enable of debug layer"},
        {"debug interface missing",
         [](Params& p) {
             p.forceDebugLayer = 1;
             D3D12Test::SetFailure(D3D12Test::Failure::DebugInterface, true);
         },
         0, "Unable to force on Debug layer.  D3D12GetDebugInterface failed"},
        {"no size", [](Params& p) { p.width = 0; }, 4, "Renderer::Startup(): Failed to set screen mode!"},
        {"past the largest size", [](Params& p) { p.height = 20000; }, 4,
         "Renderer::SetScreenMode(): Invalid resolution"},
        {"sample count the format lacks", [](Params& p) { p.msaaSampleCount = 3; }, 4,
         "Renderer::SetScreenMode(): Invalid MSAA sample count!"},
        {"adapter past the list", [](Params& p) { p.adapterSelection.adapterIndex[0] = 7; }, 1,
         "Renderer::Startup(): Failed to create DXGI adapter or device!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count of exactly one covers this start alone.
        GraphicsTest::RendererLogCapture log;
        Params params = Windowed();
        c.arrange(params);
        EXPECT_EQ(Graphics::Renderer::Startup(params), c.code);
        if (c.line)
        {
            EXPECT_EQ(log.CountContaining(c.line), 1u);
        }
        // A back buffer exists exactly when the start succeeded; a failed start must not leave a
        // handle behind.
        EXPECT_EQ(Graphics::Renderer::GetBackBuffer() != 0, c.code == 0);
        // Called after failed starts too, where it has to release whatever was made before the
        // failure for the live count to match.
        Graphics::Renderer::Shutdown();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        // Undoes what the case arranged; otherwise the next one would inherit its failure or its
        // empty adapter list.
        D3D12Test::ClearFailures();
        D3D12Test::ResetAdapters();
    }
    // The cases do not reset the debug layer, so its enabled state outlasts their shutdowns and
    // can be checked once here. TearDown resets it.
    EXPECT_TRUE(D3D12Test::IsDebugLayerEnabled()) << "the forced layer was enabled";
}

TEST_F(StartupParamsTest, FormatsAndSettingsComeFromTheRecord)
{
    struct Case
    {
        uint32_t backBufferFormat;
        uint32_t started;
        uint8_t asyncCompute;
        uint32_t threadMode;
    };
    // Formats 1001 and 1002 are replaced by 28 at the start, while 28 and 87 are used as given.
    // The last two columns vary so that a setting left over from the previous case would show.
    const Case cases[] = {{1001, 28, 0, 1}, {1002, 28, 1, 3}, {28, 28, 0, 0}, {87, 87, 1, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.backBufferFormat);
        Params params = Windowed();
        params.backBufferFormat = c.backBufferFormat;
        params.asyncCompute = c.asyncCompute;
        params.threadMode = c.threadMode;
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        uint32_t format = 0, samples = 0, depth = 0;
        Graphics::Renderer::GetBackBufferInfo(&format, &samples, &depth);
        EXPECT_EQ(format, c.started);
        EXPECT_EQ(samples, 1u);
        EXPECT_EQ(depth, params.depthFormat);
        EXPECT_EQ(Graphics::GetRendererSettings().asyncCompute, c.asyncCompute != 0);
        EXPECT_EQ(Graphics::GetRendererSettings().threadMode, int32_t(c.threadMode));
        // Stays false in all four cases. It is a separate field from copyQueuesCreated, which the
        // next test expects to be true after an ordinary start.
        EXPECT_FALSE(Graphics::GetRendererSettings().copyQueue);
        // Ends this start before the loop begins the next one with a different record.
        Graphics::Renderer::Shutdown();
    }
}

TEST_F(StartupParamsTest, QueuesAndListsFollowTheNodes)
{
    struct Case
    {
        const char* what;
        uint32_t nodeCount; // wanted of a two-node adapter
        uint8_t asyncCompute;
        D3D12Test::Failure failure; // Count: none
        int32_t code;
        bool copyQueues;
        bool computeQueues;
        const char* line; // null: none expected
    };
    // Count is the number of failure kinds rather than a kind itself, so it can mark a case
    // without one; it must not reach SetFailure.
    constexpr D3D12Test::Failure kNone = D3D12Test::Failure::Count;
    // Failing copy queues or list preallocation do not stop the start: the code stays 0 and only
    // the flag or the pool shows it. In the "no node" case the start returns 1 and no node has a
    // queue, yet both flags are expected to be true, so the flags alone do not prove that a queue
    // exists.
    const Case cases[] = {
        {"one node", 1, 0, kNone, 0, true, false, nullptr},
        {"one node with compute", 1, 1, kNone, 0, true, true, nullptr},
        {"two nodes with compute", 2, 1, kNone, 0, true, true, nullptr},
        {"copy queue failing", 1, 1, D3D12Test::Failure::CreateCopyQueue, 0, false, true, nullptr},
        {"copy queue failing on both nodes", 2, 0, D3D12Test::Failure::CreateCopyQueue, 0, false, false, nullptr},
        {"no node", 0, 1, kNone, 1, true, true, "Renderer::Startup(): The device has no GPU node to start on!"},
        {"lists not preallocated", 1, 0, D3D12Test::Failure::CreateComputeList, 0, true, false,
         "FAILED TO PREALLOCATE COMMAND LISTS!"},
    };
    D3D12Test::AdapterSetup twoNodes = D3D12Test::GetDefaultAdapterSetup();
    twoNodes.nodeCount = 2;
    // Few lists keep the start quick; the counts are what the pools must hold.
    Graphics::Internal::SetPreallocatedListCounts(6, 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again for each case because ResetAdapters at the end of the loop removes it.
        D3D12Test::SetAdapterSetups(&twoNodes, 1);
        if (c.failure != kNone)
            D3D12Test::SetFailure(c.failure, true);
        GraphicsTest::RendererLogCapture log;
        Params params = Windowed();
        params.adapterSelection.nodeCount[0] = c.nodeCount;
        params.asyncCompute = c.asyncCompute;
        EXPECT_EQ(Graphics::Renderer::Startup(params), c.code);
        // Held by reference, so the check after Shutdown reads the current settings and sees
        // computeQueuesCreated back at false.
        const Graphics::RendererSettings& settings = Graphics::GetRendererSettings();
        EXPECT_EQ(settings.copyQueuesCreated, c.copyQueues);
        EXPECT_EQ(settings.computeQueuesCreated, c.computeQueues);
        EXPECT_EQ(settings.asyncCompute, c.computeQueues);
        if (c.line)
        {
            EXPECT_EQ(log.CountContaining(c.line), 1u);
        }
        const bool listsFail = c.failure == D3D12Test::Failure::CreateComputeList;
        EXPECT_EQ(log.CountContaining("FAILED TO PREALLOCATE COMMAND LISTS!"), listsFail ? 1u : 0u);
        // Goes through every possible node, not just the wanted ones, so a queue or heap made on
        // an unused node is caught too.
        for (uint32_t node = 0; node < Graphics::kMaxNodes; ++node)
        {
            SCOPED_TRACE(node);
            // With nodeCount 1 on the two-node adapter, node 0 is used and node 1 must stay empty;
            // a failed start uses none.
            const bool used = c.code == 0 && node < c.nodeCount;
            EXPECT_EQ(Graphics::GPUQueue::Get(node, Graphics::kGfxQueue).queue != nullptr, used);
            EXPECT_EQ(Graphics::GPUQueue::Get(node, Graphics::kCopyQueue).queue != nullptr,
                      used && c.failure != D3D12Test::Failure::CreateCopyQueue);
            EXPECT_EQ(Graphics::GPUQueue::Get(node, Graphics::kComputeQueue0).queue != nullptr,
                      used && c.asyncCompute != 0);
            EXPECT_EQ(Graphics::GetNodeDescriptorHeaps(node).frameHeaps[0].heap != nullptr, used);
            // Pool 0 holds the first preallocation count, 6, and pool 2 the second, 3. When
            // compute lists cannot be created, pool 2 ends at 0 and pool 0 still gets its 6.
            EXPECT_EQ(Graphics::CmdListPool::GetCreatedCount(node, 0), used ? 6u : 0u);
            EXPECT_EQ(Graphics::CmdListPool::GetCreatedCount(node, 2), used && !listsFail ? 3u : 0u);
        }
        Graphics::Renderer::Shutdown();
        EXPECT_FALSE(settings.computeQueuesCreated);
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        D3D12Test::ClearFailures();
        D3D12Test::ResetAdapters();
    }
    // The counts outlive the test and TearDown does not restore them. The loop above uses no
    // ASSERT, which would return before this line.
    Graphics::Internal::SetPreallocatedListCounts(1024, 256);
}
// The index of the first line holding the text; the line count when none does.
size_t StartupLineIndex(const GraphicsTest::RendererLogCapture& log, const char* text)
{
    const std::vector<std::string> lines = log.Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return i;
    return lines.size();
}

TEST_F(StartupParamsTest, StartRunsInOrderAndShutdownLeavesNothing)
{
    struct Case
    {
        const char* what;
        uint8_t allowRootSignature11;
        bool deviceBefore; // a device is open when the debug layer is asked for
        bool rootSignature11;
        uint32_t teardownLines;
    };
    // Only the last case opens a device beforehand. Direct3D 12 needs the debug layer enabled
    // before the device is created, so the start has to drop that device and make a new one, which
    // logs the teardown line once.
    const Case cases[] = {
        {"ordinary", 1, false, true, 0},
        {"root signature 1.1 not permitted", 0, false, false, 0},
        {"debug layer over an open device", 1, true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsTest::RendererLogCapture log;
        Params params = Windowed();
        params.allowRootSignature11 = c.allowRootSignature11;
        if (c.deviceBefore)
        {
            // The adapters are listed before one is selected. The selection below, indices 0 and
            // -1 with one node each, equals the record's defaults, so Startup asks for the same
            // adapter again.
            Graphics::CacheAllDeviceInfo();
            ASSERT_TRUE(Graphics::SelectAdaptersAndDevices({{0, -1}, {1, 1}}));
            params.forceDebugLayer = 1;
        }
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        EXPECT_NE(Graphics::GetDeviceSlot(0).device, nullptr);
        // Only presence matters here, as the line may be logged more than once; the teardown line
        // below has to match its exact count.
        EXPECT_EQ(log.CountContaining("Using RS1.1") > 0, c.rootSignature11);
        EXPECT_EQ(log.CountContaining("Tearing down existing device so debug layer can be applied"), c.teardownLines);
        // The mode is checked before anything is made, the swap chain made last.
        const size_t check = StartupLineIndex(log, "Renderer::SetScreenMode(): Called with");
        const size_t chain = StartupLineIndex(log, "Creating SwapChain");
        // A missing check line would give the line count, which is not below any index, so the
        // comparison fails in that case as well.
        EXPECT_LT(check, chain);
        EXPECT_NE(Graphics::Renderer::GetBackBuffer(), 0);
        Graphics::Renderer::Shutdown();
        EXPECT_FALSE(Graphics::Internal::ShutdownFoundLiveObjects()) << "every device object was released";
        EXPECT_EQ(Graphics::GetDeviceSlot(0).device, nullptr);
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live);
        // Shutdown leaves the layer enabled, so it is switched back before another case can start
        // with it.
        D3D12Test::ResetDebugLayer();
    }
}

TEST_F(StartupParamsTest, ShutdownReportsDeviceObjectsStillAlive)
{
    // The report needs the debug layer, as on a real device.
    Params params = Windowed();
    params.forceDebugLayer = 1;
    ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
    ID3D12Device* device = Graphics::GetDeviceSlot(0).device;
    // Created directly on the device, outside the renderer's own bookkeeping, so Shutdown cannot
    // release it and has to report it.
    ID3D12CommandAllocator* kept = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &kept)));
    // Starts capturing after Startup, so only lines from the shutdown are counted.
    GraphicsTest::RendererLogCapture log;
    Graphics::Renderer::Shutdown();
    EXPECT_TRUE(Graphics::Internal::ShutdownFoundLiveObjects());
    EXPECT_EQ(log.CountContaining("device objects still alive"), 1u);
    // Released only after the report has been checked, and before TearDown compares the live
    // object count, which would otherwise be one too high.
    kept->Release();
}
} // namespace
