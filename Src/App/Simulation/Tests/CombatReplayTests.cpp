// The replay tool plays four fixed fights (melee, ranged, aircraft, ships); a fight replays identically for
// the same start time, so two runs write the same bytes, and a Python check holds them against the golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CombatReplay, TwoRunsWriteTheSameBytesAndMatchTheGoldenFile)
{
    char pattern[] = "/tmp/combat-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string first = dir + "/first.json";
    const std::string second = dir + "/second.json";
    ASSERT_EQ(std::system((std::string(COMBAT_REPLAY) + " " + first).c_str()), 0);
    ASSERT_EQ(std::system((std::string(COMBAT_REPLAY) + " " + second).c_str()), 0);
    const std::string bytes = ReadAll(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, ReadAll(second));
    const std::string check = std::string("python3 ") + APP_SIMULATION_TOOLS_DIR + "/combat_replay_check.py " + first +
                              " " + APP_SIMULATION_TEST_DATA_DIR + "/combat_replay.golden.json";
    EXPECT_EQ(std::system(check.c_str()), 0);
    std::system(("rm -rf " + dir).c_str());
}
} // namespace
