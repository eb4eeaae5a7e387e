// unitsim_move runs a move script through the simulation; an independent script checks the
// position events it prints: on the map, never backwards across the seam, eased at both ends.
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace UnitSimMoveTests
{
std::string Tool()
{
    return UNITSIM_MOVE;
}

TEST(UnitSimMove, AMoveAcrossTheSeamIsEasedAndKeepsGoing)
{
    const std::string tools = APP_SIMULATION_TOOLS_DIR;
    const std::string written = ::testing::TempDir() + "unitsim_move.jsonl";
    int status = 0;
    WorldViewTest::RunCapturingOutput("'" + Tool() + "' '" + tools + "/seam_move.txt' > '" + written + "'", status);
    ASSERT_EQ(status, 0);
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    // Plot 1 of row 4 lies at x -544.
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" + tools + "/unitsim_move_check.py' '" + written + "' -544", status);
    EXPECT_EQ(status, 0) << output;
}

TEST(UnitSimMove, AScriptLineItCannotReadIsSaid)
{
    const std::string script = ::testing::TempDir() + "unitsim_move_bad.txt";
    std::ofstream(script) << "unit 1 2 3\nmove 1 x 4\n";
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput("'" + Tool() + "' '" + script + "' 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("line 2 not understood"), std::string::npos) << output;
    WorldViewTest::RunCapturingOutput("'" + Tool() + "' /nonexistent/script.txt 2>&1", status);
    EXPECT_NE(status, 0);
}
} // namespace UnitSimMoveTests
