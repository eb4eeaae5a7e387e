// Fixed arrays at their limit and one past it: the record past the limit is refused with a
// counted "Renderer.log" line and nothing is written.
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "CommandStreamFixture.h"
#include "GraphicsTestSupport.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"

namespace
{

using namespace Graphics;

class CommandStreamLimitTest : public GraphicsTest::CommandStreamFixture
{
};

struct SetLimitCase
{
    // Serves twice: as the function name expected in the refusal line and as the test's name
    // suffix, so it must be a plain identifier.
    const char* call;
    // Makes one complete record and returns its set index, or kNoRecord if it was refused.
    std::function<uint32_t(CommandStream&)> record;
};

// The stream fixture is not parameterized itself, so the parameter interface is mixed in here.
class SetCapacityTest : public GraphicsTest::CommandStreamFixture, public ::testing::WithParamInterface<SetLimitCase>
{
};

TEST_P(SetCapacityTest, FullSetArrayRefusesTheNextRecord)
{
    GraphicsTest::RendererLogCapture log;
    // Room for two sets: one ClearRT leaves space for exactly one more record, two leave none.
    CommandStream* stream = Make(CommandStreamDesc{0, 16, 0, 256, 2, 2, 0, 0, 0});
    const uint8_t data[64] = {};
    const float color[4] = {};
    stream->ClearRT(1, color);
    // The last record fits.
    EXPECT_EQ(GetParam().record(*stream), 1u);
    stream->Reset();
    stream->ClearRT(1, color);
    stream->ClearRT(2, color);
    // A copy, not a reference, so that an overwrite of the last record by the refused call can be
    // seen.
    const CommandSet before = stream->GetSets()[1];
    // One past: refused, the count and the records stay as they were.
    EXPECT_EQ(GetParam().record(*stream), kNoRecord);
    EXPECT_EQ(stream->GetSetCount(), 2u);
    // Matters for the Begin calls: a refused one must not leave a set open that later calls would
    // record into.
    EXPECT_FALSE(stream->IsSetOpen());
    EXPECT_EQ(stream->GetSets()[1].clearRT.target, before.clearRT.target);
    // Matters for UpdateSubresource: it must be refused before it takes upload space for its data.
    EXPECT_EQ(stream->GetUploadUsed(), 0u);
    const std::string line = std::string("CommandStream::") + GetParam().call + "() refused";
    EXPECT_EQ(log.CountContaining(line), 1u) << line;
    (void)data;
}

// At namespace scope because the captureless lambdas below could not use a local array.
const uint8_t kBytes[64] = {};

INSTANTIATE_TEST_SUITE_P(
    Records, SetCapacityTest,
    ::testing::Values(
        SetLimitCase{"BeginCommandSet",
                     [](CommandStream& s) {
                         // EndCommandSet is called only if the set was opened, so a refusal
                         // reaches the test as kNoRecord.
                         const uint32_t index = s.BeginCommandSet(CommandSetDesc{}, "Set");
                         return index == kNoRecord ? index : s.EndCommandSet();
                     }},
        SetLimitCase{"BeginDispatchSet",
                     [](CommandStream& s) {
                         const uint32_t index = s.BeginDispatchSet("Dispatch");
                         return index == kNoRecord ? index : s.EndDispatchSet();
                     }},
        SetLimitCase{"ClearDS", [](CommandStream& s) { return s.ClearDS(1, 1.0f, 0); }},
        SetLimitCase{"CopyRenderTexture", [](CommandStream& s) { return s.CopyRenderTexture(1, 2); }},
        SetLimitCase{"GenerateMips", [](CommandStream& s) { return s.GenerateMips(1); }},
        SetLimitCase{"ResolveRenderTexture", [](CommandStream& s) { return s.ResolveRenderTexture(1, 2, 28); }},
        SetLimitCase{"InsertGPUFence", [](CommandStream& s) { return s.InsertGPUFence(0, 2, "Fence"); }},
        SetLimitCase{"TextureReconstruct",
                     [](CommandStream& s) {
                         return s.TextureReconstruct(TextureReconstructDesc{1, 2, 0, 0, 0});
                     }},
        SetLimitCase{"UpdateSubresource",
                     [](CommandStream& s) { return s.UpdateSubresource(1, 0, 0, 0, 4, 4, kBytes, 16, 4); }}),
    [](const ::testing::TestParamInfo<SetLimitCase>& info) { return std::string(info.param.call); });

// Pairs 0 to 511 are kept and the 513th call is dropped. The set stays usable and ends with the
// 512 it has.
TEST_F(CommandStreamLimitTest, BindingPairsStopAt512)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 0, 0, 0, 0});
    const uint32_t set = stream->BeginCommandSet(CommandSetDesc{}, "Bindings");
    for (uint32_t i = 0; i < 512; ++i)
        stream->SetResource(static_cast<uint16_t>(i), 1);
    EXPECT_EQ(stream->GetBindingPairCount(), 512u);
    stream->SetResource(512, 1);
    EXPECT_EQ(stream->GetBindingPairCount(), 512u);
    stream->EndCommandSet();
    EXPECT_EQ(stream->GetSets()[set].bindingCount, 512u);
    EXPECT_EQ(log.CountContaining("CommandStream::SetResource() refused"), 1u);
}

// A later set can reuse pairs recorded by an earlier one, provided first + count stays within the
// number recorded, here 4.
TEST_F(CommandStreamLimitTest, ResourceRangeMustLieWithinRecordedPairs)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 8, 0, 0, 0, 0});
    stream->BeginCommandSet(CommandSetDesc{}, "First");
    for (uint16_t i = 0; i < 4; ++i)
        stream->SetResource(i, static_cast<uint16_t>(10 + i));
    stream->EndCommandSet();

    struct Case
    {
        uint32_t first;
        uint32_t count;
        uint32_t recorded; // binding count afterwards
        bool refused;
    };
    // 2 + 2 = 4 just fits and 2 + 3 = 5 does not. An empty range may start at the end (4) but not
    // beyond it (5). In the last case 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a plain sum would
    // wrongly pass.
    const Case cases[] = {{0, 4, 4, false}, {2, 2, 2, false}, {4, 0, 0, false},
                          {2, 3, 0, true},  {5, 0, 0, true},  {1, 0xFFFFFFFFu, 0, true}};
    size_t refused = 0;
    for (const Case& c : cases)
    {
        const uint32_t set = stream->BeginCommandSet(CommandSetDesc{}, "Range");
        ASSERT_NE(set, kNoRecord);
        stream->SetResourceRange(c.first, c.count);
        stream->EndCommandSet();
        const CommandSet& record = stream->GetSets()[set];
        EXPECT_EQ(record.bindingCount, c.recorded) << c.first << "+" << c.count;
        // Pair i holds handle 10 + i, so the range {2, 2} must begin with handle 12. An empty
        // range has no first handle to read.
        if (c.recorded != 0)
        {
            EXPECT_EQ(record.bindingHandles[0], 10 + c.first);
        }
        // Adds 1 for a refused case, giving the 3 log lines expected at the end.
        refused += c.refused;
    }
    EXPECT_EQ(log.CountContaining("CommandStream::SetResourceRange() refused"), refused);
}

TEST_F(CommandStreamLimitTest, AtMostFourTargetsAndFourUavs)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 0, 0, 0, 0});
    // Five real entries, so the descriptions with a count of 5 are refused for the count alone and
    // not for a short array.
    const uint16_t handles[5] = {1, 2, 3, 4, 5};
    CommandSetDesc desc{};
    desc.targets = handles;
    desc.uavs = handles;
    desc.targetCount = 4;
    desc.uavCount = 4;
    EXPECT_EQ(stream->BeginCommandSet(desc, "Four"), 0u);
    EXPECT_EQ(stream->EndCommandSet(), 0u);
    EXPECT_EQ(stream->GetSets()[0].surface.uavs[3], 4);
    desc.targetCount = 5;
    EXPECT_EQ(stream->BeginCommandSet(desc, "Five"), kNoRecord);
    // Back to a valid target count, so the second refusal can come only from the UAVs.
    desc.targetCount = 4;
    desc.uavCount = 5;
    EXPECT_EQ(stream->BeginCommandSet(desc, "Five"), kNoRecord);
    EXPECT_FALSE(stream->IsSetOpen());
    EXPECT_EQ(stream->GetSetCount(), 1u);
    EXPECT_EQ(log.CountContaining("CommandStream::BeginCommandSet() refused"), 2u);
}

// The third dispatch is dropped, but the set stays open and closes normally with endDispatch at 2.
TEST_F(CommandStreamLimitTest, DispatchRecordsStopAtTheirCapacity)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 2, 0, 0, 0});
    const uint32_t set = stream->BeginDispatchSet("Dispatch");
    stream->Dispatch(0, 1, 0);
    stream->Dispatch(0, 1, 1);
    stream->Dispatch(0, 1, 2);
    stream->EndDispatchSet();
    EXPECT_EQ(stream->GetDispatchCount(), 2u);
    EXPECT_EQ(stream->GetSets()[set].dispatch.endDispatch, 2u);
    EXPECT_EQ(log.CountContaining("CommandStream::Dispatch() refused"), 1u);
}

// One of the 600 dispatches fits and 599 are refused. The log must show the problem at least once
// without growing by a line per call.
TEST_F(CommandStreamLimitTest, RefusalLinesAreCountedPerSite)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 1, 0, 0, 0});
    stream->BeginDispatchSet("Dispatch");
    for (int i = 0; i < 600; ++i)
        stream->Dispatch(0, 1, 0);
    stream->EndDispatchSet();
    EXPECT_LE(log.CountContaining("CommandStream::Dispatch() refused"), 256u);
    EXPECT_GE(log.CountContaining("CommandStream::Dispatch() refused"), 1u);
}

// Four threads submit 4 * 600 = 2400 times. 2048 are taken and the other 352 must be counted
// exactly, whichever threads they came from.
TEST_F(CommandStreamLimitTest, SubmissionListRefusesPast2048FromAnyThread)
{
    GraphicsTest::RendererLogCapture log;
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 1, 0, 0, 0, 0});
    const uint32_t index = stream->GenerateMips(1);
    // Holds the threads back until all four exist, so that their submissions really overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 600; ++i)
                stream->Submit(index);
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SubmissionList::GetCount(), 2048u);
    EXPECT_EQ(SubmissionList::GetRefusedCount(), 352u);
    // Looks for entries that were claimed but never filled in.
    for (uint32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(SubmissionList::GetEntries()[i].stream, stream) << i;
    // Ending the frame writes the single summary line and sets the refused count back to 0.
    EndCommandFrame();
    EXPECT_EQ(log.CountContaining("submission list full, 352 command sets were not submitted this frame"), 1u);
    EXPECT_EQ(SubmissionList::GetRefusedCount(), 0u);

    // Exactly at the limit: nothing refused, no line.
    stream->GenerateMips(1);
    for (int i = 0; i < 2048; ++i)
        stream->Submit(0);
    EXPECT_EQ(SubmissionList::GetRefusedCount(), 0u);
    EndCommandFrame();
    // Still the one line from the first frame; a list filled exactly to 2048 adds none.
    EXPECT_EQ(log.CountContaining("submission list full"), 1u);
}

// Uses up the node list, then checks that a stream without a node ignores draws and constant data
// instead of failing, and that released nodes make room again.
TEST_F(CommandStreamLimitTest, NodeListRefusalGivesNoNode)
{
    std::vector<CommandStreamNode*> nodes;
    for (;;)
    {
        CommandStreamNode* node = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{0, 0, 0});
        if (node == nullptr)
            break;
        nodes.push_back(node);
        // Also bounds the loop, should creation never return null.
        ASSERT_LE(nodes.size(), 1022u);
    }
    // Streams made now record without a node.
    CommandStream* stream = MakeDrawing();
    EXPECT_EQ(stream->GetNode(), nullptr);
    EXPECT_EQ(stream->AllocateConstantData(16), nullptr);
    stream->Draw(1, 1, 0);
    EXPECT_EQ(stream->GetDrawCount(), 0u);
    // Zero references remain, as the test was the only holder.
    for (CommandStreamNode* node : nodes)
        EXPECT_EQ(Renderer::ReleaseCommandStreamNode(node), 0u);
    // Released nodes are deleted when the frame ends, so their places are asked for only after
    // this.
    EndCommandFrame();
    CommandStreamNode* again = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{0, 0, 0});
    EXPECT_NE(again, nullptr);
    Renderer::ReleaseCommandStreamNode(again);
}

} // namespace
