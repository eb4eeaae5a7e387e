// Frame submission: range building over the submission list, the frame log and name count,
// and whole frames through SubmitFrame / IncFrame in every thread mode.
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/D3D12/Submission.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/FrameLists.h"
#include "Graphics/SubmissionList.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Graphics::CommandKind;
using Graphics::CommandSet;
using Graphics::CommandSetRange;

// Plain command sets put straight into the submission list (no stream: draw sets draw nothing).
class SubmittedSets
{
public:
    // Drops whatever an earlier test left in the shared submission list, so set indices start at
    // 0.
    SubmittedSets() { Graphics::SubmissionList::EndFrame(); }
    // The body runs before m_sets is destroyed, so the list is emptied while the records still
    // exist.
    ~SubmittedSets() { Graphics::SubmissionList::EndFrame(); }

    // Kind and flags share one word: the kind is shifted up and AddDraw ORs its flags in below it.
    // The returned reference lets a test fill in the rest, but it is valid only while the vector
    // does not reallocate.
    CommandSet& Add(CommandKind kind, const char* name = "set")
    {
        CommandSet set{};
        set.flagsAndKind = uint32_t(kind) << Graphics::kCommandKindShift;
        set.name = name;
        m_sets.push_back(set);
        return m_sets.back();
    }
    CommandSet& AddDraw(uint16_t target, uint32_t flags = 0, const char* name = "draw")
    {
        CommandSet& set = Add(CommandKind::SurfaceSet, name);
        set.flagsAndKind |= flags;
        set.surface.targetCount = 1;
        set.surface.targets[0] = target;
        // The same depth target everywhere, so only the colour target and the flags can make two
        // draw sets differ.
        set.surface.depthTarget = 5;
        return set;
    }
    // The list receives the addresses of the vector's elements, so add the sets first and submit
    // once. The ASSERT returns from this method only; the calling test carries on.
    void Submit()
    {
        for (const CommandSet& set : m_sets)
            ASSERT_TRUE(Graphics::SubmissionList::Add(&set, nullptr));
    }

private:
    std::vector<CommandSet> m_sets{}; // reserved below so Add's references stay valid
public:
    // Call this before the first Add. Up to 64 sets then fit without moving; the longest list
    // built through this class has 13.
    void Reserve() { m_sets.reserve(64); }
};

// Writes each range as first-last:kind with a space between ranges, so two joined draws followed
// by a lone one read "0-1:0 2-2:0". The builder is a parameter, which lets the same submitted list
// be described in several ways. An empty list gives an empty string.
std::string DescribeRanges(void (*build)(CommandSetRange*, uint32_t, uint32_t&))
{
    CommandSetRange ranges[Graphics::kMaxSetRanges];
    uint32_t count = 0;
    build(ranges, Graphics::kMaxSetRanges, count);
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].last) + ":" +
                std::to_string(ranges[i].kind);
    return text;
}

TEST(SubmissionRanges, EachBuilderCutsTheListAsItsModeSays)
{
    struct Case
    {
        const char* what;
        std::string sets; // d draw into 1, D draw into 2, c draw into 1 that clears, f fence, r ClearRT
        const char* aggregate;
        const char* split;
        const char* serial;
        // Null means that the single-set builder is not checked for this case.
        const char* single;
    };
    // In "dDcdd", set 1 breaks off for its other target and set 2 because it clears. Set 3 joins
    // set 2, since a clear only stops a set from joining what came before it, and set 4 stays
    // alone as the last. With 13 equal draws the aggregate range is 0-11, while the split builder
    // stops after ten sets and starts again at 10. The serial builder cuts only where fences (kind
    // 6) meet other work (kind 0), so in "ffrdd" the clear and the draws share one range.
    const Case cases[] = {
        {"empty list", "", "", "", "", ""},
        {"the last set never joins", "dd", "0-0:0 1-1:0", "0-0:0 1-1:0", "0-1:0", "0-0:0 1-1:0"},
        {"equal targets join", "ddd", "0-1:0 2-2:0", "0-1:0 2-2:0", "0-2:0", "0-0:0 1-1:0 2-2:0"},
        {"other targets or a clear break", "dDcdd", "0-0:0 1-1:0 2-3:0 4-4:0", "0-0:0 1-1:0 2-3:0 4-4:0", "0-4:0",
         "0-0:0 1-1:0 2-2:0 3-3:0 4-4:0"},
        {"ten sets at most when split", "ddddddddddddd", "0-11:0 12-12:0", "0-9:0 10-11:0 12-12:0", "0-12:0", nullptr},
        {"fences form their own kind", "ffrdd", "0-0:6 1-1:6 2-2:0 3-3:0 4-4:0", "0-0:6 1-1:6 2-2:0 3-3:0 4-4:0",
         "0-1:6 2-4:0", "0-0:6 1-1:6 2-2:0 3-3:0 4-4:0"},
    };
    for (const Case& c : cases)
    {
        // A new object per case empties the list before and after, so the cases do not add up.
        SubmittedSets sets;
        sets.Reserve();
        for (char kind : c.sets)
        {
            if (kind == 'd')
                sets.AddDraw(1);
            else if (kind == 'D')
                sets.AddDraw(2);
            else if (kind == 'c')
                sets.AddDraw(1, Graphics::kSetClearTargets);
            else if (kind == 'f')
                sets.Add(CommandKind::GPUFence).fence = {2, 0};
            else
                sets.Add(CommandKind::ClearRT).clearRT.target = 1;
        }
        sets.Submit();
        // The builders run one after another on the same list, so none of them may consume or
        // reorder it.
        EXPECT_EQ(DescribeRanges(Graphics::BuildAggregateRanges), c.aggregate) << c.what;
        EXPECT_EQ(DescribeRanges(Graphics::BuildSplitRanges), c.split) << c.what;
        EXPECT_EQ(DescribeRanges(Graphics::BuildSerialRanges), c.serial) << c.what;
        if (c.single)
        {
            EXPECT_EQ(DescribeRanges(Graphics::BuildSingleSetRanges), c.single) << c.what;
        }
    }
}

TEST(SubmissionRanges, NodeMasksFollowTheMultiGpuSettings)
{
    Graphics::RendererSettings& settings = Graphics::GetRendererSettings();
    // The settings are global. The checks below are EXPECTs, which do not leave the test, so the
    // restore at the end is reached even when one fails.
    const Graphics::RendererSettings saved = settings;
    CommandSet draw{};
    draw.flagsAndKind = uint32_t(CommandKind::SurfaceSet) << Graphics::kCommandKindShift;
    CommandSet reconstruct{};
    reconstruct.flagsAndKind = uint32_t(CommandKind::ReconstructResource) << Graphics::kCommandKindShift;
    reconstruct.name = "Rebuild";

    settings.multiGpu = false;
    // Two nodes are present but multi-GPU is off: the mask must stay at node 0.
    settings.nodeCount = 2;
    EXPECT_EQ(Graphics::GetCommandSetNodeMask(draw), 1u);
    EXPECT_EQ(Graphics::GetCommandSetNodeMask(reconstruct), 0u) << "costs nothing with multi-GPU off";

    settings.multiGpu = true;
    struct Case
    {
        uint16_t multiGpu;
        uint32_t mask;
    };
    // The high byte is an explicit node mask: 0x0200 gives 2, the second node alone, and the low
    // byte of 0x0201 does not change that. A value of 0 means every node, which is 3 for two
    // nodes. 0x0002 has a low byte but an empty mask and selects no node.
    const Case cases[] = {{0x0000, 3}, {0x0100, 1}, {0x0200, 2}, {0x0300, 3}, {0x0201, 2}, {0x0002, 0}};
    for (const Case& c : cases)
    {
        draw.multiGpu = c.multiGpu;
        EXPECT_EQ(Graphics::GetCommandSetNodeMask(draw), c.mask) << std::hex << c.multiGpu;
    }
    // Multi-GPU is still on here, so the result of 1 comes from the node count alone.
    settings.nodeCount = 1;
    draw.multiGpu = 0;
    EXPECT_EQ(Graphics::GetCommandSetNodeMask(draw), 1u) << "one node";
    settings = saved;
}

TEST(FrameLog, LinesNamesAndCounts)
{
    GraphicsTest::RendererLogCapture log;
    {
        // Holds no sets; it is here for its constructor, which empties the list so that only the
        // two frame lines are logged.
        SubmittedSets none;
        Graphics::Renderer::LogFrame(7);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("****BEGIN FRAME 7 LOG***"), std::string::npos);
        EXPECT_NE(lines[1].find("****END FRAME LOG***"), std::string::npos);
    }
    {
        SubmittedSets sets;
        sets.Reserve();
        sets.AddDraw(1, 0, "Scene");
        sets.Add(CommandKind::CopyTexture, "Copy").copy = {3, 4};
        sets.Add(CommandKind::GPUFence, "Sync").fence = {2, 0};
        sets.Add(CommandKind(14), "Hidden");
        sets.Add(CommandKind(15), "Hidden too");
        CommandSet& split = sets.AddDraw(1, 0, "Half");
        // High byte 2 is the mask with only node 1 in it and shows up as NODE_MASK_1; the low byte
        // 1 turns MGPU_ALL into MGPU_SPLIT. It is set through the reference before Submit.
        split.multiGpu = 0x0201;
        sets.Submit();
        // A second capture, opened just before the call, so that lines[0] is frame 8's first line
        // and not one from the frame logged above.
        GraphicsTest::RendererLogCapture frame;
        Graphics::Renderer::LogFrame(8);
        const std::vector<std::string> lines = frame.Lines();
        // These are fragments to search for, so a prefix added by the log does no harm. The fence
        // {2, 0} shows the order of its fields: wait on queue 2, signal queue 0.
        const char* expected[] = {"****BEGIN FRAME 8 LOG***",
                                  "SurfaceSet: Scene [MGPU_ALL]",
                                  "CopyTexture(GfxQueue): Copy [3 to 4]",
                                  "***GPUFence***: Sync, Wait(ComputeQueue0), Signal(GfxQueue)",
                                  "SurfaceSet: Half [MGPU_SPLIT:NODE_MASK_1]",
                                  "****END FRAME LOG***"};
        // Must be an ASSERT: the loop below indexes expected by the number of lines.
        ASSERT_EQ(lines.size(), std::size(expected)) << "kinds 14 and 15 write nothing";
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    }
    {
        // 70 names (the first submitted twice), capacity 64; an unnamed set counts as one name.
        SubmittedSets sets;
        // The records keep bare pointers into these strings, so the array is static and its
        // elements never move.
        static std::string names[70];
        std::vector<CommandSet> records(72);
        for (uint32_t i = 0; i < 70; ++i)
        {
            names[i] = "name" + std::to_string(i);
            records[i].name = names[i].c_str();
        }
        records[70].name = "name0";
        records[71].name = nullptr;
        for (const CommandSet& record : records)
            ASSERT_TRUE(Graphics::SubmissionList::Add(&record, nullptr));
        const char* found[64] = {};
        uint32_t counts[64] = {};
        // The return value counts the distinct names, 70 plus one for the unnamed set, even though
        // only the first 64 fit the arrays. Names are stored in order of first appearance, so slot
        // 63 holds name63. The second name0 raises a count without taking a slot.
        EXPECT_EQ(Graphics::Renderer::CountSubmittedSetNames(found, counts, 64), 71u);
        EXPECT_STREQ(found[0], "name0");
        EXPECT_EQ(counts[0], 2u);
        EXPECT_STREQ(found[63], "name63");
        EXPECT_EQ(counts[63], 1u);
        // With no arrays and capacity 0 the call just counts, which lets a caller size its arrays
        // first.
        EXPECT_EQ(Graphics::Renderer::CountSubmittedSetNames(nullptr, nullptr, 0), 71u);
    }
}

// Whole frames in a started renderer: the same frame in every thread mode.
class SubmitFrameTest : public StartedRendererTest
{
protected:
    void SetUp() override
    {
        StartedRendererTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from there, so the failure has to be
        // checked before the renderer is used.
        if (HasFatalFailure())
            return;
        Graphics::SubmissionList::EndFrame();
        // Taken after the base SetUp, so it holds the settings of the started renderer.
        m_saved = Graphics::GetRendererSettings();
        m_target = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "Target", 0);
        // The same size as the target, because RecordFrame copies one onto the other and the tests
        // compare their bytes.
        m_copy = Graphics::Renderer::CreateRenderTexture({.width = 16, .height = 8}, "Copy", 0);
        m_depth = Graphics::Renderer::CreateDepthTarget({.width = 16, .height = 8}, 0);
        m_texture = Graphics::Renderer::CreateRenderTexture({.width = 4, .height = 4}, "Texture", 0);
        m_shaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 69);
        Graphics::DrawState state{};
        state.shaderPackage = 69;
        // Two triangles per draw, so the draw log shows a count of 6.
        state.primitiveType = 4;
        state.primitiveCount = 2;
        state.textureCount = 2;
        state.textures[0] = m_texture;
        state.textures[1] = m_texture;
        m_state = Graphics::Renderer::CreateStateBlock(state);
        // Handle 0 means that creation failed; TearDown relies on the same rule when it decides
        // what to release.
        ASSERT_TRUE(m_target && m_copy && m_depth && m_texture && m_shaderSet && m_state);
        // The targets' first uploads and clears are done before the frames compared.
        Graphics::Renderer::IncFrame();
    }
    // The order matters: streams go first, then a frame step, then the objects that the recorded
    // draws used. The settings are put back before the base class shuts the renderer down.
    void TearDown() override
    {
        for (Graphics::CommandStream* stream : m_streams)
            Graphics::CommandStream::Destroy(stream);
        Graphics::Renderer::IncFrame();
        if (m_state)
            Graphics::Renderer::ReleaseStateBlock(m_state);
        if (m_shaderSet)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_shaderSet);
        Graphics::GetRendererSettings() = m_saved;
        // Runs after tests that never started the job manager as well.
        Platform::JobManager::Shutdown();
        StartedRendererTest::TearDown();
    }
    // Creates streams up to the index asked for, so Stream(2) on an empty list makes three. They
    // stay for the whole test and are recorded again frame after frame, which depends on the frame
    // step having reset them.
    Graphics::CommandStream* Stream(size_t i)
    {
        while (m_streams.size() <= i)
            m_streams.push_back(Graphics::CommandStream::Create({0, 256, 64 * 1024, 4096, 64, 8, 4, 2, 0}, 0));
        return m_streams[i];
    }
    // A clear, 40 draw sets of 3 draws over 3 streams (some clearing, some into the second
    // target), a copy and a fence; every draw is told apart by its start instance.
    void RecordFrame(float red)
    {
        const float color[4] = {red, 0.5f, 0.25f, 1.0f};
        Graphics::CommandStream* first = Stream(0);
        first->ClearRT(m_target, color);
        // ClearRT's return value is not used here; the set it just recorded is the stream's last
        // one.
        first->Submit(first->GetSetCount() - 1);
        uint32_t instance = 0;
        for (uint32_t s = 0; s < 40; ++s)
        {
            // Neighbouring sets come from different streams, so the right draw order can only come
            // from the order of submission, not from walking one stream after another.
            Graphics::CommandStream* stream = Stream(s % 3);
            Graphics::CommandSetDesc desc{};
            // Sets 6, 13, 20, 27 and 34 draw into the second target, so equal targets never run
            // for more than six sets and range joining is really exercised.
            const uint16_t* targets = s % 7 == 6 ? &m_copy : &m_target;
            desc.targetCount = 1;
            desc.targets = targets;
            desc.depthTarget = m_depth;
            // Sets 0, 11, 22 and 33 clear depth, which puts further cuts between sets that share a
            // target.
            desc.flags = s % 11 == 0 ? Graphics::kSetClearDepth : 0;
            const uint32_t set = stream->BeginCommandSet(desc, "Draws");
            // The instance number runs on across sets and streams, from 0 to 119, so a missing,
            // repeated or misplaced draw can be recognised in the log.
            for (uint32_t d = 0; d < 3; ++d)
                stream->DrawInstanced(m_state, m_shaderSet, 0, instance++, 1);
            stream->EndCommandSet();
            stream->Submit(set);
        }
        Graphics::CommandStream* last = Stream(1);
        // Comes after the draws, so at the end both textures must hold the same bytes.
        const uint32_t copy = last->CopyRenderTexture(m_target, m_copy);
        last->Submit(copy);
        const uint32_t fence = last->InsertGPUFence(2, 0, "Fence");
        last->Submit(fence);
    }
    // Node 0's draws in execution order.
    std::vector<std::string> DrawOrder() { return DrawOrders()[0]; }
    // Each node's draws in execution order (a draw's node is the node of its target).
    std::vector<std::vector<std::string>> DrawOrders()
    {
        // Each entry reads start instance, vertex count and target. Set 6 is the first to go into
        // the second target and holds instances 18 to 20, so it begins with "18/6/copy".
        std::vector<std::vector<std::string>> orders(m_nodes);
        for (const D3D12Test::DrawLogEntry& draw : D3D12Test::TakeDrawLog())
        {
            uint32_t node = 0;
            // Stops at the node that owns the drawn texture. The last node is taken without a
            // check, so a draw into some unrelated texture would be counted there as "target".
            while (node + 1 < m_nodes && draw.targets[0] != Resource(m_copy, node) &&
                   draw.targets[0] != Resource(m_target, node))
                ++node;
            orders[node].push_back(std::to_string(draw.startInstance) + "/" + std::to_string(draw.count) + "/" +
                                   (draw.targets[0] == Resource(m_copy, node) ? "copy" : "target"));
        }
        return orders;
    }
    // A texture handle is shared by the nodes, but each node has its own resource behind it.
    static ID3D12Resource* Resource(uint16_t handle, uint32_t node = 0)
    {
        return Graphics::GetTextureSlot(handle).record->resource[node];
    }
    std::vector<uint8_t> Bytes(uint16_t handle, uint32_t node = 0)
    {
        // 16 by 8 pixels of 4 bytes, 512 in all. If the read fails, the test is marked as failed
        // and the caller still gets a vector of this size.
        std::vector<uint8_t> bytes(16 * 8 * 4);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(Resource(handle, node), 0, bytes.data(), bytes.size()));
        return bytes;
    }
    // The same frame in thread modes 0-5: every node draws it in the same order and ends with
    // the same bytes.
    void DrawTheSameFrameInEveryMode()
    {
        // Started once, ahead of the loop, so the modes that record on worker threads have their
        // workers.
        Platform::JobManager::Init(5);
        std::vector<std::vector<std::string>> reference;
        for (int32_t mode = 0; mode <= 5; ++mode)
        {
            SCOPED_TRACE("mode " + std::to_string(mode));
            Graphics::GetRendererSettings().threadMode = mode;
            // Taking the log empties it, which discards draws left over from before this frame.
            D3D12Test::TakeDrawLog();
            // Each mode clears to its own red, so an image left over from the previous mode cannot
            // pass. Mode 0 gives 0.125 * 255 + 0.5 = 32.375, stored as 32; mode 5 gives 191.
            RecordFrame(float(mode + 1) / 8.0f);
            Graphics::Renderer::SubmitFrame();
            Graphics::Renderer::IncFrame();
            const std::vector<std::vector<std::string>> orders = DrawOrders();
            // Hybrid frames replay prepared draw ranges; the other modes translate them directly.
            EXPECT_EQ(Graphics::GetPreparedRangeCount() > 0, mode == Graphics::kThreadModeHybrid);
            for (uint32_t node = 0; node < m_nodes; ++node)
            {
                SCOPED_TRACE("node " + std::to_string(node));
                // 40 sets of 3 draws, on every node, because RecordFrame sets no node mask.
                ASSERT_EQ(orders[node].size(), 120u);
                std::vector<uint8_t> copied = Bytes(m_copy, node);
                EXPECT_EQ(copied, Bytes(m_target, node));
                EXPECT_EQ(copied[0], uint8_t(float(mode + 1) / 8.0f * 255.0f + 0.5f));
                // Mode 0 supplies the reference, which is still empty during its own pass and must
                // not be indexed.
                if (mode != 0)
                {
                    EXPECT_EQ(orders[node], reference[node]);
                }
            }
            if (mode == 0)
                reference = orders;
            EXPECT_EQ(Graphics::SubmissionList::GetCount(), 0u);
        }
        // Types 0 and 2 are D3D12's direct and compute lists. If fewer are free than were created,
        // some mode kept a list, and the pool would grow frame by frame.
        for (uint32_t node = 0; node < m_nodes; ++node)
            for (uint32_t type : {0u, 2u})
                EXPECT_EQ(Graphics::CmdListPool::GetFreeCount(node, type),
                          Graphics::CmdListPool::GetCreatedCount(node, type))
                    << "every list went back to its pool";
    }

    Graphics::RendererSettings m_saved;
    // The fixture destroys whatever is in here, including streams that a test creates itself and
    // pushes.
    std::vector<Graphics::CommandStream*> m_streams;
    uint16_t m_target = 0, m_copy = 0, m_depth = 0, m_texture = 0, m_shaderSet = 0;
    uint32_t m_state = 0;
};

TEST_F(SubmitFrameTest, EveryThreadModeDrawsTheSameFrame)
{
    DrawTheSameFrameInEveryMode();
}

// Linked adapters: with multi-GPU on, every set without a mask runs on both nodes.
class TwoNodeSubmitFrameTest : public SubmitFrameTest
{
protected:
    // Set in the constructor because GoogleTest runs it before SetUp, which starts the renderer
    // and creates the resources for that many nodes.
    TwoNodeSubmitFrameTest() { m_nodes = 2; }
};

// In hybrid mode each node replays the record prepared for it: a record holds its node's
// descriptor tables, so replaying the other node's would bind tables from an unbound heap.
TEST_F(TwoNodeSubmitFrameTest, EveryThreadModeDrawsTheSameFrameOnBothNodes)
{
    // Without two real nodes the comparison below would pass and prove nothing, so the test stops
    // here instead.
    ASSERT_EQ(Graphics::GetRendererSettings().nodeCount, 2u);
    ASSERT_TRUE(Graphics::GetRendererSettings().multiGpu);
    EXPECT_EQ(Graphics::Renderer::GetCapabilities().gpuNodeCount, 2u);
    DrawTheSameFrameInEveryMode();
}

// The frame step hands the new slot's frame heap back empty on every node, not only node 0:
// otherwise node 1 runs out of descriptors after a few frames and draws nothing.
TEST_F(TwoNodeSubmitFrameTest, TheFrameStepEmptiesTheNewSlotsFrameHeapOnEveryNode)
{
    // The slot that the coming frame step will switch to, not the one in use now.
    const uint32_t nextSlot = (Graphics::Renderer::GetFrameSlot() + 1) % Graphics::kFrameSlots;
    for (uint32_t node = 0; node < 2; ++node)
    {
        // Takes a chunk from the idle slot's heap so that it is visibly not empty; otherwise the
        // check after the step would hold even if nothing had been reset.
        Graphics::FrameDescriptorHeap& heap = Graphics::GetNodeDescriptorHeaps(node).frameHeaps[nextSlot];
        Graphics::DescriptorChunk chunk{};
        ASSERT_TRUE(heap.AllocateChunk(64, chunk)) << "node " << node;
        EXPECT_GT(heap.next, heap.firstDynamic) << "node " << node;
    }
    Graphics::Renderer::SubmitFrame();
    ASSERT_TRUE(Graphics::Renderer::Present());
    Graphics::Renderer::IncFrame();
    // Confirms that the step went to the slot prepared above, so that the right heaps are
    // examined.
    ASSERT_EQ(Graphics::Renderer::GetFrameSlot(), nextSlot);
    for (uint32_t node = 0; node < 2; ++node)
    {
        const Graphics::FrameDescriptorHeap& heap = Graphics::GetNodeDescriptorHeaps(node).frameHeaps[nextSlot];
        // Empty means back at firstDynamic, not at 0.
        EXPECT_EQ(heap.next, heap.firstDynamic) << "node " << node;
    }
}

TEST_F(SubmitFrameTest, EmptyFramesAndFencesRecordNoLists)
{
    GraphicsTest::RendererLogCapture log;
    // Compared again at the very end: neither the empty frame nor the fences may have made the
    // pool create another list.
    const uint32_t created = Graphics::CmdListPool::GetCreatedCount(0, 0);
    Graphics::GetRendererSettings().threadMode = Graphics::kThreadModeNoCommandLists;
    Graphics::Renderer::SubmitFrame();
    EXPECT_EQ(Graphics::GetRecordingJobCount(), 0u);
    uint64_t figures[4] = {};
    Graphics::Renderer::GetVideoMemoryInfo(figures);
    EXPECT_NE(figures[1], 0u) << "the local budget was stored";
    Graphics::Renderer::IncFrame();
    Graphics::Renderer::FrameStats stats;
    // A value that no time can have, so the check fails if the call leaves the field alone.
    stats.submissionMs = -1.0f;
    Graphics::Renderer::GetFrameStats(stats);
    EXPECT_GE(stats.submissionMs, 0.0f);

    // Fences with asynchronous compute on: one waits, the faulty ones log and are skipped (in
    // thread mode 1 adjacent fences form one range that carries out only its first).
    Graphics::GetRendererSettings().asyncCompute = true;
    Graphics::GetRendererSettings().threadMode = Graphics::kThreadModeCommandLists;
    Graphics::CommandStream* stream = Stream(0);
    // In order: a valid wait on queue 2, a queue waiting on itself, a wait on queue 4 and a signal
    // to queue 5. The three faulty ones each have to produce exactly one message below.
    for (auto [wait, signal] : {std::pair<uint16_t, uint16_t>{2, 0}, {0, 0}, {4, 0}, {2, 5}})
        stream->Submit(stream->InsertGPUFence(wait, signal, "Fence"));
    Graphics::Renderer::SubmitFrame();
    EXPECT_EQ(Graphics::GetRecordingJobCount(), 0u) << "fences get no list";
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(log.CountContaining("Error: Cannot fence a queue on it's self!"), 1u);
    EXPECT_EQ(log.CountContaining("Error: Trying to wait on a queue that is not initialized! 4"), 1u);
    EXPECT_EQ(log.CountContaining("Error: Trying to signal a queue that is not initialized! 5"), 1u);
    EXPECT_EQ(Graphics::CmdListPool::GetCreatedCount(0, 0), created);
}

TEST_F(SubmitFrameTest, TheFrameStepFollowsTheSwapChainAndCountsFrames)
{
    const uint64_t frame = Graphics::Renderer::GetFrameCounter();
    std::vector<ID3D12CommandAllocator*> allocators;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Fetched before the frame step, so each pass notes the allocator of the frame that is
        // about to end.
        allocators.push_back(Graphics::CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, 15).GetAllocator());
        Graphics::Renderer::SubmitFrame();
        ASSERT_TRUE(Graphics::Renderer::Present());
        Graphics::Renderer::IncFrame();
        // The slots run 1, 2, 0, 1. Present has to come before IncFrame, which then picks up the
        // slot of the new back buffer.
        EXPECT_EQ(Graphics::Renderer::GetFrameSlot(), (i + 1) % 3) << "three back buffers";
    }
    EXPECT_EQ(Graphics::Renderer::GetFrameCounter(), frame + 4);
    // Each translator's allocators take turns, one per frame.
    EXPECT_NE(allocators[0], nullptr);
    // Three different allocators and then the first again. Reusing one earlier would reset memory
    // that the GPU may still be reading for a frame in flight.
    EXPECT_NE(allocators[1], allocators[0]);
    EXPECT_NE(allocators[2], allocators[1]);
    EXPECT_NE(allocators[2], allocators[0]);
    EXPECT_EQ(allocators[3], allocators[0]);
}

namespace
{
// Whether any of the tables the shader package fills holds something.
bool ShaderPackageTablesHoldAnything()
{
    // Looks at raw bytes, padding included, so an entry counts as empty only when its whole memory
    // is zero.
    auto anyByte = [](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        return std::any_of(bytes, bytes + size, [](uint8_t byte) { return byte != 0; });
    };
    // A pipeline count of 1 still passes as empty; only a higher count or a template in slot 0
    // shows that a package was loaded.
    bool filled = Graphics::Internal::GetGraphicsPipelineCount() > 1 || Graphics::Internal::GetPipelineTemplate(0);
    for (uint32_t i = 0; i < 64; ++i)
        filled =
            filled || anyByte(&Graphics::Internal::GetBlendState(i), sizeof(Graphics::Internal::BlendStateEntry)) ||
            anyByte(&Graphics::Internal::GetDepthRasterState(i), sizeof(Graphics::Internal::DepthRasterStateEntry));
    for (uint32_t i = 0; i < 12; ++i)
        filled =
            filled || anyByte(&Graphics::Internal::GetSamplerState(i), sizeof(Graphics::Internal::SamplerStateEntry));
    for (uint32_t package = 0; package < 512; ++package)
        filled = filled || Graphics::Internal::GetShaderPackageMethodCount(package) != 0;
    return filled;
}
} // namespace

TEST_F(StartedRendererTest, StartUpEmptiesTheShaderPackageTablesAndTheSubmissionList)
{
    // Establishes that the tables were filled to begin with; without this the check after the
    // restart would be meaningless.
    ASSERT_TRUE(ShaderPackageTablesHoldAnything()) << "the staged package filled them";
    Graphics::Renderer::Shutdown();
    const CommandSet set{};
    // Leaves a set in the list between shutdown and start, so the final count of 0 must be the
    // work of Startup.
    ASSERT_TRUE(Graphics::SubmissionList::Add(&set, nullptr));
    ASSERT_EQ(Graphics::Renderer::Startup(m_params), 0);
    EXPECT_FALSE(ShaderPackageTablesHoldAnything());
    EXPECT_EQ(Graphics::SubmissionList::GetCount(), 0u);
    // The next package load fills them again.
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GRAPHICS_SHADER_PACKAGE_DIR));
    EXPECT_TRUE(ShaderPackageTablesHoldAnything());
}
TEST_F(SubmitFrameTest, HybridFramesWithoutAFreeJobListRecordByPlainJobs)
{
    GraphicsTest::RendererLogCapture log;
    Platform::JobManager::Init(3);
    std::vector<int32_t> taken;
    // Takes job lists until 0 says that none is left, so the hybrid frame below cannot get one and
    // has to fall back.
    for (int32_t list = Platform::JobManager::CreateJobList(); list != 0; list = Platform::JobManager::CreateJobList())
        taken.push_back(list);
    Graphics::GetRendererSettings().threadMode = Graphics::kThreadModeHybrid;
    RecordFrame(0.5f);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    // Given back before TearDown shuts the job manager down.
    for (int32_t list : taken)
        Platform::JobManager::FreeJobList(list);
    // Equal to the full number, so the lists really were exhausted and the fallback was not
    // triggered by something else.
    EXPECT_EQ(taken.size(), size_t(Platform::JobManager::kJobListCount));
    EXPECT_EQ(log.CountContaining("No free job list: the frame is recorded by plain jobs"), 1u);
    EXPECT_EQ(Graphics::GetPreparedRangeCount(), 0u) << "plain jobs prepare nothing";
    EXPECT_EQ(DrawOrder().size(), 120u);
    // 0.5 * 255 + 0.5 = 128: the clear and the copy also went through on the fallback path.
    EXPECT_EQ(Bytes(m_copy)[0], uint8_t(0.5f * 255.0f + 0.5f));
}
TEST_F(SubmitFrameTest, EmptyDrawSetsAreDroppedAndTheirStreamsStillReset)
{
    GraphicsTest::RendererLogCapture log;
    // One node with a single draw and one with none, so the draws that reach the log can be
    // counted from the ranges.
    Graphics::CommandStreamNode* drawn = Graphics::Renderer::CreateCommandStreamNode({64, 64, 0});
    Graphics::CommandStreamNode* empty = Graphics::Renderer::CreateCommandStreamNode({64, 64, 0});
    ASSERT_TRUE(drawn && empty);
    ASSERT_TRUE(drawn->AddDraw(m_state, m_shaderSet, 0, 1, 1, 0));
    Graphics::CommandStreamDesc streamDesc{0, 64, 64 * 1024, 4096, 64, 8, 4, 2, 0};
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(streamDesc, 0);
    Graphics::CommandStream* dropped = Graphics::CommandStream::Create(streamDesc, 0);
    ASSERT_TRUE(stream && dropped);
    Graphics::CommandSetDesc desc{};
    desc.targetCount = 1;
    desc.targets = &m_target;
    desc.depthTarget = m_depth;
    // More ranges than the frame collection holds pairs, over two nodes.
    uint32_t set = stream->BeginCommandSet(desc, "ManyRanges");
    // Even ranges name the node with the draw, so 4200 ranges give 2100 draws. The number is above
    // the 4096 pairs collected below, so collecting succeeds only if repeated nodes are merged.
    for (uint32_t r = 0; r < 4200; ++r)
        stream->AddNodeDraws((r % 2 ? empty : drawn)->GetSlot(), 1, 1);
    stream->EndCommandSet();
    stream->Submit(set);
    set = dropped->BeginCommandSet(desc, "MasksSelectNothing");
    // The same node as above, but with 2 in place of 1 as the second argument, which matches none
    // of its draws.
    dropped->AddNodeDraws(drawn->GetSlot(), 2, 1);
    dropped->EndCommandSet();
    dropped->Submit(set);
    set = dropped->BeginCommandSet(desc, "NoRanges");
    dropped->EndCommandSet();
    dropped->Submit(set);
    // Changes only sets begun from here on. This one has no draws either, but it clears, so it
    // must survive when the empty sets are dropped.
    desc.flags = Graphics::kSetClearTargets;
    set = stream->BeginCommandSet(desc, "ClearsOnly");
    stream->EndCommandSet();
    stream->Submit(set);

    uint32_t pairCount = 0, streamCount = 0;
    std::vector<Graphics::CommandStream*> streams(Graphics::SubmissionList::kCapacity);
    std::vector<Graphics::NodeStreamPair> pairs(4096);
    // Called by hand before SubmitFrame, while the empty sets are still in the list. The second
    // stream counts although none of its sets will survive.
    Graphics::CollectFrameLists(pairCount, streamCount, streams.data(), pairs.data(), 4096);
    EXPECT_EQ(pairCount, 2u) << "each node once";
    EXPECT_EQ(streamCount, 2u);

    D3D12Test::TakeDrawLog();
    Graphics::Renderer::SubmitFrame();
    EXPECT_EQ(Graphics::SubmissionList::GetCount(), 2u) << "the two sets that draw nothing are gone";
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 2100u);
    Graphics::Renderer::IncFrame();
    // Its sets left the list during SubmitFrame, so a reset that looked only at the remaining sets
    // would miss this stream and it would fill up over time.
    EXPECT_EQ(dropped->GetSetCount(), 0u) << "the dropped sets' stream was reset too";
    EXPECT_EQ(stream->GetSetCount(), 0u);
    EXPECT_EQ(drawn->GetDrawCount(), 0u);
    EXPECT_EQ(log.CountContaining("memory nodes per frame"), 0u);
    // These streams were not added to m_streams, so TearDown does not know them and they are
    // destroyed here.
    Graphics::CommandStream::Destroy(stream);
    Graphics::CommandStream::Destroy(dropped);
    Graphics::Renderer::ReleaseCommandStreamNode(drawn);
    Graphics::Renderer::ReleaseCommandStreamNode(empty);
}
} // namespace

// A frame heap of 48,000 descriptors. A draw here takes 54 (its texture, constant and UAV
// tables); a list per set takes them from its recording worker's chunk, so 400 one-draw sets
// fit where a 512-descriptor chunk per list would have fitted 93. A frame that still runs the
// heap out says so.
class SmallHeapSubmitFrameTest : public SubmitFrameTest
{
protected:
    // The dynamic part starts after kFirstDynamic entries, so those are added on top to leave the
    // full 48,000 for draws.
    static constexpr uint32_t kHeapDescriptors = Graphics::FrameDescriptorHeap::kFirstDynamic + 48000;
    void SetUp() override
    {
        // Has to come before the base SetUp, which starts the renderer with its heaps.
        Graphics::SetFrameDescriptorCount(kHeapDescriptors);
        SubmitFrameTest::SetUp();
    }
    void TearDown() override
    {
        SubmitFrameTest::TearDown();
        // Runs after the renderer is gone, so that the small size does not carry over into the
        // next fixture's start.
        Graphics::SetFrameDescriptorCount(0);
    }
    // Sets of one draw each, told apart by their start instance.
    void RecordSets(Graphics::CommandStream* stream, uint32_t sets)
    {
        // The sets share target and depth and clear nothing, so only the thread mode decides how
        // they are divided into lists.
        Graphics::CommandSetDesc desc{};
        desc.targetCount = 1;
        desc.targets = &m_target;
        desc.depthTarget = m_depth;
        for (uint32_t s = 0; s < sets; ++s)
        {
            const uint32_t set = stream->BeginCommandSet(desc, "Draw");
            stream->DrawInstanced(m_state, m_shaderSet, 0, s, 1);
            stream->EndCommandSet();
            stream->Submit(set);
        }
    }
};

TEST_F(SmallHeapSubmitFrameTest, OneListPerSetDrawsEveryDrawAndAFullHeapIsReported)
{
    GraphicsTest::RendererLogCapture log;
    Platform::JobManager::Init(5);
    Graphics::GetRendererSettings().threadMode = Graphics::kThreadModeCommandLists;
    // Roomier than the streams made by Stream(), because up to 1600 sets are recorded into it in
    // one frame.
    const Graphics::CommandStreamDesc streamDesc{0, 4096, 64 * 1024, 4096, 4096, 8, 4, 2, 0};
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(streamDesc, 0);
    ASSERT_NE(stream, nullptr);
    // Hands the stream to the fixture, which destroys it in TearDown even if an ASSERT ends the
    // test early.
    m_streams.push_back(stream);
    // Bound to the current slot's heap. The later frames may use another slot, so it is read only
    // for the first one.
    const Graphics::FrameDescriptorHeap& heap =
        Graphics::GetNodeDescriptorHeaps(0).frameHeaps[Graphics::Renderer::GetFrameSlot() % Graphics::kFrameSlots];
    ASSERT_EQ(heap.capacity, kHeapDescriptors);

    D3D12Test::TakeDrawLog();
    RecordSets(stream, 400);
    Graphics::Renderer::SubmitFrame();
    // Read between SubmitFrame and IncFrame, while the heap still shows what this frame took. 400
    // draws at 54 descriptors need 21,600 of the 48,000.
    const uint32_t used = heap.next - heap.firstDynamic;
    Graphics::Renderer::IncFrame();
    std::vector<std::string> order = DrawOrder();
    ASSERT_EQ(order.size(), 400u) << used << " descriptors used";
    for (uint32_t i = 0; i < 400; ++i)
        ASSERT_EQ(order[i], std::to_string(i) + "/6/target") << "execution follows submission";
    EXPECT_EQ(Graphics::GetRefusedDescriptorRequests(), 0u);
    EXPECT_EQ(log.CountContaining("Frame descriptor heap full"), 0u);

    // Four times as many sets need more than the heap holds: the draw ranges that get no
    // table are skipped, and the frame says how many requests were refused.
    RecordSets(stream, 1600);
    Graphics::Renderer::SubmitFrame();
    // Read before the frame step, so that it can be compared with the number in this frame's log
    // line. 1600 draws would need 86,400 descriptors; 48,000 are enough for 888 at most.
    const uint32_t refused = Graphics::GetRefusedDescriptorRequests();
    Graphics::Renderer::IncFrame();
    const size_t drawn = DrawOrder().size();
    EXPECT_GT(refused, 0u);
    EXPECT_LT(drawn, 1600u);
    EXPECT_GT(drawn, 400u) << "the heap is used to its end";
    EXPECT_EQ(log.CountContaining("the frame descriptor heap refused " + std::to_string(refused) + " table requests"),
              1u);
    // At least one and not exactly one, since the message is not tied to a fixed number of
    // refusals.
    EXPECT_GE(log.CountContaining("Frame descriptor heap full"), 1u);

    // The next frame has a fresh heap again.
    RecordSets(stream, 400);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(DrawOrder().size(), 400u);
    // Back to 0 after a frame with refusals, so the figure is counted per frame and does not add
    // up.
    EXPECT_EQ(Graphics::GetRefusedDescriptorRequests(), 0u);
}
