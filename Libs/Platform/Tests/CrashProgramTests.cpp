// Crashes a child program (built without sanitizers) in each supported way and checks what
// crash handling left behind: the report, the callbacks, the exit status and the dump.
#include "Platform/System/RunProgram.h"
#include "Platform/Tests/CrashProgram/CommandOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// What Run learned about one child. When finished is false, status holds either its initial 0 (no
// child was started) or the result of the kill at the time limit, so the tests assert finished
// before they decode status.
struct ChildResult
{
    bool finished = false;
    // Raw value from waitpid, to be read through WIFSIGNALED, WIFEXITED and the like. The initial
    // 0 would decode as a normal exit with code 0.
    int status = 0;
    double seconds = 0;
};

class CrashProgramTest : public ::testing::Test
{
protected:
    // mkdtemp replaces the X's in place, so it needs a writable string, and m_folder takes the
    // name only after the folder exists.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "crashprogram-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override
    {
        // The error_code overload does not throw, and a folder that is already gone is no error.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Starts the program with the mode and the test folder, then polls until it ends or the time
    // limit passes. The caller gets a result in either case, and a child that hangs cannot hang
    // the test run.
    ChildResult Run(const char* mode)
    {
        ChildResult result;
        const auto start = std::chrono::steady_clock::now();
        const int32_t pid = Platform::RunProgram(PLATFORM_CRASH_PROGRAM_PATH, mode, m_folder.c_str(), false);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return result;
        for (;;)
        {
            // WNOHANG returns 0 while the child still runs. A blocking wait would leave no chance
            // to apply the limit below.
            pid_t done = waitpid(pid, &result.status, WNOHANG);
            result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done == pid)
            {
                result.finished = true;
                return result;
            }
            // The second waitpid blocks on purpose: after SIGKILL the child must still be reaped
            // or it stays a zombie. finished remains false, which the tests treat as failure.
            if (result.seconds > 20)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &result.status, 0);
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A missing file reads as "", the same as an empty one. Tests use this to show that the child
    // wrote no report or no callback line.
    std::string ReadFile(const char* name) const
    {
        std::ifstream file(m_folder / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The dump reader's summary, or "" when it rejected the file.
    std::string ReadDump() const
    {
        bool ok = false;
        std::string output = CrashTests::CommandOutput(CrashTests::Python() + " " + PLATFORM_CRASH_DUMP_READER + " '" +
                                                           (m_folder / "crashprogram.dmp").string() + "'",
                                                       &ok);
        return ok ? output : "";
    }

    static int FrameCount(const std::string& summary)
    {
        // The match starts at the newline, so "frames" counts only at the start of a later line.
        // The pattern is 8 characters long: in "kind normal\nframes 12\n" it is found at 11 and
        // atoi starts at 19, giving 12. Without the line the result is -1, which fails the lower
        // bound in the crash test.
        size_t at = summary.find("\nframes ");
        return at == std::string::npos ? -1 : std::atoi(summary.c_str() + at + 8);
    }

    fs::path m_folder;
};

struct CrashCase
{
    const char* mode;
    int signal;   // expected terminating signal, or 0
    int exitCode; // when signal is 0
    // Each must occur somewhere in report.txt; their order is not checked.
    std::vector<const char*> texts;
    const char* function; // among the dump's symbols
    // Expected in callbacks.txt, printed in upper-case hexadecimal.
    uint32_t code;
};

// One row for each crash mode of the child. A signal of 0 switches the check to exitCode, as for
// "abort", which must end as a normal exit with 22 instead of a signal. "purecall" expects the
// same signal, texts and code as "read", so the symbol name is what tells the two apart.
const CrashCase kCrashCases[] = {
    {"write",
     SIGSEGV,
     0,
     {"EXCEPTION_ACCESS_VIOLATION", "Error writing address 0x10\r\n"},
     "CrashWriteAddress",
     0xC0000005},
    {"read", SIGSEGV, 0, {"EXCEPTION_ACCESS_VIOLATION", "Error reading address 0x0\r\n"}, "CrashReadNull", 0xC0000005},
    {"divzero", SIGFPE, 0, {"EXCEPTION_INT_DIVIDE_BY_ZERO"}, "CrashDivideByZero", 0xC0000094},
    {"trap", SIGILL, 0, {"EXCEPTION_ILLEGAL_INSTRUCTION"}, "CrashTrap", 0xC000001D},
    {"abort", 0, 22, {"Code:  Unknown Exception type\r\n"}, "CrashAbort", 0x40000015},
    {"purecall",
     SIGSEGV,
     0,
     {"EXCEPTION_ACCESS_VIOLATION", "Error reading address 0x0\r\n"},
     "CrashPureCall",
     0xC0000005},
    {"overflow", SIGSEGV, 0, {"EXCEPTION_STACK_OVERFLOW"}, "CrashRecurse", 0xC00000FD},
};

TEST_F(CrashProgramTest, EachCrashReportsDumpsAndEndsWithItsSignal)
{
    for (const CrashCase& crash : kCrashCases)
    {
        SCOPED_TRACE(crash.mode);
        // Empties and recreates the same folder for each row. Otherwise a report or dump left by
        // the previous crash could satisfy the checks of this one.
        TearDown();
        fs::create_directories(m_folder);
        ChildResult child = Run(crash.mode);
        ASSERT_TRUE(child.finished);
        if (crash.signal != 0)
        {
            ASSERT_TRUE(WIFSIGNALED(child.status));
            EXPECT_EQ(crash.signal, WTERMSIG(child.status));
        }
        else
        {
            ASSERT_TRUE(WIFEXITED(child.status));
            EXPECT_EQ(crash.exitCode, WEXITSTATUS(child.status));
        }

        const std::string report = ReadFile("report.txt");
        EXPECT_NE(std::string::npos, report.find("category=CRASH\n")) << report;
        EXPECT_NE(std::string::npos, report.find("description=Unhandled Exception\r\nCode:  ")) << report;
        for (const char* text : crash.texts)
            EXPECT_NE(std::string::npos, report.find(text)) << text << "\n" << report;
        EXPECT_NE(std::string::npos, report.find("firstframe=1\n")) << report;
        EXPECT_NE(std::string::npos, report.find("dump=./crashprogram.dmp\n")) << report;

        char callbackLine[32];
        // The longest line, "slot0 0xC0000005\n", takes 17 characters and a terminator, so 32
        // bytes are enough. The comparison covers the whole file, so a second callback line would
        // fail too.
        std::snprintf(callbackLine, sizeof(callbackLine), "slot0 0x%X\n", crash.code);
        EXPECT_EQ(callbackLine, ReadFile("callbacks.txt"));

        struct stat info
        {
        };
        ASSERT_EQ(0, stat((m_folder / "crashprogram.dmp").c_str(), &info));
        // The mask removes the file type bits and leaves the permissions: the owner may read and
        // write, and nobody else has access.
        EXPECT_EQ(0600u, info.st_mode & 0777u);
        const std::string summary = ReadDump();
        ASSERT_FALSE(summary.empty()) << "the reader rejected the dump";
        EXPECT_NE(std::string::npos, summary.find("kind normal\n"));
        EXPECT_NE(std::string::npos, summary.find("stackbytes 0\n"));
        const int frames = FrameCount(summary);
        // Also catches the -1 that FrameCount gives when the summary has no frames line.
        EXPECT_GE(frames, 1);
        EXPECT_LE(frames, 61);
        EXPECT_NE(std::string::npos, summary.find(std::string("symbol ") + "(anonymous namespace)::" + crash.function))
            << summary;
    }
}

TEST_F(CrashProgramTest, DumpWritesTheHomeFolderAsTilde)
{
    // HOME above the program's own folder, so its mapping line would name it.
    const fs::path home = fs::path(PLATFORM_CRASH_PROGRAM_PATH).parent_path().parent_path();
    const char* savedHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = savedHome != nullptr ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    // HOME is changed only around this run and put back before the first ASSERT, so a failure here
    // cannot leave the wrong HOME to later tests.
    ChildResult child = Run("write");
    if (savedHome != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(child.finished);

    const std::string dump = ReadFile("crashprogram.dmp");
    // The added slash limits the search to paths below the home folder; a sibling that merely
    // starts with the same name does not count.
    EXPECT_EQ(std::string::npos, dump.find(home.string() + "/")) << dump;
    EXPECT_NE(std::string::npos, dump.find(" ~/CrashProgram/crashprogram\n")) << dump;
}

TEST_F(CrashProgramTest, CallbacksRunOnceInSlotOrderAndAFifthIsRefused)
{
    ChildResult child = Run("callbacks");
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
    // Comparing the whole file fixes both order and number: the refused fifth registration is
    // written first, then each of the four slots once, from slot 0.
    EXPECT_EQ("fifth slot -1\nslot0 0xC0000005\nother\nother\nother\n", ReadFile("callbacks.txt"));
}

TEST_F(CrashProgramTest, CrashWhileTheReportLockIsHeldStillDumpsAndEnds)
{
    // The child holds the report lock on another thread and shortens the reporter wait to 2 s.
    ChildResult child = Run("lockheld");
    ASSERT_TRUE(child.finished);
    // Tighter than the 20 s in Run, so a child that ends by itself but waits far longer than its 2
    // s still fails.
    EXPECT_LT(child.seconds, 15.0);
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
    EXPECT_FALSE(ReadDump().empty());
    // The dump exists although the report is empty, so writing the dump must not depend on getting
    // the report lock.
    EXPECT_EQ("", ReadFile("report.txt"));
    EXPECT_EQ("", ReadFile("callbacks.txt")) << "callbacks come after the report";
}

TEST_F(CrashProgramTest, FullDumpHoldsStackBytesAndIsNotAttached)
{
    ChildResult child = Run("fulldump");
    ASSERT_TRUE(child.finished);
    const std::string summary = ReadDump();
    ASSERT_FALSE(summary.empty());
    EXPECT_NE(std::string::npos, summary.find("kind full\n"));
    // The reverse of the check for normal dumps: here the count of stack bytes must not be 0.
    EXPECT_EQ(std::string::npos, summary.find("stackbytes 0\n"));
    // The newline directly after "dump=" means the report names no dump, where a normal crash
    // names ./crashprogram.dmp.
    EXPECT_NE(std::string::npos, ReadFile("report.txt").find("dump=\n"));
}

TEST_F(CrashProgramTest, OverflowOnAnEngineThreadIsReported)
{
    // A thread that installs its crash stack itself, a Platform::Thread and a job worker.
    for (const char* mode : {"threadoverflow", "engineThreadOverflow", "jobOverflow"})
    {
        SCOPED_TRACE(mode);
        TearDown();
        fs::create_directories(m_folder);
        ChildResult child = Run(mode);
        ASSERT_TRUE(child.finished);
        EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
        EXPECT_NE(std::string::npos, ReadFile("report.txt").find("EXCEPTION_STACK_OVERFLOW")) << ReadFile("report.txt");
        const std::string summary = ReadDump();
        EXPECT_NE(std::string::npos, summary.find("(anonymous namespace)::CrashRecurse")) << summary;
    }
}

TEST_F(CrashProgramTest, SimultaneousCrashesAreReportedOnce)
{
    ChildResult child = Run("together");
    ASSERT_TRUE(child.finished) << "the parked thread must not keep the process alive";
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
    const std::string report = ReadFile("report.txt");
    const size_t first = report.find("category=CRASH");
    ASSERT_NE(std::string::npos, first);
    // Starting one past the first match keeps that match from being found again.
    EXPECT_EQ(std::string::npos, report.find("category=CRASH", first + 1)) << report;
    const std::string callbacks = ReadFile("callbacks.txt");
    // Each callback run writes one line, so one newline means that only one of the crashes reached
    // the callbacks.
    EXPECT_EQ(1, std::count(callbacks.begin(), callbacks.end(), '\n')) << callbacks;
}

TEST_F(CrashProgramTest, CrashInsideCrashHandlingEndsAtOnce)
{
    ChildResult child = Run("callbackcrash");
    // The child waits up to 60 s for its reporter: finishing before the 20 s limit shows it
    // did not wait for the reporter that crashed.
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
    // Nothing follows "crashing": the callback that crashed is not run again and no later one
    // writes a line.
    EXPECT_EQ("slot0 0xC0000005\ncrashing\n", ReadFile("callbacks.txt"));
    EXPECT_FALSE(ReadDump().empty());
}

TEST_F(CrashProgramTest, ReportsAreDroppedWhileOffOrTraced)
{
    // The child reports with collection off, then from a grandchild it traces, then normally.
    ChildResult child = Run("gates");
    ASSERT_TRUE(child.finished);
    // This mode reports without crashing, so the child must exit normally with 0.
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(0, WEXITSTATUS(child.status));
    // Text in gates.txt means that tracing was not possible. The remaining checks still hold, as a
    // report that was never tried cannot appear either.
    if (!ReadFile("gates.txt").empty())
        std::cout << "[ NOTE     ] ptrace is refused here; the traced report was not tried\n";
    const std::string report = ReadFile("report.txt");
    // Position 0 shows that the report made with collection off left nothing before this one.
    EXPECT_EQ(0u, report.find("category=ON\nsource=src.cpp:12\n")) << report;
    EXPECT_NE(std::string::npos, report.find("option=5\n"));
    // Starts at 1 to step over the report already matched at 0.
    EXPECT_EQ(std::string::npos, report.find("category=", 1)) << "exactly one report";
}
} // namespace
