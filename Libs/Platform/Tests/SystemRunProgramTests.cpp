// Starting programs: argv without a shell, the working folder, process groups, descriptors.
#include "Platform/System/RunProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

TEST(SystemRunProgram, SplitsArgumentsWithoutAShell)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"   \t ", {}},
        {"-x", {"-x"}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"a;b $(touch x) 'q' `id` \\n", {"a;b", "$(touch", "x)", "'q'", "`id`", "\\n"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(entry.expected, Platform::SplitArguments(entry.text)) << (entry.text ? entry.text : "(null)");
}

class RunProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "runprogram-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    static int Wait(int32_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    std::string ReadFile(const char* name) const
    {
        std::ifstream file(m_folder / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    fs::path m_folder;
};

TEST_F(RunProgramTest, ChildGetsArgumentsLiterallyInItsFolderAndGroup)
{
    // A descriptor without close-on-exec must still not reach the child.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const int32_t pid =
        Platform::RunProgram(PLATFORM_CRASH_PROGRAM_PATH, "argv a;b \"$(touch x)\" 'q' \"\"", m_folder.c_str(), false);
    close(leaked);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(pid, getpgid(pid)) << "a group of its own"; // a zombie keeps its group until reaped
    const int status = Wait(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));

    EXPECT_EQ(std::string(PLATFORM_CRASH_PROGRAM_PATH) + "\nargv\na;b\n$(touch x)\n'q'\n\ninherited=0\n",
              ReadFile("argv.txt"));
    EXPECT_FALSE(fs::exists(m_folder / "x"));
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(RunProgramTest, SameGroupAndFailures)
{
    const int32_t pid = Platform::RunProgram(PLATFORM_CRASH_PROGRAM_PATH, "argv", m_folder.c_str(), true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getpgrp(), getpgid(pid));
    Wait(pid);

    EXPECT_EQ(-1, Platform::RunProgram((m_folder / "missing").c_str(), "a", nullptr, false));
    EXPECT_EQ(-1, Platform::RunProgram(nullptr, "a", nullptr, false));
    EXPECT_EQ(-1, Platform::RunProgram("", nullptr, nullptr, false));
    EXPECT_EQ(-1,
              Platform::RunProgram(PLATFORM_CRASH_PROGRAM_PATH, "argv", (m_folder / "no-such-folder").c_str(), false));
}
} // namespace
