// A submitted set and its node's draws, dumped as bytes and read back by a script that lays
// the records out from their field lists, independent of our headers.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CommandStreamFixture.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/SubmissionList.h"

namespace
{

using namespace Graphics;

class CommandSetDumpTest : public GraphicsTest::CommandStreamFixture
{
};

// Records one set using many fields with distinct values, dumps it raw, and lets the script
// compare each with the arguments on its command line. A changed field order or size in the
// headers shows up as a mismatch.
TEST_F(CommandSetDumpTest, ScriptReadsTheRecordsAsLaidOut)
{
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";

    CommandStream* stream = MakeDrawing(16, 4);
    const uint16_t targets[2] = {21, 22};
    const float viewport[6] = {0.0f, 8.0f, 640.0f, 480.0f, 0.0f, 1.0f};
    CommandSetDesc desc{};
    desc.pipelineTemplate = 3;
    desc.targetCount = 2;
    desc.targets = targets;
    desc.viewport = viewport;
    desc.depthTarget = 9;
    // The script expects 132, which is this 0x80 plus the 0x04 passed to SetClearValues.
    desc.flags = 0x80;
    desc.multiGpu = 0x0100;
    const uint32_t set = stream->BeginCommandSet(desc, "Dump");
    const float color[4] = {0, 0, 0, 1};
    stream->SetClearValues(0x04, color, 1.0f, 0);
    // Recorded as 32 bytes, while the 64 requested later stay 64; the script checks both sizes.
    stream->AllocateConstantData(20);
    stream->Draw(11, 2, 5);
    stream->AllocateConstantData(64);
    // The top bit is set on purpose: it must come back as 2147483648, unsigned.
    stream->DrawInstanced(0x80000000u, 2, 6, 0, 3);
    // Adds a second range over draw 1 alone, next to the 0+2 range of the two draws. It refers to
    // an existing draw, so the draw count stays 2.
    stream->AddNodeDrawRange(stream->GetNode()->GetSlot(), 0xFFFFFFFFu, 1, 1);
    stream->EndCommandSet();
    stream->Submit(set);
    ASSERT_EQ(SubmissionList::GetCount(), 1u);

    const CommandSet& record = *SubmissionList::GetEntries()[0].set;
    const CommandStreamNode& node = *stream->GetNode();
    // endRange is one past the last range.
    const uint32_t rangeCount = record.surface.endRange - record.surface.firstRange;
    const uint32_t drawCount = node.GetDrawCount();
    // Dump layout: the set, a 4-byte range count, the ranges, a 4-byte draw count, the draws. The
    // counts tell the reader where each array ends.
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof(CommandSet));
    bytes.append(reinterpret_cast<const char*>(&rangeCount), 4);
    bytes.append(reinterpret_cast<const char*>(stream->GetRanges() + record.surface.firstRange),
                 rangeCount * sizeof(DrawRange));
    bytes.append(reinterpret_cast<const char*>(&drawCount), 4);
    bytes.append(reinterpret_cast<const char*>(node.GetDraws()), drawCount * sizeof(DrawRecord));

    // The process id keeps test runs in parallel from overwriting each other's dump.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("command-set-" + std::to_string(getpid()) + ".bin");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string slot = std::to_string(node.GetSlot());
    // The semicolons are escaped for the shell, which would otherwise end the command there.
    const std::string command = std::string("python3 ") + GRAPHICS_TESTS_DIR + "/read_command_set.py " + path.string() +
                                " kind=0 flags=132 queue=0 targets=21,22 depth=9" +
                                " viewport=0,8,640,480,0,1 multi_gpu=256" + " ranges=" + slot + ":0+2\\;" + slot +
                                ":1+1" + " draws=11/2/5/1\\;2147483648/2/6/3 constant_sizes=32,64" +
                                " size=" + std::to_string(bytes.size());
    const int result = std::system(command.c_str());
    // Removed before the check, so a failing run leaves no file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(result, 0) << command;
}

} // namespace
