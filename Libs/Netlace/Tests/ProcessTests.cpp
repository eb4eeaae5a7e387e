// Sessions of several netlace_peer processes on loop-back: mesh, launch, a late snapshot,
// a slot change, kicks, a version mismatch, relaying and a killed host. The scenarios and
// their checks are in Tests/Tools/peer_scenarios.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ProcessTests
{
TEST(Processes, HostJoinLaunchSnapshotKickRelayAndMigration)
{
    char work[] = "/tmp/netlace_processes_XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string command =
        "python3 " NETLACE_TOOLS_DIR "/peer_scenarios.py " NETLACE_PEER " " + std::string(work) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
}
// Internet games over the store: the lobby service tool, a host, a joiner by handle and one
// by lobby id, the host killed; and a joiner against a hostile fake service.
class StoreProcesses : public testing::TestWithParam<const char*>
{
};

TEST_P(StoreProcesses, Scenario)
{
    char work[] = "/tmp/netlace_store_processes_XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string command = "python3 " NETLACE_TOOLS_DIR "/store_scenarios.py " STORE_LOBBY_SERVICE
                                " " NETLACE_STORE_PEER " " +
                                std::string(work) + " " + GetParam() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreProcesses, testing::Values("lobby", "server", "hostile"));
} // namespace ProcessTests
