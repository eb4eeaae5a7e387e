// What the shared test main (cmake/TestMain.cpp) promises the test files: a suite marked
// AUREVANT_OWN_PROCESS_SUITE gets a process per case, and __FILE__ names a file that opens from
// any working directory (fixtures are found beside it).
#include <unistd.h>

namespace TestProcessTests
{
namespace fs = std::filesystem;

constinit int g_casesSeen = 0;

class OwnProcessSuite : public ::testing::Test
{
};
AUREVANT_OWN_PROCESS_SUITE(OwnProcessSuite);

// Both cases count into one process-wide counter: sharing a process, the second would see two.
TEST_F(OwnProcessSuite, FirstCaseHasItsProcessToItself)
{
    EXPECT_EQ(++g_casesSeen, 1);
    EXPECT_NE(std::getenv("AUREVANT_TEST_OWN_PROCESS_CHILD"), nullptr);
}

TEST_F(OwnProcessSuite, SecondCaseHasItsProcessToItself)
{
    EXPECT_EQ(++g_casesSeen, 1);
}

TEST(TestSourceLink, FileNamesOpenFromAnyWorkingDirectory)
{
    const std::string file = __FILE__;
    EXPECT_EQ(file.rfind(std::string(AUREVANT_TEST_SOURCE_LINK) + "/Src/App/Tests/", 0), 0u) << file;
    const fs::path before = fs::current_path();
    fs::current_path("/");
    const bool here = fs::exists(file);
    // A program the case starts (with its own working directory) finds it too.
    const int status = std::system(("cd /tmp && test -f '" + file + "'").c_str());
    fs::current_path(before);
    EXPECT_TRUE(here) << file;
    EXPECT_EQ(status, 0) << file;
}
} // namespace TestProcessTests
