// Split-screen reconstruct on a renderer started on two nodes: the shared copy's cross-node
// staging is made with the render target, node 1 copies into it and node 0 out of it.
#include "GraphicsTestSupport.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/ReconstructStaging.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/Renderer.h"

#include "D3D12/D3D12Test.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Graphics::CommandKind;
using Graphics::CommandSet;

// Four bytes a texel make a row of 64 bytes and an image of 512. The helpers below index bytes as
// row * kRow + x, so they count on rows that follow each other without padding.
constexpr uint32_t kWidth = 16, kHeight = 8;
constexpr uint64_t kRow = kWidth * 4, kBytes = kRow * kHeight;

// Each test gets a renderer freshly started on one adapter with two nodes. The adapter setup, the
// list counts and the window class are shared by the whole process, so TearDown puts them back for
// the tests that run later.
class TwoNodeReconstructTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is dropped on purpose. TearDown fails the test for what the same call returns
        // there, so errors left by earlier tests have to be taken out first.
        D3D12Test::TakeDeviceErrors();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("TwoNodeReconstructTest", &Window::DefWindowProc));
        Window::Handle window =
            Window::CreateWindowEx(0, "TwoNodeReconstructTest", u"t", Window::WS_POPUP, 0, 0, 64, 48);
        // Counted before the start, so that whatever the renderer and the test make has to be gone
        // again after Shutdown. The tests release no texture themselves; Shutdown has to do it for
        // the count to match.
        m_live = D3D12Test::GetLiveObjectCount();
        D3D12Test::AdapterSetup twoNodes = D3D12Test::GetDefaultAdapterSetup();
        twoNodes.nodeCount = 2;
        D3D12Test::SetAdapterSetups(&twoNodes, 1);
        Graphics::Internal::SetPreallocatedListCounts(2, 1); // a quick start
        Graphics::Renderer::StartupParams params;
        params.window = window;
        params.windowed = 1;
        params.width = 64;
        params.height = 48;
        params.adapterSelection.nodeCount[0] = 2;
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        // The tests index a record's resources by node 1 and run lists on node 1's queue. A fatal
        // failure in SetUp keeps the test body from running, so a start on one node ends here.
        ASSERT_EQ(Graphics::GetRenderContext().nodeCount, 2u);
    }
    void TearDown() override
    {
        Graphics::Renderer::Shutdown();
        EXPECT_EQ(D3D12Test::GetLiveObjectCount(), m_live) << "the staging is released with its record";
        Graphics::Renderer::FlushResources();
        Graphics::Internal::SetPreallocatedListCounts(1024, 256);
        D3D12Test::ResetAdapters();
        Window::ResetForTests();
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }

    // Translates the sets on a direct list of the node and runs it on that node's queue.
    static void RunOnNode(uint32_t node, const std::vector<CommandSet>& sets)
    {
        Graphics::FlushUploadLists();
        Graphics::CmdList* list = Graphics::CmdListPool::Acquire(node, D3D12_COMMAND_LIST_TYPE_DIRECT);
        // A failed ASSERT returns from this helper, not from the test, which goes on to its own
        // checks. Fatal assertions also need the helper to return void.
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->node, node);
        ID3D12RootSignature* root = Graphics::Internal::GetSharedRootSignature();
        ASSERT_TRUE(list->Begin(D3D12_COMMAND_LIST_TYPE_DIRECT, root, 16));
        Graphics::CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, 0)
            .TranslateCommands(*list, root, sets.data(), uint32_t(sets.size()));
        list->ResolveStates();
        Graphics::GPUQueue& queue = Graphics::GPUQueue::Get(node, Graphics::kGfxQueue);
        const uint64_t value = queue.ExecuteCommandLists(1, &list);
        EXPECT_NE(value, 0u);
        // Waiting on the CPU makes the copy complete before the caller reads bytes back or runs
        // the other node's side, and before the list goes back to the pool.
        EXPECT_TRUE(queue.WaitForValue(value));
        Graphics::CmdListPool::Release(list);
    }
    // Builds the set by hand instead of recording it on a stream. The kind is shifted above the
    // flag bits, which stay zero like the fields not named here. Mode 0 stands for whole rows,
    // kMultiGpuModeSplit for their right half.
    static CommandSet Reconstruct(Graphics::TextureHandle target, Graphics::TextureHandle shared,
                                  Graphics::MultiGpuWord mode)
    {
        CommandSet set{};
        set.flagsAndKind = uint32_t(CommandKind::ReconstructResource) << Graphics::kCommandKindShift;
        set.reconstruct = {target, shared};
        set.multiGpu = mode;
        return set;
    }
    // The pointer is borrowed from the texture's record: no reference is added here, so the caller
    // must not release it or keep it past the texture.
    static ID3D12Resource* NodeResource(Graphics::TextureHandle handle, uint32_t node)
    {
        return Graphics::GetTextureSlot(handle).record->resource[node];
    }
    static std::vector<uint8_t> Bytes(ID3D12Resource* resource)
    {
        std::vector<uint8_t> bytes(kBytes);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(resource, 0, bytes.data(), kBytes));
        return bytes;
    }
    // Bytes of `from` at and right of firstByte in each row, zero to the left.
    static std::vector<uint8_t> RightOf(const std::vector<uint8_t>& from, uint64_t firstByte)
    {
        // With firstByte 32, row 1 covers bytes 64 to 127: 64 to 95 stay zero and 96 to 127 are
        // copied. With 0 the result equals the input.
        std::vector<uint8_t> expected(kBytes, 0);
        for (uint64_t row = 0; row < kHeight; ++row)
            for (uint64_t x = firstByte; x < kRow; ++x)
                expected[row * kRow + x] = from[row * kRow + x];
        return expected;
    }

private:
    int64_t m_live = 0;
};

TEST_F(TwoNodeReconstructTest, OnlyTargetsWithTheFlagGetACrossNodeStaging)
{
    GraphicsTest::RendererLogCapture log;
    const Graphics::TextureHandle plain =
        Graphics::Renderer::CreateRenderTexture({.width = kWidth, .height = kHeight}, "Plain", 0);
    const Graphics::TextureHandle shared = Graphics::Renderer::CreateRenderTexture(
        {.width = kWidth, .height = kHeight}, "Shared", Graphics::kTextureFlagSplitScreenReconstruct);
    ASSERT_NE(plain, 0);
    ASSERT_NE(shared, 0);
    EXPECT_EQ(Graphics::GetCrossNodeStaging(plain), nullptr);
    ID3D12Resource* staging = Graphics::GetCrossNodeStaging(shared);
    ASSERT_NE(staging, nullptr);
    EXPECT_NE(staging, NodeResource(shared, 0)) << "a resource of its own, not the shared copy's";
    EXPECT_EQ(D3D12Test::GetResourceState(staging, 0), uint32_t(D3D12_RESOURCE_STATE_COPY_DEST));
    EXPECT_EQ(staging->GetDesc().Width, kWidth);
    EXPECT_EQ(staging->GetDesc().Height, kHeight);

    // The staging is no dynamic texture's: locking the target still refuses.
    uint64_t pitch = 0, size = 0;
    EXPECT_EQ(Graphics::Internal::MapDynamicTextureAt(shared, pitch, size), nullptr);
    EXPECT_EQ(log.CountContaining("Not a dynamic texture"), 1u);

    // A shared copy made without the flag: the line, and nothing reaches node 0's target.
    const Graphics::TextureHandle target =
        Graphics::Renderer::CreateRenderTexture({.width = kWidth, .height = kHeight}, "Target", 0);
    ASSERT_NE(target, 0);
    std::vector<uint8_t> pattern(kBytes, 0x5A);
    // Node 1's target gets a nonzero byte everywhere, so a copy that went through without a
    // staging would show in node 0's target, which is expected to read as zeros below.
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(NodeResource(target, 1), 0, pattern.data(), kBytes));
    RunOnNode(1, {Reconstruct(target, plain, 0)});
    RunOnNode(0, {Reconstruct(target, plain, 0)});
    EXPECT_EQ(log.CountContaining("GPU Staging buffer missing for RT"), 2u) << "each node's side";
    EXPECT_EQ(Bytes(NodeResource(target, 0)), std::vector<uint8_t>(kBytes, 0));
}

// Node 1's side writes its target's region into the staging and leaves both nodes' targets as
// they were; node 0's side then brings the region into node 0's target.
TEST_F(TwoNodeReconstructTest, NodeOneStagesItsRegionAndNodeZeroTakesIt)
{
    const Graphics::TextureHandle target =
        Graphics::Renderer::CreateRenderTexture({.width = kWidth, .height = kHeight}, "Target", 0);
    const Graphics::TextureHandle shared = Graphics::Renderer::CreateRenderTexture(
        {.width = kWidth, .height = kHeight}, "Shared", Graphics::kTextureFlagSplitScreenReconstruct);
    ASSERT_NE(target, 0);
    ASSERT_NE(shared, 0);
    ID3D12Resource* staging = Graphics::GetCrossNodeStaging(shared);
    ASSERT_NE(staging, nullptr);
    std::vector<uint8_t> pattern(kBytes);
    // Values run from 1 to 251, so no pattern byte can pass for a cleared one. The period does not
    // divide the 64-byte row: row 0 starts with 1, row 1 with 65, row 4 with 6, so data moved by a
    // row shows up.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i % 251 + 1);
    const std::vector<uint8_t> zeros(kBytes, 0);

    struct Case
    {
        const char* what;
        Graphics::MultiGpuWord mode;
        uint64_t firstByte; // of each row copied
    };
    const Case cases[] = {
        {"whole target", 0, 0},
        {"split mode: the right half", Graphics::kMultiGpuModeSplit, kRow / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Contents are reset for each case. The first case leaves the full pattern in the staging
        // and in node 0's target, and its left half would make the split case fail.
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(NodeResource(target, 0), 0, zeros.data(), kBytes));
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(NodeResource(target, 1), 0, pattern.data(), kBytes));
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(staging, 0, zeros.data(), kBytes));

        // Node 1 goes first because it fills the staging that node 0 reads. Checking between the
        // two runs pins down which side writes what.
        RunOnNode(1, {Reconstruct(target, shared, c.mode)});
        EXPECT_EQ(Bytes(staging), RightOf(pattern, c.firstByte)) << "node 1's region, at its own position";
        EXPECT_EQ(Bytes(NodeResource(target, 0)), zeros) << "node 0's target waits for node 0's side";
        EXPECT_EQ(Bytes(NodeResource(target, 1)), pattern);
        EXPECT_EQ(Bytes(NodeResource(shared, 0)), zeros) << "the shared copy's own resources are not written";
        EXPECT_EQ(D3D12Test::GetResourceState(NodeResource(target, 1), 0), uint32_t(D3D12_RESOURCE_STATE_COPY_SOURCE));

        RunOnNode(0, {Reconstruct(target, shared, c.mode)});
        EXPECT_EQ(Bytes(NodeResource(target, 0)), RightOf(pattern, c.firstByte));
        EXPECT_EQ(D3D12Test::GetResourceState(staging, 0), uint32_t(D3D12_RESOURCE_STATE_COPY_DEST))
            << "back in copy destination for the next frame's node 1";
    }
}
} // namespace
