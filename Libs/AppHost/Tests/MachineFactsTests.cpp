// Version, identification, the common start-up and the hardware facts.
#include "HostTestSupport.h"

#include "AppHost/BugCollector.h"
#include "AppHost/MachineFacts.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TempHeap.h"

#include <cstdio>
#include <fstream>

namespace
{
// Runs the script in a Python process and returns what it printed. If the file cannot be made or
// nothing is printed the result is empty, so a caller must check for that before comparing.
std::string RunPython(const std::string& script)
{
    char name[] = "/tmp/apphost-oracle-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    // Only the unique name is needed; the stream below opens the file again.
    close(fd);
    {
        // The inner scope closes the stream, so the whole script is on disk before Python reads
        // it.
        std::ofstream file(name);
        file << script;
    }
    std::string output;
    if (FILE* pipe = popen(("python3 " + std::string(name)).c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    std::remove(name);
    // print ends with a newline, which would break an exact comparison.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}
} // namespace

TEST(MachineFacts, ChangelistFromTheVersionText)
{
    // The changelist is the number in parentheses. Without parentheses, or without text, it is 1;
    // parentheses that hold no number give 0.
    EXPECT_EQ(AppHost::ParseChangelist("1.0.0.56 (241523) (Jan  1 2026)"), 241523);
    EXPECT_EQ(AppHost::ParseChangelist("1.0.0.56"), 1);
    EXPECT_EQ(AppHost::ParseChangelist("1.0.0.56 (0) (date)"), 0);
    EXPECT_EQ(AppHost::ParseChangelist("1.0 (x)"), 0);
    EXPECT_EQ(AppHost::ParseChangelist(nullptr), 1);
    // Filled with nines so that the failed read below can be seen to write: major goes from 9 to 0
    // and changelist from 9 to 1.
    AppHost::FileVersion version{9, 9, 9, 9, 9};
    EXPECT_FALSE(AppHost::ReadFileVersion(&version, u"/bin/sh"));
    EXPECT_EQ(version.major, 0);
    EXPECT_EQ(version.changelist, 1);
    // The running test program does carry a version, and its changelist must agree with the one
    // parsed from the version text.
    const std::u16string self = Platform::Utf8ToUtf16(AppHost::GetExecutablePath());
    EXPECT_TRUE(AppHost::ReadFileVersion(&version, self.c_str()));
    EXPECT_EQ(version.changelist, AppHost::ParseChangelist(AppHost::GetFileVersionString()));
    std::string internalName;
    EXPECT_TRUE(AppHost::GetInternalName(internalName));
    EXPECT_EQ(internalName, "AppHost_Tests");
}

TEST(MachineFacts, HostIdAndSessionHashMatchAnIndependentRecomputation)
{
    std::string hostId;
    AppHost::GetHostId(hostId);
    // The name holds two bytes above 0x7F on purpose. Both hashes take bytes as signed: 0xC3 is
    // 195, becomes -61 and goes into the 32-bit hash as 0xFFFFFFC3. An unsigned reading would
    // agree on plain ASCII and differ here. The changelist and the time are mixed in as whole
    // 64-bit values, not byte by byte, and the host id covers only the first 15 bytes of the host
    // name.
    const uint64_t session =
        AppHost::ComputeSessionHash("Aur\xC3\xA9vant VI", "1A2B3C4D", 241523, 134000000000000000ull);
    const std::string expected = RunPython(R"PY(
import socket
def fnv32(data):
    h = 0x811c9dc5
    for b in data:
        v = b - 256 if b >= 128 else b
        h = ((h ^ (v & 0xffffffff)) * 16777619) & 0xffffffff
    return h
def fnv64(data, values):
    h = 0xcbf29ce484222325
    for b in data:
        v = b - 256 if b >= 128 else b
        h = ((h ^ (v & 0xffffffffffffffff)) * 0x100000001b3) & 0xffffffffffffffff
    for v in values:
        h = ((h ^ v) * 0x100000001b3) & 0xffffffffffffffff
    return h
name = socket.gethostname().encode()[:15]
print("%08X %d" % (fnv32(name), fnv64("Auré".encode() + b"vant VI" + b"1A2B3C4D", [241523, 134000000000000000])))
)PY");
    ASSERT_FALSE(expected.empty()) << "python3 did not run";
    // The script prints the id as eight hex digits, a blank and the session in decimal, so one
    // string compares both.
    EXPECT_EQ(hostId + " " + std::to_string(session), expected);
    // Another moment, another session.
    EXPECT_NE(AppHost::ComputeSessionHash("Aur\xC3\xA9vant VI", "1A2B3C4D", 241523, 134000000000000001ull), session);
}

TEST(MachineFacts, BugCollectorDecision)
{
    struct Case
    {
        bool enabled, localBuild, collectLocal, expected;
    };
    // Collection must be enabled, and a local build needs collectLocalBuildBugs as well. That flag
    // alone does nothing, as the last row shows.
    const Case cases[] = {
        {true, false, false, true},   {true, true, false, false}, {true, true, true, true},
        {false, false, false, false}, {false, true, true, false},
    };
    for (const Case& c : cases)
    {
        AppHost::Settings settings{};
        settings.bugCollectionEnabled = c.enabled;
        settings.localBuild = c.localBuild;
        settings.collectLocalBuildBugs = c.collectLocal;
        EXPECT_EQ(AppHost::ShouldCollectBugs(settings), c.expected) << c.enabled << c.localBuild << c.collectLocal;
    }
}

TEST(MachineFacts, ClearFolderDeletesFilesAndKeepsSubFolders)
{
    HostTest::TempHome home;
    const std::string folder = home.Path() + "/Logs";
    std::filesystem::create_directories(folder + "/Sub");
    std::ofstream(folder + "/a.log") << "a";
    std::ofstream(folder + "/b.csv") << "b";
    std::ofstream(folder + "/Sub/c.log") << "c";
    AppHost::ClearFolder(Platform::Utf8ToUtf16(folder).c_str());
    // A null folder is accepted and must leave the run of the test undisturbed.
    AppHost::ClearFolder(nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.log"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b.csv"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Sub/c.log"));
}

TEST(MachineFacts, InitCommonStartsOnlyWhatItIsGiven)
{
    // A temp heap of size 0 and zero job threads each leave just that part unstarted.
    struct Case
    {
        const char* name;
        int32_t tempHeapSize;
        int32_t jobThreads;
        bool bugCollection;
    };
    const Case cases[] = {
        {"neither", 0, 0, false},
        {"heap only", 1 << 20, 0, false},
        {"jobs only", 0, 2, false},
        {"both and the collector", 1 << 20, 2, true},
    };
    HostTest::TempHome home;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostTest::ResetAll();
        // The heap is shared by the whole process. One left over from an earlier test would let
        // the allocation below succeed in the cases that ask for no heap.
        Platform::GetTempHeap().Shutdown();
        AppHost::MachineInfo machine{};
        machine.inputDeviceFlags = AppHost::kInputMouse | AppHost::kInputPen;
        machine.screenWidth = 1920;
        machine.screenHeight = 1080;
        AppHost::Settings settings{};
        const std::u16string logs = Platform::Utf8ToUtf16(home.Path() + "/Logs");
        std::copy(logs.begin(), logs.end(), settings.logFolder);
        settings.bugCollectionEnabled = c.bugCollection;
        settings.jobCapacity = 4096;
        settings.tempHeapSize = c.tempHeapSize;
        settings.jobThreadCount = c.jobThreads;
        ASSERT_TRUE(AppHost::InitCommon(machine, settings));
        EXPECT_EQ(Platform::JobManager::IsRunning(), c.jobThreads > 0);
        // The allocation is the probe for the heap: without one the result is null.
        void* block = Platform::GetTempHeap().Allocate(16);
        EXPECT_EQ(block != nullptr, c.tempHeapSize > 0);
        if (block)
            Platform::GetTempHeap().Free(block);
        EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/Logs"));
        // The session hash is set in all four cases, also where no collector is made.
        EXPECT_NE(EXP_GetTelemetrySessionHash(), 0u);
        if (c.bugCollection)
        {
            EXPECT_NE(AppHost::GetBugCollector(), nullptr);
            // The expectation above does not end the test when it fails, so the pointer is tested
            // again before use.
            if (AppHost::GetBugCollector())
            {
                // The collector and telemetry must carry the same hash, or their records could not
                // be matched to one session.
                EXPECT_EQ(AppHost::GetBugCollector()->GetSessionHash(), EXP_GetTelemetrySessionHash());
            }
        }
        else
            EXPECT_EQ(AppHost::GetBugCollector(), nullptr);
        const auto sysInfo = HostTest::EventsNamed("Hardware", "SysInfo");
        // ASSERT, because the first record is read next. It also shows that the start-up sends the
        // facts once, not twice.
        ASSERT_EQ(sysInfo.size(), 1u);
        // Only the mouse and pen flags were set above, so touch has to come out as 0.
        EXPECT_EQ(sysInfo[0].GetUInt64("HasMouse"), 1u);
        EXPECT_EQ(sysInfo[0].GetUInt64("HasTouch"), 0u);
        EXPECT_EQ(sysInfo[0].GetUInt64("HasPen"), 1u);
        EXPECT_EQ(sysInfo[0].GetUInt64("DisplayWidth"), 1920u);
        EXPECT_GE(sysInfo[0].GetUInt64("LogicalProcessors"), 1u);
        const auto cpu = HostTest::EventsNamed("Hardware", "CPU");
        ASSERT_EQ(cpu.size(), 1u);
        ASSERT_NE(cpu[0].FindValue("Arch"), nullptr);
        EXPECT_STREQ(cpu[0].FindValue("Arch")->value, "X64");
        AppHost::ShutdownCommon();
        EXPECT_FALSE(Platform::JobManager::IsRunning());
        // After the shutdown an allocation fails in all cases, whether or not a heap was started.
        EXPECT_EQ(Platform::GetTempHeap().Allocate(16), nullptr);
        AppHost::SetBugCollector(nullptr);
    }
    // Reset while the home folder still exists; it is deleted when the test returns.
    Platform::SetLogRoot(nullptr);
}

TEST(MachineFacts, InsideTheProductFolder)
{
    struct Case
    {
        const char* path;
        bool inside;
    };
    const std::string product = "/home/u/Documents/My Games/Aurevant VI";
    // Inside means strictly below. The path is resolved first, so Logs/.. is the product folder
    // itself and counts as outside. Whole folder names are compared: Aurevant VII begins with the
    // same letters but is a neighbour. Relative and empty paths are refused.
    const Case cases[] = {
        {"/home/u/Documents/My Games/Aurevant VI/Logs", true},
        {"/home/u/Documents/My Games/Aurevant VI/Logs/", true},
        {"/home/u/Documents/My Games/Aurevant VI/./Logs", true},
        {"/home/u/Documents/My Games/Aurevant VI/a/b", true},
        {"/home/u/Documents/My Games/Aurevant VI", false},
        {"/home/u/Documents/My Games/Aurevant VI/", false},
        {"/home/u/Documents/My Games/Aurevant VI/Logs/..", false},
        {"/home/u/Documents/My Games/Aurevant VI/../Logs", false},
        {"/home/u/Documents/My Games/Aurevant VII/Logs", false},
        {"/home/u/Documents/VlqTechLogs", false},
        {"My Games/Aurevant VI/Logs", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppHost::IsInsideFolder(c.path, product), c.inside) << c.path;
    // An empty product folder contains nothing; otherwise a missing setting would let all paths
    // through.
    EXPECT_FALSE(AppHost::IsInsideFolder("/a/b", ""));
}

TEST(MachineFacts, PreviousLogsNeverLeadOutside)
{
    HostTest::TempHome home;
    const std::string product = home.Path() + "/Product";
    const std::string logs = product + "/Logs";
    const std::string outside = home.Path() + "/Outside";
    std::filesystem::create_directories(logs);
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/precious.txt") << "x";

    // "Previous" as a link to a folder elsewhere: the link goes, the folder's files stay.
    std::filesystem::create_directory_symlink(outside, logs + "/Previous");
    std::ofstream(logs + "/a.log") << "a";
    ASSERT_TRUE(AppHost::KeepPreviousRunLogs(logs, product));
    EXPECT_TRUE(std::filesystem::exists(outside + "/precious.txt"));
    // exists follows links, so the check for a.log below would also pass through a link. This line
    // shows that Previous is now a real folder.
    EXPECT_FALSE(std::filesystem::is_symlink(logs + "/Previous"));
    EXPECT_TRUE(std::filesystem::exists(logs + "/Previous/a.log"));
    // The log must not have been moved through the old link into the other folder.
    EXPECT_FALSE(std::filesystem::exists(outside + "/a.log"));

    // "Previous" as a plain file is replaced by a folder.
    std::filesystem::remove_all(logs + "/Previous");
    std::ofstream(logs + "/Previous") << "not a folder";
    std::ofstream(logs + "/b.log") << "b";
    ASSERT_TRUE(AppHost::KeepPreviousRunLogs(logs, product));
    EXPECT_TRUE(std::filesystem::exists(logs + "/Previous/b.log"));

    // A log folder that is itself a link is not touched.
    const std::string linked = product + "/LinkedLogs";
    // By its text this path lies inside the product folder, so a check of the text alone would
    // accept it. The refusal has to come from seeing that the folder is a link.
    std::filesystem::create_directory_symlink(outside, linked);
    EXPECT_FALSE(AppHost::KeepPreviousRunLogs(linked, product));
    EXPECT_TRUE(std::filesystem::exists(outside + "/precious.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/Previous"));
}
