/*
 * Records draws, constants, states, dispatches and single commands on command streams, then checks
 * the resulting records either on the stream itself or through a frame read back after submission.
 * A stream writes its draws and constants into a node, and a set refers to them by range, so many
 * checks look at the stream and its node side by side. Recording follows a fixed order: begin a
 * set, record into it, end it, submit the index it returned. The later tests cover what the frame
 * end resets, also when prepared records were set from several threads, and how equal draws and
 * states are sorted or shared.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CommandStreamFixture.h"
#include "GraphicsTestSupport.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/NodePageSource.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "RecordedFrame.h"

namespace
{

using namespace Graphics;
using GraphicsTest::CommandStreamFixture;
using GraphicsTest::RecordedFrame;

// As a draw's mask this passes whatever non-zero mask a range selects with. It is also what the
// stream stores when the caller gives no mask B.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Adds nothing to the fixture; it gives these tests a suite name of their own beside the
// parameterised suites built on the same fixture.
class CommandStreamTest : public CommandStreamFixture
{
};

TEST_F(CommandStreamTest, SetsNumberFromZeroAndTakeTheDrawsRecordedBeforeThem)
{
    CommandStream* stream = MakeDrawing();
    // Refused draws leave no trace.
    stream->Draw(0, 3, 1);
    // The call above passes state 0 and this one shader set 0; either zero alone is enough to have
    // the draw refused.
    stream->Draw(5, 0, 1);
    EXPECT_EQ(stream->GetDrawCount(), 0u);
    // Stream and node keep separate counts. Both must still be 0, because the range checked below
    // has to start at draw 0.
    EXPECT_EQ(stream->GetNode()->GetDrawCount(), 0u);

    // No set is open here, yet the draw is not lost: the next set's single range starts at draw 0
    // and counts 2, this draw and the instanced one.
    stream->Draw(5, 3, 1); // before the set
    const uint16_t targets[1] = {12};
    // The arguments come back below as template 7, target 12 and depth target 4. Set indices count
    // from 0 within the stream, and EndCommandSet returns the same index again.
    const uint32_t index = stream->BeginCommandSet(7, 1, targets, 4, nullptr, 0, "Layer", 0);
    EXPECT_EQ(index, 0u);
    stream->SetResource(0, 21);
    stream->SetResource(1, 22);
    // State 6, shader set 3, method 2, then the start instance 10 before the instance count 4;
    // swapping the last two would still compile.
    stream->DrawInstanced(6, 3, 2, 10, 4);
    EXPECT_EQ(stream->EndCommandSet(), 0u);
    stream->Submit(index);

    const RecordedFrame frame = RecordedFrame::Read();
    ASSERT_EQ(frame.sets.size(), 1u);
    const GraphicsTest::RecordedSet& set = frame.sets[0];
    EXPECT_EQ(set.kind, CommandKind::SurfaceSet);
    EXPECT_EQ(set.name, "Layer");
    EXPECT_EQ(set.record.surface.pipelineTemplate, 7);
    EXPECT_EQ(set.record.surface.targets[0], 12);
    // One target was given, so the entry after it has to read 0 and not something left in the
    // record.
    EXPECT_EQ(set.record.surface.targets[1], 0);
    EXPECT_EQ(set.record.surface.depthTarget, 4);
    EXPECT_EQ(set.bindings, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 21}, {1, 22}}));
    ASSERT_EQ(set.ranges.size(), 1u);
    EXPECT_EQ(set.ranges[0].range.firstDraw, 0u);
    EXPECT_EQ(set.ranges[0].range.drawCount, 2u);
    ASSERT_EQ(set.ranges[0].draws.size(), 2u);
    // A plain Draw is stored as an instanced one with a count of 1.
    EXPECT_EQ(set.ranges[0].draws[0].record.instanceCount, 1);
    EXPECT_EQ(set.ranges[0].draws[1].record.startInstance, 10u);
    EXPECT_EQ(set.ranges[0].draws[1].record.instanceCount, 4);
    EXPECT_EQ(set.ranges[0].draws[1].record.maskB, kAll);
}

TEST_F(CommandStreamTest, ConstantDataIsBumpAllocatedFromPages)
{
    CommandStream* stream = MakeDrawing();
    auto& node = static_cast<CommandStreamNodeD3D12&>(*stream->GetNode());

    // A request for 20 bytes counts as 32 in the allocated total but moves the page offset by 256,
    // so the next pointer is aligned to 256 as well. The stream remembers the size asked for, 20,
    // not the rounded one.
    uint8_t* first = stream->AllocateConstantData(20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 256, 0u);
    EXPECT_EQ(node.GetAllocatedBytes(), 32u);
    EXPECT_EQ(node.GetPageOffset(), 256u);
    EXPECT_EQ(stream->GetLastConstantSize(), 20u);

    ASSERT_NE(stream->AllocateConstantData(4096), nullptr);
    const uint32_t allocated = node.GetAllocatedBytes();
    uint8_t* nodeLast = node.GetLastConstants();
    // 4096 is the largest request accepted. One byte more returns null and clears the stream's
    // last pointer, so a later dispatch cannot pick up older constants, while the node's total and
    // last pointer stay as they were.
    EXPECT_EQ(stream->AllocateConstantData(4097), nullptr);
    EXPECT_EQ(stream->GetLastConstants(), nullptr);
    EXPECT_EQ(node.GetAllocatedBytes(), allocated);
    EXPECT_EQ(node.GetLastConstants(), nodeLast);

    // 64 allocations of 256 bytes fill a page; the 65th takes another.
    node.Reset();
    // The count is static and the allocations above have already raised it, so the checks compare
    // against this snapshot and not against fixed numbers.
    const uint64_t pages = NodePageSource::GetPagesTaken();
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(node.AllocateConstantData(256), nullptr);
    // One page for 64 steps of 256 bytes makes a page 16384 bytes. The node held no page after
    // Reset, so the first of these allocations took it.
    EXPECT_EQ(NodePageSource::GetPagesTaken(), pages + 1);
    node.AllocateConstantData(256);
    EXPECT_EQ(NodePageSource::GetPagesTaken(), pages + 2);
    node.Reset();
    EXPECT_EQ(node.GetAllocatedBytes(), 0u);
    // Reset gives up the current page and does not rewind it: even 16 bytes afterwards take a
    // third page.
    node.AllocateConstantData(16);
    EXPECT_EQ(NodePageSource::GetPagesTaken(), pages + 3);
}

TEST_F(CommandStreamTest, NodeGrowsToItsLimitThenDropsDraws)
{
    // No draw capacity is asked for, so the first AddDraw has to make the table itself, with 64
    // entries.
    CommandStreamNode* node = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{0, 0, 0});
    ASSERT_NE(node, nullptr);
    std::vector<uint32_t> capacities;
    // One draw more than the limit: draws 0 to 4095 are accepted and draw 4096 is refused without
    // changing the count or the capacity.
    for (uint32_t i = 0; i < 4097; ++i)
    {
        const bool added = node->AddDraw(1, 1, 0, kAll, kAll, 0);
        EXPECT_EQ(added, i < 4096) << i;
        // Notes a capacity only when it differs from the last one, which leaves the growth steps:
        // doubling from 64 up to 4096.
        if (capacities.empty() || capacities.back() != node->GetDrawCapacity())
            capacities.push_back(node->GetDrawCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{64, 128, 256, 512, 1024, 2048, 4096}));
    EXPECT_EQ(node->GetDrawCount(), 4096u);
    EXPECT_EQ(Renderer::ReleaseCommandStreamNode(node), 0u);
}

TEST_F(CommandStreamTest, SplicedNodeDrawsKeepRecordingOrder)
{
    CommandStream* stream = MakeDrawing();
    CommandStreamNode* worker = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{16, 0, 0});
    ASSERT_NE(worker, nullptr);
    // The two draws share mask B and differ in mask A, 0x1 against 0x4, so mask A alone decides
    // which of them a splice picks.
    worker->AddDraw(9, 2, 0, 0x1, 0x2, 0);
    worker->AddDraw(9, 2, 1, 0x4, 0x2, 0);

    const uint32_t set = stream->BeginCommandSet(CommandSetDesc{}, "Splice");
    stream->Draw(1, 1, 0);
    // Splicing ends the stream's current range, so the next Draw opens a new one. Own, node, own,
    // node gives the four ranges counted below.
    stream->AddNodeDraws(worker->GetSlot(), 0x1, 0x2);
    stream->Draw(1, 1, 1);
    // Takes one draw starting at the worker's draw 1. No mask B is passed, and the range then
    // stores all bits.
    stream->AddNodeDrawRange(worker->GetSlot(), 0x4, 1, 1);
    stream->EndCommandSet();
    stream->Submit(set);

    const RecordedFrame frame = RecordedFrame::Read();
    const auto& ranges = frame.sets.at(0).ranges;
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].range.node, stream->GetNode()->GetSlot());
    EXPECT_EQ(ranges[0].range.drawCount, 1u);
    EXPECT_EQ(ranges[1].range.node, worker->GetSlot());
    // A splice of the whole node is stored as first draw 4096 and count 4096, not as the worker's
    // real count of 2. The masks are applied when the draws are read.
    EXPECT_EQ(ranges[1].range.firstDraw, 4096u);
    EXPECT_EQ(ranges[1].range.drawCount, 4096u);
    EXPECT_EQ(ranges[1].draws.size(), 1u); // mask A selects the first draw only
    // Spliced draws stay in the worker's node, so the stream's second own draw is still number 1
    // in its own node.
    EXPECT_EQ(ranges[2].range.firstDraw, 1u);
    EXPECT_EQ(ranges[3].range.maskB, kAll);
    ASSERT_EQ(ranges[3].draws.size(), 1u);
    // Method 1 marks the worker's second draw, the one recorded with mask A 0x4.
    EXPECT_EQ(ranges[3].draws[0].record.method, 1);
    // Released last, since the recorded ranges name the worker by its slot and do not hold its
    // draws.
    Renderer::ReleaseCommandStreamNode(worker);
}

TEST_F(CommandStreamTest, StreamTablesReturnTaggedIndices)
{
    // The 2 limits the dispatch table, so a third description is refused. The 1 before it is
    // merely the starting size of the state table, which grows to 32 when the second state
    // arrives.
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 4, 1, 2, 0});
    const DispatchDesc desc{};
    // Bit 15 marks an index into the stream's own table. Even the first entry is therefore
    // non-zero, and 0 is free to mean failure.
    EXPECT_EQ(stream->AddDispatchDesc(desc), 0x8000);
    EXPECT_EQ(stream->AddDispatchDesc(desc), 0x8001);
    EXPECT_EQ(stream->AddDispatchDesc(desc), 0);

    DrawState state{};
    state.primitiveCount = 3;
    EXPECT_EQ(stream->AddStateRecord(state), 0x80000000u);
    // The state has to change here, because a state equal to the last one would share its entry
    // and return 0x80000000 again.
    state.primitiveCount = 4;
    EXPECT_EQ(stream->AddStateRecord(state), 0x80000001u);
    EXPECT_EQ(stream->GetStateCapacity(), 32u);
    EXPECT_TRUE(stream->ValidateState(0x80000001u, 1, 0));
    EXPECT_EQ(static_cast<CommandStreamD3D12*>(stream)->GetStateRecords()[1].primitiveCount, 4u);

    // A global block is answered by the renderer: one no instance uses is refused.
    const uint32_t block = Renderer::CreateStateBlock(state);
    ASSERT_NE(block, 0u);
    EXPECT_FALSE(stream->ValidateState(block, 0, 0));
    Renderer::ReleaseStateBlock(block);
}

TEST_F(CommandStreamTest, DispatchSetsCarryTheStreamsConstants)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 4096, 0, 4, 4, 0, 2, 0});
    const uint16_t desc = stream->AddDispatchDesc(DispatchDesc{});
    const uint32_t set = stream->BeginDispatchSet("Compute", 0x10, kComputeQueue0);
    // Must come before Dispatch: the dispatch stores the stream's last constant pointer together
    // with the size asked for, 40.
    uint8_t* constants = stream->AllocateConstantData(40);
    ASSERT_NE(constants, nullptr);
    stream->Dispatch(desc, 3, 1);
    EXPECT_EQ(stream->EndDispatchSet(), set);
    stream->Submit(set);

    const RecordedFrame frame = RecordedFrame::Read();
    const auto& recorded = frame.sets.at(0);
    EXPECT_EQ(recorded.kind, CommandKind::DispatchCompute);
    EXPECT_EQ(recorded.flags, 0x10u);
    EXPECT_EQ(recorded.record.queue, kComputeQueue0);
    ASSERT_EQ(recorded.dispatches.size(), 1u);
    EXPECT_EQ(recorded.dispatches[0].constants, constants);
    EXPECT_EQ(recorded.dispatches[0].constantSize, 40);
    EXPECT_EQ(recorded.dispatches[0].dispatchDesc, 0x8000);
}

// One layout of the source data: the bytes from one row to the next, and where the four rows are
// then expected to begin.
struct UpdateCase
{
    uint32_t pitch;
    uint32_t rowOffsets[4];
};

class UpdateSubresourceTest : public CommandStreamFixture, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateSubresourceTest, CopiesRowsFromThePitch)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 1024, 4, 0, 0, 0, 0});
    std::vector<uint8_t> source(256);
    // Each byte holds its own offset, so a row copied from the wrong place cannot compare equal.
    // The furthest read, 192 + 40 = 232, stays inside the 256 bytes.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    // A rectangle of 10 by 4 texels at 4 bytes each, which gives rows of 40 bytes whatever the
    // pitch is.
    const uint32_t index = stream->UpdateSubresource(3, 1, 0, 0, 10, 4, source.data(), GetParam().pitch, 4);
    ASSERT_EQ(index, 0u);
    const CommandSet& set = stream->GetSets()[index];
    EXPECT_EQ(set.Kind(), CommandKind::UpdateSubresource);
    EXPECT_EQ(set.update.rowBytes, 40u);
    EXPECT_EQ(set.update.right, 10u);
    EXPECT_EQ(set.update.bottom, 4u);
    // The rows are stored without gaps, 4 * 40 = 160 bytes, even when the source pitch is 64.
    EXPECT_EQ(stream->GetUploadUsed(), 160u);
    for (uint32_t row = 0; row < 4; ++row)
        EXPECT_EQ(std::memcmp(set.update.data + row * 40, source.data() + GetParam().rowOffsets[row], 40), 0) << row;
}

// The first pitch equals the row size, so the rows touch; the second leaves 24 bytes between rows
// that must not be copied.
INSTANTIATE_TEST_SUITE_P(Pitches, UpdateSubresourceTest,
                         ::testing::Values(UpdateCase{40, {0, 40, 80, 120}}, UpdateCase{64, {0, 64, 128, 192}}));

TEST_F(CommandStreamTest, UploadSpaceGrowsByHalvesAndRebasesEarlierUpdates)
{
    GraphicsTest::RendererLogCapture log;
    std::vector<uint8_t> bytes(512, 0x5A);
    CommandStream* empty = Make(CommandStreamDesc{0, 0, 0, 0, 8, 0, 0, 0, 0});
    // 25 * 4 texels of one byte are 100 bytes, rounded up to 112.
    ASSERT_EQ(empty->UpdateSubresource(1, 0, 0, 0, 25, 4, bytes.data(), 25, 1), 0u);
    EXPECT_EQ(empty->GetUploadCapacity(), 112u); // exactly the first request, rounded to 16

    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 160, 8, 0, 0, 0, 0});
    // Fills the 160 bytes exactly, so the next update cannot fit without growth.
    ASSERT_EQ(stream->UpdateSubresource(1, 0, 0, 0, 160, 1, bytes.data(), 160, 1), 0u);
    const uint8_t* before = stream->GetSets()[0].update.data;
    // 160 + 140 bytes are needed. Growing by half gives 240, still too little, and by half again
    // 360. Both steps happen in one growth with one log line.
    ASSERT_EQ(stream->UpdateSubresource(2, 0, 0, 0, 140, 1, bytes.data() + 1, 140, 1), 1u);
    EXPECT_EQ(stream->GetUploadCapacity(), 360u);
    const uint8_t* after = stream->GetSets()[0].update.data;
    // Growth moved the block, so the first set's data pointer had to be rewritten. The old pointer
    // is compared but not read through.
    EXPECT_NE(after, before);
    EXPECT_EQ(stream->GetSets()[1].update.data, after + 160);
    EXPECT_EQ(after[0], 0x5A);
    EXPECT_EQ(log.CountContaining("Growing UpdateSubresource memory space on command stream"), 2u);
}

// One multi-GPU word as the caller gives it and as the named command is expected to record it.
struct WordCase
{
    const char* command;
    MultiGpuWord given;
    MultiGpuWord recorded;
};

class MultiGpuWordTest : public CommandStreamFixture, public ::testing::WithParamInterface<WordCase>
{
};

TEST_P(MultiGpuWordTest, RecordsTheWordByTheCommandsRule)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 0, 0, 0, 0});
    const WordCase& c = GetParam();
    const std::string command = c.command;
    // The comparison is on std::string, so it compares text and not pointers. A name matching none
    // of the first three runs TextureReconstruct.
    if (command == "CopyRenderTexture")
        stream->CopyRenderTexture(CopyRenderTextureDesc{1, 2, 0, c.given, 0});
    else if (command == "CopyResource")
        stream->CopyResource(CopyResourceDesc{2, 1, 0, c.given, 0});
    else if (command == "GenerateMips")
        stream->GenerateMips(GenerateMipsDesc{1, 0, c.given, 0});
    else
        stream->TextureReconstruct(TextureReconstructDesc{1, 2, 0, c.given, 0});
    ASSERT_EQ(stream->GetSetCount(), 1u);
    EXPECT_EQ(stream->GetSets()[0].multiGpu, c.recorded);
}

// The rule differs by command: 0x0200 is kept by CopyRenderTexture but becomes 0x0300 for
// TextureReconstruct, and 0x0101 becomes 0x0300 for CopyResource but 0x0301 for
// TextureReconstruct.
INSTANTIATE_TEST_SUITE_P(
    Words, MultiGpuWordTest,
    ::testing::Values(WordCase{"CopyRenderTexture", 0x0201, 0x0300}, WordCase{"CopyRenderTexture", 0x0200, 0x0200},
                      WordCase{"CopyResource", 0x0101, 0x0300}, WordCase{"GenerateMips", 0x0001, 0x0300},
                      WordCase{"TextureReconstruct", 0x0200, 0x0300}, WordCase{"TextureReconstruct", 0x0101, 0x0301},
                      WordCase{"TextureReconstruct", 0x0202, 0x0202}));

TEST_F(CommandStreamTest, SingleCommandsRecordTheirKindNameAndFields)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 16, 0, 0, 0, 0});
    stream->CopyResource(CopyResourceDesc{5, 7, 1, 0, 0});
    stream->CopyRenderTexture(CopyRenderTextureDesc{7, 5, 1, 0, 0});
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    stream->ClearRT(8, color);
    // This call has no flags for the two parts, so the record must come out with both the depth
    // and the stencil clear switched on.
    stream->ClearDS(9, 0.5f, 3);
    stream->ResolveRenderTexture(4, 6, 28);
    stream->GenerateMips(11);
    stream->InsertGPUFence(2, 0, "Fence");
    stream->SubmitAll();

    const RecordedFrame frame = RecordedFrame::Read();
    ASSERT_EQ(frame.sets.size(), 7u);
    const CommandKind kinds[] = {CommandKind::CopyTexture, CommandKind::CopyRenderTexture, CommandKind::ClearRT,
                                 CommandKind::ClearDS,     CommandKind::Resolve,           CommandKind::GenerateMips,
                                 CommandKind::GPUFence};
    const char* names[] = {"Copy Resource",        "CopyRenderTexture", "ClearRT", "ClearDS",
                           "ResolveRenderTexture", "GenerateMips",      "Fence"};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(frame.sets[i].kind, kinds[i]) << i;
        EXPECT_EQ(frame.sets[i].name, names[i]) << i;
    }
    // The two copy descriptors list their handles in opposite orders.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(frame.sets[i].record.copy.source, 7);
        EXPECT_EQ(frame.sets[i].record.copy.destination, 5);
    }
    EXPECT_EQ(frame.sets[2].record.clearRT.color[2], 0.75f);
    EXPECT_EQ(frame.sets[3].record.clearDS.stencil, 3);
    EXPECT_EQ(frame.sets[3].record.clearDS.clearDepth, 1);
    EXPECT_EQ(frame.sets[3].record.clearDS.clearStencil, 1);
    EXPECT_EQ(frame.sets[4].record.resolve.format, 28u);
    EXPECT_EQ(frame.sets[6].record.fence.waitQueue, 2);
}

TEST_F(CommandStreamTest, SubmitIgnoresUnrecordedIndicesAndRepeatsEntries)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 0, 0, 0, 0});
    const uint32_t index = stream->GenerateMips(2);
    // The set count is one past the last recorded index, the nearest index that has to be ignored.
    stream->Submit(stream->GetSetCount());
    stream->Submit(kNoRecord);
    EXPECT_EQ(SubmissionList::GetCount(), 0u);
    stream->Submit(index);
    // Submitting the same index again is not merged: the list gets a second entry pointing at the
    // same set.
    stream->Submit(index);
    ASSERT_EQ(SubmissionList::GetCount(), 2u);
    EXPECT_EQ(SubmissionList::GetEntries()[0].set, SubmissionList::GetEntries()[1].set);
}

TEST_F(CommandStreamTest, FrameEndResetsOnlyWhatTookPart)
{
    // Three streams record, but idle is not submitted. Of the two loose nodes only spliced is
    // referred to by a submitted set.
    CommandStream* submitting = MakeDrawing(64, 8);
    CommandStream* idle = MakeDrawing(64, 8);
    CommandStream* computing = Make(CommandStreamDesc{0, 0, 4096, 0, 4, 4, 0, 0, 0});
    CommandStreamNode* spliced = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{8, 0, 0});
    CommandStreamNode* unused = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{8, 0, 0});
    spliced->AddDraw(1, 1, 0, kAll, kAll, 0);
    unused->AddDraw(1, 1, 0, kAll, kAll, 0);

    submitting->BeginCommandSet(CommandSetDesc{}, "A");
    submitting->Draw(1, 1, 0);
    submitting->AddNodeDraws(spliced->GetSlot(), kAll, kAll);
    submitting->AddStateRecord(DrawState{});
    const uint32_t set = submitting->EndCommandSet();
    // The slot is just compared with null after the frame end, so the stream's own address is
    // enough as a record.
    static_cast<CommandStreamD3D12*>(submitting)->SetPreparedRecord(0, 0, submitting);
    submitting->Submit(set);

    idle->BeginCommandSet(CommandSetDesc{}, "B");
    idle->Draw(1, 1, 0);
    idle->EndCommandSet();

    computing->AllocateConstantData(64);
    computing->BeginDispatchSet("C");
    computing->Dispatch(0, 1, 0);
    computing->Submit(computing->EndDispatchSet());

    // The frame end sets counts to 0 but keeps the storage, so the capacity must be the same
    // afterwards.
    const uint32_t rangeCapacity = submitting->GetRangeCapacity();
    EndCommandFrame();

    EXPECT_EQ(submitting->GetSetCount(), 0u);
    EXPECT_EQ(submitting->GetRangeCount(), 0u);
    EXPECT_EQ(submitting->GetDrawCount(), 0u);
    EXPECT_EQ(submitting->GetStateCount(), 0u);
    EXPECT_EQ(submitting->GetRangeCapacity(), rangeCapacity);
    EXPECT_EQ(submitting->GetNode()->GetDrawCount(), 0u);
    EXPECT_EQ(static_cast<CommandStreamD3D12*>(submitting)->GetPreparedRecord(0, 0), nullptr);
    EXPECT_EQ(spliced->GetDrawCount(), 0u);
    EXPECT_EQ(computing->GetNode()->GetAllocatedBytes(), 0u);
    // Streams and nodes that took no part keep their records into the next frame.
    EXPECT_EQ(idle->GetSetCount(), 1u);
    EXPECT_EQ(idle->GetNode()->GetDrawCount(), 1u);
    EXPECT_EQ(unused->GetDrawCount(), 1u);
    EXPECT_EQ(SubmissionList::GetCount(), 0u);

    Renderer::ReleaseCommandStreamNode(spliced);
    Renderer::ReleaseCommandStreamNode(unused);
}

// Submission jobs set the prepared records of several ranges of one stream at once; the frame
// end must clear every slot they set, however their raises of the used mark interleave.
TEST_F(CommandStreamTest, FrameEndClearsPreparedRecordsSetByConcurrentJobs)
{
    auto* stream = static_cast<CommandStreamD3D12*>(Make(CommandStreamDesc{64, 256, 64 * 1024, 0, 16, 8, 4, 2, 0}));
    const uint32_t ranges = stream->GetRangeCapacity();
    ASSERT_GE(ranges, 32u);
    constexpr uint32_t kJobs = 4;
    // The order in which the threads run differs from frame to frame, so the check is repeated 40
    // times.
    for (int frame = 0; frame < 40; ++frame)
    {
        // A frame end resets only streams that were submitted, so the stream has to submit a set
        // in each frame for its slots to be cleared.
        stream->BeginCommandSet(CommandSetDesc{}, "A");
        stream->Draw(1, 1, 0);
        stream->Submit(stream->EndCommandSet());
        std::atomic<uint32_t> ready{0};
        std::vector<std::thread> jobs;
        // The jobs take separate ranges: with 32 ranges job 0 sets 31, 27 and so on down to 3.
        // Subtracting 4 from 3 then wraps to a huge unsigned value, which fails range < ranges and
        // ends the loop. The job number is captured by value because the loop changes it.
        for (uint32_t job = 0; job < kJobs; ++job)
            jobs.emplace_back([&, job] {
                // Holds the jobs back until the last one has started, so that they write at the
                // same time.
                ++ready;
                while (ready.load() < kJobs)
                    std::this_thread::yield();
                // Each job takes every kJobs-th range, from the top down, so raises cross.
                for (uint32_t range = ranges - 1 - job; range < ranges; range -= kJobs)
                    for (uint32_t node = 0; node < CommandStreamD3D12::kPreparedNodes; ++node)
                        stream->SetPreparedRecord(range, node, stream);
            });
        // The joins must come before the frame end, which clears the slots the jobs are still
        // writing.
        for (std::thread& job : jobs)
            job.join();
        EndCommandFrame();
        for (uint32_t range = 0; range < ranges; ++range)
            for (uint32_t node = 0; node < CommandStreamD3D12::kPreparedNodes; ++node)
                ASSERT_EQ(stream->GetPreparedRecord(range, node), nullptr) << "frame " << frame << " range " << range;
    }
}

TEST_F(CommandStreamTest, SortDrawsOrdersByMethodShaderSetStateAndConstants)
{
    CommandStreamNode* node = Renderer::CreateCommandStreamNode(CommandStreamNodeDesc{16, 0, 0});
    struct Key
    {
        uint32_t state;
        uint16_t shaderSet;
        uint16_t method;
    };
    // Fields are state, shader set, method, but the sort weighs them the other way round: method
    // first, then shader set, then state.
    const Key keys[] = {{5, 2, 1}, {0x80000001u, 1, 1}, {4, 2, 0}, {3, 1, 1}, {3, 2, 0}, {7, 1, 0}};
    for (const Key& key : keys)
        node->AddDraw(key.state, key.shaderSet, key.method, kAll, kAll, 0);
    // The draws above carry a null constant pointer. From here on a draw carries this allocation,
    // which sets the next one apart from its equal key {3, 1, 1}.
    node->AllocateConstantData(16);
    node->AddDraw(3, 1, 1, kAll, kAll, 0); // equal key, later constant pointer
    node->SortDraws();
    std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> order;
    for (uint32_t i = 0; i < node->GetDrawCount(); ++i)
        order.emplace_back(node->GetDraws()[i].method, node->GetDraws()[i].shaderSet, node->GetDraws()[i].state);
    // States compare as unsigned numbers, so 0x80000001 comes after 3 and not before it.
    EXPECT_EQ(order, (std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>{
                         {0, 1, 7}, {0, 2, 3}, {0, 2, 4}, {1, 1, 3}, {1, 1, 3}, {1, 1, 0x80000001u}, {1, 2, 5}}));
    EXPECT_EQ(node->GetDraws()[3].constants, nullptr);
    EXPECT_NE(node->GetDraws()[4].constants, nullptr);
    Renderer::ReleaseCommandStreamNode(node);
}

TEST_F(CommandStreamTest, AStateEqualToTheLastSharesItsEntry)
{
    CommandStream* stream = Make(CommandStreamDesc{0, 0, 0, 0, 4, 0, 1, 0, 0});
    DrawState first{};
    first.primitiveCount = 2;
    first.textures[0] = 7;
    DrawState changed = first;
    // Differs from the first state in this one spot, so a comparison that stopped short of the
    // whole record would wrongly share the entry.
    changed.renderState[21] = 1; // the last byte only

    EXPECT_EQ(stream->AddStateRecord(first), 0x80000000u);
    EXPECT_EQ(stream->AddStateRecord(first), 0x80000000u);
    EXPECT_EQ(stream->AddStateRecord(changed), 0x80000001u);
    // Only the last entry is compared: the first state again after another gets its own.
    EXPECT_EQ(stream->AddStateRecord(first), 0x80000002u);
    EXPECT_EQ(stream->GetStateCount(), 3u);
    // Shared across a growth of the table, which copies the entries.
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(stream->AddStateRecord(first), 0x80000002u);
    changed.textures[30] = 9;
    EXPECT_EQ(stream->AddStateRecord(changed), 0x80000003u);
    EXPECT_EQ(stream->GetStateCount(), 4u);

    const DrawState* records = static_cast<CommandStreamD3D12*>(stream)->GetStateRecords();
    EXPECT_EQ(std::memcmp(&records[0], &first, sizeof(DrawState)), 0);
    EXPECT_EQ(records[1].renderState[21], 1);
    // Texture 30 was set on the caller's copy after entry 1 was added; the entry must not have
    // followed it.
    EXPECT_EQ(records[1].textures[30], 0);
    EXPECT_EQ(std::memcmp(&records[2], &first, sizeof(DrawState)), 0);
    EXPECT_EQ(std::memcmp(&records[3], &changed, sizeof(DrawState)), 0);
}

} // namespace
