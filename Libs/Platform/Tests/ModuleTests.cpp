/*
 * Tests module loading under Windows-style names, the debugger and battery queries, and the thread
 * calls on Linux. The module tests load a small shared library, call into it and check how its
 * handle is found and released. The battery tests write a fake power supply tree and point the
 * query at it. The log root, the working folder and the power supply root are process-wide, so
 * they are reset once a test is done with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "Platform/Log.h"
#include "Platform/Module.h"
#include "Platform/SystemQueries.h"

using namespace Platform;

namespace
{

using AnswerFn = int32_t (*)();
using GetLogPathFn = int32_t (*)(char16_t*, const char16_t*);

TEST(Module, LoadsTheDllNameBesideTheExecutableAndCallsBack)
{
    ModuleHandle module = LoadLibraryA("testmod.dll");
    ASSERT_NE(nullptr, module) << "testmod.so must sit beside the test executable";
    auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(module, "TestModule_Answer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, GetProcAddress(module, "NoSuchSymbol"));

    // The module resolves EXP_GetLogPath from this executable.
    auto getLogPath = reinterpret_cast<GetLogPathFn>(GetProcAddress(module, "TestModule_GetLogPath"));
    ASSERT_NE(nullptr, getLogPath);
    SetLogRoot(u"/tmp/module-logs");
    char16_t out[kLogPathCapacity];
    // 16 characters of root, one slash and 8 of file name give 25; the terminator is not counted.
    EXPECT_EQ(25, getLogPath(out, u"Game.log"));
    EXPECT_EQ(u"/tmp/module-logs/Game.log", std::u16string(out));
    SetLogRoot(u"");

    EXPECT_EQ(module, GetModuleHandleA("testmod.dll"));
    EXPECT_EQ(module, GetModuleHandleA(PLATFORM_TEST_MODULE_PATH));
    // The two lookups above took no reference of their own, so this single call unloads the
    // module.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(nullptr, GetModuleHandleA("testmod.dll")) << "unloaded after the last FreeLibrary";
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Module, WideNamesFullPathsAndFailures)
{
    ModuleHandle wide = LoadLibraryW(u"TESTMOD.DLL");
    // Case matters on Linux for the file name itself; only the extension is mapped.
    EXPECT_EQ(nullptr, wide);
    ModuleHandle byWide = LoadLibraryW(u"testmod.DLL");
    ASSERT_NE(nullptr, byWide);
    ModuleHandle byPath = LoadLibraryA(PLATFORM_TEST_MODULE_PATH);
    // Loading by name and by full path gives one handle, but each load is still paired with its
    // own FreeLibrary.
    EXPECT_EQ(byWide, byPath);
    EXPECT_TRUE(FreeLibrary(byPath));
    EXPECT_TRUE(FreeLibrary(byWide));

    EXPECT_EQ(nullptr, LoadLibraryA("no-such-module.dll"));
    EXPECT_EQ(nullptr, LoadLibraryA(nullptr));
    EXPECT_NE(nullptr, GetModuleHandleA(nullptr)) << "the executable";
}

TEST(Module, NeverLoadsFromTheWorkingFolder)
{
    const std::string folder = FilesTest::MakeTempFolder();
    ASSERT_EQ("", FilesTest::Run("cp '" PLATFORM_TEST_MODULE_PATH "' '" + folder + "/cwdonly.so'"));
    char previous[4096];
    ASSERT_NE(nullptr, ::getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, ::chdir(folder.c_str()));
    // Expected and not asserted, so that the working folder is changed back even when this fails.
    EXPECT_EQ(nullptr, LoadLibraryA("cwdonly.dll"));
    ASSERT_EQ(0, ::chdir(previous));
    // The copy on disk is called cwdonly.so, so the extension is mapped for full paths too.
    ModuleHandle explicitPath = LoadLibraryA((folder + "/cwdonly.dll").c_str());
    EXPECT_NE(nullptr, explicitPath) << "a path with a folder is loaded as given";
    if (explicitPath != nullptr)
        FreeLibrary(explicitPath);
    FilesTest::RemoveTree(folder);
}

TEST(SystemQueries, TracerPidParser)
{
    // The key counts only at the start of a line: in the fourth row "TracerPid: 99" is part of the
    // name and the real entry gives 0. A missing key, a value without digits, empty text and null
    // also give 0.
    const struct
    {
        const char* m_pText;
        int m_iPid;
    } kCases[] = {
        {"Name:\tgame\nState:\tR (running)\nTracerPid:\t0\nUid:\t0\n", 0},
        {"Name:\tgame\nTracerPid:\t4321\nUid:\t0\n", 4321},
        {"TracerPid:\t17", 17},
        {"Name:\tTracerPid: 99\nTracerPid:\t0\n", 0},
        {"Name:\tgame\n", 0},
        {"TracerPid:\tabc\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(row.m_iPid, ParseTracerPid(row.m_pText)) << (row.m_pText ? row.m_pText : "(null)");
    const std::string status = FilesTest::ReadText("/proc/self/status");
    // Holds with and without a debugger attached, since both sides look at this same process.
    EXPECT_EQ(ParseTracerPid(status.c_str()) != 0, IsDebuggerPresent());
}

class BatteryTest : public FilesTest::TempFolderTest
{
protected:
    void TearDown() override
    {
        // Done before the base class's own teardown, because the root points below the fixture's
        // folder.
        SetPowerSupplyRoot(nullptr);
        TempFolderTest::TearDown();
    }
    // entries: "supply/file=value" lines.
    std::string Machine(const std::string& name, std::initializer_list<const char*> entries)
    {
        const std::string root = Path(name);
        for (const char* entry : entries)
        {
            const std::string text(entry);
            // "BAT0/type=Battery" splits into the file BAT0/type and the text Battery, which is
            // written with a newline.
            const size_t eq = text.find('=');
            const std::string file = root + "/" + text.substr(0, eq);
            FilesTest::Run("mkdir -p \"$(dirname '" + file + "')\"");
            FilesTest::WriteText(file, text.substr(eq + 1) + "\n");
        }
        return root;
    }
};

TEST_F(BatteryTest, SystemBatteryOnly)
{
    // A battery counts when it is present and its scope is not Device. A missing scope is taken as
    // the machine's own, while a bay with present=0 does not count.
    const struct
    {
        const char* m_pName;
        std::initializer_list<const char*> m_Entries;
        bool m_bBattery;
    } kMachines[] = {
        {"desktop", {"AC/type=Mains", "AC/online=1"}, false},
        {"laptop", {"AC/type=Mains", "AC/online=1", "BAT0/type=Battery", "BAT0/present=1", "BAT0/scope=System"}, true},
        {"laptop-no-scope", {"BAT1/type=Battery", "BAT1/present=1"}, true},
        {"mouse",
         {"AC/type=Mains", "hidpp_battery_0/type=Battery", "hidpp_battery_0/present=1", "hidpp_battery_0/scope=Device"},
         false},
        {"empty-bay", {"BAT0/type=Battery", "BAT0/present=0"}, false},
    };
    for (const auto& machine : kMachines)
    {
        const std::string root = Machine(machine.m_pName, machine.m_Entries);
        SetPowerSupplyRoot(root.c_str());
        EXPECT_EQ(machine.m_bBattery, HasSystemBattery()) << machine.m_pName;
    }
    SetPowerSupplyRoot(Path("absent").c_str());
    EXPECT_FALSE(HasSystemBattery());
}

TEST(SystemQueries, ThreadsAndYielding)
{
    EXPECT_EQ(static_cast<uint32_t>(::syscall(SYS_gettid)), GetCurrentThreadId());
    uint32_t other = 0;
    // Joined before the read, so the id is set. The calling thread is still alive, so its own id
    // cannot have been reused.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
    EXPECT_TRUE(SwitchToThread());
    SleepPlain(1);
    EXPECT_EQ(0u, Platform::Sleep(1)) << "no completions queued";
}

} // namespace
