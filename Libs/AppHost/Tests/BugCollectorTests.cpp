// Bug collection: report messages, the submission folder, "header.json" checked by Python,
// attachments, the helper program, the module list and concurrent reports.
#include "HostTestSupport.h"

#include "AppHost/BugCollector.h"
#include "AppHost/BugSubmission.h"
#include "AppHost/MachineFacts.h"

#include "Platform/Crash/BugReport.h"
#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The clock is pinned to this value in SetUp. Since the time is part of a bug GUID, a test can
// then call ComputeBugGuid itself and get the folder name the collector will use.
constexpr int64_t kFixedTime = 1767225600; // 2026-01-01 00:00:00 UTC
// The top digit is zero on purpose: printed as a session property it must keep all 16 digits,
// "0123456789ABCDEF". The Python script further down holds the same number as a literal, so change
// both together.
constexpr uint64_t kSession = 0x0123456789ABCDEFull;

// A file that cannot be opened reads as an empty string, not as an error. The loops that wait for
// a helper's marker file depend on this, because they start reading before the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces any earlier content and creates the parent folders first, so a test can name a file in
// a folder nobody has made yet.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Returns whatever the script printed, with stderr mixed in. A Python traceback therefore ends up
// in the returned text and fails the caller's comparison. The arguments reach the shell as
// written, so the caller separates them with blanks.
std::string RunPython(const std::string& script, const std::string& arguments)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/bugheader-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0)
        return "mkstemp failed";
    // Only the unique name is wanted here; WriteText opens the file again by that name.
    close(descriptor);
    WriteText(name, script);
    std::string output;
    if (FILE* pipe = popen(("python3 " + std::string(name) + " " + arguments + " 2>&1").c_str(), "r"))
    {
        char buffer[512];
        // A line longer than 511 characters arrives in several pieces, and appending them joins it
        // again.
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    std::remove(name);
    // print ends its output with a newline; without this step "OK" would arrive as "OK\n" and not
    // compare equal.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Gives each test its own folder tree and its own collector. The log root, the fixed time, the
// helper folder and the current collector are process-wide settings, so whatever SetUp changes,
// TearDown puts back before the next test runs.
class BugCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bugcollector-XXXXXX";
        const char* made = mkdtemp(pattern);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_NE(made, nullptr);
        m_root = made;
        fs::create_directories(Logs());
        fs::create_directories(Dumps());
        fs::create_directories(m_root / "helper");
        // The three settings come before MakeCollector because building a collector already uses
        // them: it tries to start the helper and logs the result. In another order that line would
        // go to another log folder and the helper would be looked for elsewhere.
        Platform::SetLogRoot(Platform::Utf8ToUtf16(Logs().string()).c_str());
        Platform::SetFixedTimeForTests(kFixedTime);
        // This folder starts out empty, so tests that do not put a program there run without any
        // helper.
        AppHost::SetBugHelperFolderForTests((m_root / "helper").string());
        MakeCollector();
    }
    void TearDown() override
    {
        // The collector goes first, while its folders and settings are still in place; the folder
        // tree is removed last.
        AppHost::SetBugCollector(nullptr);
        AppHost::SetBugHelperFolderForTests("");
        Platform::ClearFixedTimeForTests();
        Platform::SetLogRoot(nullptr);
        // With an error code remove_all reports a failure instead of throwing, so a file that
        // cannot be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    void MakeCollector()
    {
        // The five numbers come back in the header as Major 1, Minor 2, Rev 3, Build 4 and
        // Changelist 5678, which the Python script checks. Calling this again in a test replaces
        // the current collector.
        AppHost::SetBugCollector(new AppHost::BugCollector(kSession, Platform::Utf8ToUtf16(Dumps().string()).c_str(),
                                                           "Fallback", AppHost::FileVersion{1, 2, 3, 4, 5678}));
    }
    fs::path Logs() const { return m_root / "Logs"; }
    fs::path Dumps() const { return m_root / "Dumps"; }
    // Each entry of the dump folder counts as one submission. Directory order is unspecified,
    // hence the sort.
    std::vector<fs::path> Submissions() const
    {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(Dumps()))
            folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        return folders;
    }
    // Table tests call this before each row, because ReadOnlyHeader accepts exactly one
    // submission. The loop runs over a finished list, so deleting folders does not disturb a
    // directory iterator.
    void ClearSubmissions()
    {
        for (const fs::path& folder : Submissions())
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
    // The one submission's header, parsed.
    bool ReadOnlyHeader(rapidjson::Document& document)
    {
        const std::vector<fs::path> folders = Submissions();
        // ASSERT macros need a function returning void, so this method records the failure with
        // EXPECT and returns false. Callers then skip the row instead of reading members of an
        // empty document.
        EXPECT_EQ(folders.size(), 1u);
        if (folders.size() != 1)
            return false;
        const std::string text = ReadText(folders[0] / "header.json");
        // Parse copies the strings it keeps, so the document stays valid after this local text is
        // gone.
        document.Parse(text.c_str());
        EXPECT_FALSE(document.HasParseError()) << text;
        return !document.HasParseError() && document.IsObject();
    }
    // Static, so that the threads of the concurrency test can call it without touching the fixture
    // object. The defaults stand for a report without log, dump or attachments.
    static void Report(const char* type, const char16_t* source, int32_t line, const char* text, const char* detail,
                       int32_t option = 0, const char16_t* log = u"", const char16_t* dump = u"",
                       std::vector<const char16_t*> attachments = {})
    {
        // The second address has its top bit set. The header has to write it as an unsigned
        // number; a signed one would come out as -16 and fail the callstack check in Python.
        const void* frames[] = {reinterpret_cast<const void*>(uintptr_t(0x1000)),
                                reinterpret_cast<const void*>(uintptr_t(0xFFFFFFFFFFFFFFF0ull))};
        // For an empty list data() may be null, which is fine because the count passed next to it
        // is zero.
        AppHost::OnBugReport(type, source, line, text, detail, frames, 2, log, dump, attachments.data(),
                             static_cast<uint32_t>(attachments.size()), option);
    }

    fs::path m_root;
};

TEST_F(BugCollectorTest, ReportMessagesTable)
{
    // One name is the beginning of the other. Replacing "#alpha" wherever it occurs would turn
    // "#alphabet" into "ONEbet", while the table expects "TWO".
    Platform::SetBugProperty("alpha", "ONE");
    Platform::SetBugProperty("alphabet", "TWO");
    // No test sets this property; it is there because SetUp built a collector with kSession.
    const std::string session = Platform::GetBugProperty("#session");
    EXPECT_EQ(session, "0123456789ABCDEF");
    struct Case
    {
        const char* type;
        const char16_t* source;
        int32_t line;
        const char* text;
        const char* detail;
        // Expected in both Message and Exception.StackTrace: the file name without folders, the
        // line in brackets, then text and detail joined by a newline, each part left out when it
        // is empty.
        std::string message;
        // Unlike the message, the File field keeps the path exactly as given, folders and
        // backslashes included.
        const char* file;
    };
    const Case cases[] = {
        {"CRASH", u"", 0, "", "Unhandled Exception\r\nCode:  X", "Unhandled Exception\r\nCode:  X", ""},
        {"ASSERT", u"C:/src/Foo.cpp", 12, "A", "B", "Foo.cpp(12): A\nB", "C:/src/Foo.cpp"},
        {"ASSERT", u"C:\\src\\Foo.cpp", 0, "A", "B", "Foo.cpp: A\nB", "C:\\src\\Foo.cpp"},
        {"ASSERT", u"Foo.cpp", 3, "", "B", "Foo.cpp(3): B", "Foo.cpp"},
        {"ASSERT", nullptr, 7, "A", "", "A", ""},
        // Whole tokens only, each by its own value; lone and unknown tokens stay.
        {"ASSERT", u"", 0, "#session # #alpha #alphabet #alphabets x#alpha\t#session", "",
         session + " # ONE TWO #alphabets xONE\t" + session, ""},
        {"ASSERT", u"", 0, "##alpha #", "", "#ONE #", ""},
        // Bytes that are not UTF-8 never make the header invalid.
        {"ASSERT", u"", 0, "bad \xFF\xC3 end", "", "bad \xEF\xBF\xBD\xEF\xBF\xBD end", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ClearSubmissions();
        Report(c.type, c.source, c.line, c.text, c.detail);
        rapidjson::Document header;
        if (!ReadOnlyHeader(header))
            continue;
        EXPECT_EQ(std::string(header["Message"].GetString()), c.message);
        EXPECT_EQ(std::string(header["Exception"]["StackTrace"].GetString()), c.message);
        EXPECT_EQ(std::string(header["File"].GetString()), c.file);
        EXPECT_EQ(header["Line"].GetUint(), static_cast<uint32_t>(c.line));
        EXPECT_EQ(std::string(header["SubmissionType"].GetString()), c.type);
    }
}

TEST_F(BugCollectorTest, EmptyTypeCreatesNothingAndUnknownIdsDoNothing)
{
    AppHost::BugCollector& collector = *AppHost::GetBugCollector();
    Report("", u"Foo.cpp", 1, "A", "B");
    Report(nullptr, u"Foo.cpp", 1, "A", "B");
    // Type "" is refused with -1, the same value the loop below passes on as an id.
    EXPECT_EQ(collector.CreateReport("", u"", 0, "A", ""), -1);
    const void* frame = &collector;
    // A caller may hand the -1 of a refused report straight to the other methods, so they must
    // ignore it. 123456 stands for an id that was not handed out in this test.
    for (int32_t id : {-1, 123456})
    {
        collector.SetCallstack(id, 1, &frame);
        collector.SetLogFile(id, u"/x.log");
        collector.SetDumpFile(id, u"/x.dmp");
        collector.AddAttachment(id, u"/x.txt");
        collector.Submit(id);
    }
    EXPECT_TRUE(Submissions().empty());
    EXPECT_EQ(collector.GetPendingCount(), 0u);
}

TEST_F(BugCollectorTest, HeaderMatchesPythonAndGuidHasLeadingZero)
{
    AppHost::BugCollector& collector = *AppHost::GetBugCollector();
    // Search a message whose GUID starts with a zero digit.
    std::string message;
    // The GUID is a 64-bit hash in hexadecimal, so about one message in sixteen starts with 0 and
    // the search ends after a few tries. Such a GUID shows that the number is padded: without
    // padding the folder name would have 15 characters.
    for (int i = 0; i < 100000; ++i)
    {
        const std::string candidate = "probe " + std::to_string(i);
        // The hash covers the composed message, for example "Thing.cpp(5): probe 3", not the bare
        // text. Hashing the candidate alone would give a GUID the collector never produces.
        const std::string composed = AppHost::ComposeBugMessage(u"/src/Thing.cpp", 5, candidate.c_str(), "");
        // Application name, line, message, time and host all go into the GUID, in the order the
        // Python script hashes them. Changing one of them or the order changes the folder name.
        if (AppHost::ComputeBugGuid(collector.GetApplicationName(), 5, composed, kFixedTime,
                                    collector.GetHostId())[0] == '0')
        {
            message = candidate;
            break;
        }
    }
    ASSERT_FALSE(message.empty());
    WriteText(Logs() / "Game.log", "log line\n");
    const std::u16string log = Platform::Utf8ToUtf16((Logs() / "Game.log").string());
    // The log exists and is copied, so the catalog lists it as "Game.log". The attachment does not
    // exist, so its entry keeps the full path it was given.
    Report("ASSERT", u"/src/Thing.cpp", 5, message.c_str(), "", 0, log.c_str(), u"", {u"/no/such/file.txt"});

    const std::vector<fs::path> folders = Submissions();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].filename().string().size(), 16u);
    EXPECT_EQ(folders[0].filename().string()[0], '0');
    EXPECT_TRUE(fs::exists(folders[0] / "Game.log"));

    // The script reads the file without the project's own JSON code. Objects are loaded as lists
    // of pairs, which keeps the key order visible, and the rebuilt document written without blanks
    // must equal the file byte for byte. The GUID is computed again with 64-bit FNV-1a; bytes from
    // 128 up are sign-extended before the XOR, so 0xC3 enters as 0xFFFFFFFFFFFFFFC3.
    const std::string checked = RunPython(R"PY(
import json, os, stat, sys
path, start = sys.argv[1], int(sys.argv[2])
raw = open(path, 'rb').read()
obj = json.loads(raw.decode('utf-8'), object_pairs_hook=lambda pairs: pairs)
def keys(pairs): return [k for k, _ in pairs]
def get(pairs, key): return dict(pairs)[key]
problems = []
def expect(cond, what):
    if not cond: problems.append(what)
expect(keys(obj) == ["GUID","Application","SubmissionType","Host","Time","File","Line","Message","Callstack",
                     "Catalog","Exception","ModuleInfo","Version","Changelist","Session"], "top keys %s" % keys(obj))
catalog = get(obj, "Catalog")
expect(keys(catalog) == ["Log","Dump","Attachments"], "catalog keys")
for entry in [get(catalog, "Log"), get(catalog, "Dump")] + get(catalog, "Attachments"):
    expect(keys(entry) == ["File","MD5"] and get(entry, "MD5") == "", "file entry %s" % entry)
expect(get(get(catalog, "Log"), "File") == "Game.log", "log copied")
expect([get(a, "File") for a in get(catalog, "Attachments")] == ["/no/such/file.txt"], "missing attachment keeps path")
expect(keys(get(obj, "Exception")) == ["Message","StackTrace"], "exception keys")
modules = get(obj, "ModuleInfo")
expect(len(modules) > 1, "modules")
for m in modules:
    expect(keys(m) == ["file","baseAddr","size","guid1","guid2","guid3","guid4","age","pdbPath"], "module keys")
    g4 = get(m, "guid4")
    expect(len(g4) == 8 and all(isinstance(b, int) and 0 <= b < 256 for b in g4), "guid4")
expect(keys(get(obj, "Version")) == ["Major","Minor","Rev","Build"], "version keys")
expect([v for _, v in get(obj, "Version")] == [1,2,3,4] and get(obj, "Changelist") == 5678, "version")
expect(keys(get(obj, "Session")) == ["Hash","Time"], "session keys")
expect(get(get(obj, "Session"), "Hash") == 0x0123456789ABCDEF, "session hash")
expect(get(obj, "Callstack") == [0x1000, 0xFFFFFFFFFFFFFFF0], "callstack")
def rebuild(pairs):
    if isinstance(pairs, list) and pairs and isinstance(pairs[0], tuple):
        return {k: rebuild(v) for k, v in pairs}
    if isinstance(pairs, list):
        return [rebuild(v) for v in pairs]
    return pairs
expect(json.dumps(rebuild(obj), separators=(',', ':'), ensure_ascii=False).encode('utf-8') == raw, "bytes differ")
expect(os.stat(path).st_mode & 0o222 == 0, "write bits")
def fnv(h, data):
    for b in data:
        if b >= 128: b -= 256
        h = ((h ^ (b & 0xffffffffffffffff)) * 0x100000001b3) & 0xffffffffffffffff
    return h
def mix(h, v): return ((h ^ v) * 0x100000001b3) & 0xffffffffffffffff
h = fnv(0xcbf29ce484222325, get(obj, "Application").encode())
h = mix(h, get(obj, "Line"))
h = fnv(h, get(obj, "Message").encode())
h = mix(h, start)
h = fnv(h, get(obj, "Host").encode())
expect(get(obj, "GUID") == "%016X" % h, "guid %s vs %016X" % (get(obj, "GUID"), h))
print("OK" if not problems else "; ".join(problems))
)PY",
                                          (folders[0] / "header.json").string() + " " + std::to_string(kFixedTime));
    // The script collects its failed checks and prints them in one line, so a mismatch here shows
    // all of them at once.
    EXPECT_EQ(checked, "OK");
}

// The option decides how much is collected. With 0 the header gets the attachments given plus
// Renderer.log, and the dump is left out although its path is passed. With 1 it gets the dump, the
// .log files directly in the log folder and Profile.csv.
TEST_F(BugCollectorTest, AttachmentsFollowLogCollection)
{
    // The collector's own log line may or may not have opened Engine.log here: make it sure.
    WriteText(Logs() / "Engine.log", "e");
    WriteText(Logs() / "Renderer.log", "r");
    WriteText(Logs() / "Lua.log", "l");
    WriteText(Logs() / "Profile.csv", "p");
    // Two files that must not be picked up under either option: one with another extension, one in
    // a subfolder.
    WriteText(Logs() / "notes.txt", "n");
    WriteText(Logs() / "Previous" / "Old.log", "o");
    WriteText(m_root / "crash.dmp", "d");
    // An unusual mode, so that the check at the end can tell a preserved mode from a default one.
    // chmod is not subject to the umask.
    chmod((Logs() / "Lua.log").c_str(), 0640);
    const std::u16string dump = Platform::Utf8ToUtf16((m_root / "crash.dmp").string());
    struct Case
    {
        int32_t option;
        std::string dumpEntry;
        std::vector<std::string> attachments;
    };
    // The order matters, as the lists are compared whole: attachments given by the caller come
    // first, then the logs by name, then the csv file. The double slash in the first entry shows
    // that a path that could not be copied is written unchanged.
    const Case cases[] = {
        {0, "", {"/missing//given.txt", "Renderer.log"}},
        {1, "crash.dmp", {"/missing//given.txt", "Engine.log", "Lua.log", "Renderer.log", "Profile.csv"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        ClearSubmissions();
        Report("CRASH", u"", 0, "", "detail", c.option, u"", dump.c_str(), {u"/missing//given.txt"});
        rapidjson::Document header;
        if (!ReadOnlyHeader(header))
            continue;
        const fs::path folder = Submissions()[0];
        EXPECT_EQ(std::string(header["Catalog"]["Dump"]["File"].GetString()), c.dumpEntry);
        EXPECT_EQ(fs::exists(folder / "crash.dmp"), c.option != 0);
        std::vector<std::string> attached;
        for (const auto& entry : header["Catalog"]["Attachments"].GetArray())
            attached.emplace_back(entry["File"].GetString());
        EXPECT_EQ(attached, c.attachments);
        // Starts at 1 because entry 0 names a missing file, which cannot have a copy in the
        // folder.
        for (size_t i = 1; i < c.attachments.size(); ++i)
            EXPECT_TRUE(fs::exists(folder / c.attachments[i])) << c.attachments[i];
        EXPECT_FALSE(fs::exists(folder / "Old.log"));
        EXPECT_FALSE(fs::exists(folder / "notes.txt"));
        struct stat status
        {
        };
        ASSERT_EQ(stat((folder / "header.json").c_str(), &status), 0);
        // The finished header has no write bit for owner, group or others.
        EXPECT_EQ(status.st_mode & 0222, 0u);
        if (c.option != 0)
        {
            // Copies keep their own mode.
            ASSERT_EQ(stat((folder / "Lua.log").c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0640u);
        }
    }
}

TEST_F(BugCollectorTest, HeaderIsAllOrNothing)
{
    AppHost::BugCollector& collector = *AppHost::GetBugCollector();
    // Without source, line and detail the composed message is just the text, so "blocked" can be
    // hashed directly. Knowing the GUID beforehand lets the test prepare the submission folder
    // before the report is made.
    const std::string guid =
        AppHost::ComputeBugGuid(collector.GetApplicationName(), 0, "blocked", kFixedTime, collector.GetHostId());
    // A folder where the temporary file would go makes the write fail.
    fs::create_directories(Dumps() / guid / "header.json.tmp");
    // Has to exist before the report, since it is to count the line logged during it.
    HostTest::LogCapture engine(u"Engine.log");
    Report("ASSERT", u"", 0, "blocked", "");
    EXPECT_FALSE(fs::exists(Dumps() / guid / "header.json"));
    EXPECT_EQ(engine.Count("Failed to write bug submission header"), 1u);
    // The next report is whole again.
    Report("ASSERT", u"", 0, "unblocked", "");
    const std::string next =
        AppHost::ComputeBugGuid(collector.GetApplicationName(), 0, "unblocked", kFixedTime, collector.GetHostId());
    EXPECT_TRUE(fs::exists(Dumps() / next / "header.json"));
    // The header is written under the temporary name first; after a success only the final name
    // may be left.
    EXPECT_FALSE(fs::exists(Dumps() / next / "header.json.tmp"));
}

// Three collectors are built in turn: one with no helper to start, one whose helper must run once
// despite two reports, and one more that must start it again.
TEST_F(BugCollectorTest, HelperRunsOncePerCollectorByAbsolutePath)
{
    const fs::path helper = m_root / "helper";
    const fs::path marker = m_root / "marker.txt";
    // The stub notes its argument count and working folder, so a correct start leaves "0|" and the
    // helper folder in the marker file.
    const std::string stub = "#!/bin/sh\necho \"$#|$(pwd)\" >> '" + marker.string() + "'\n";
    // A program of the same name in the working folder must never run.
    const fs::path planted = m_root / "work";
    WriteText(planted / "OmbrelBugReporter.exe", "#!/bin/sh\necho planted >> '" + marker.string() + "'\n");
    chmod((planted / "OmbrelBugReporter.exe").c_str(), 0755);
    const fs::path previous = fs::current_path();
    fs::current_path(planted);

    {
        HostTest::LogCapture engine(u"Engine.log");
        // The fixture's collector failed to find a helper too, but before this capture began, so
        // the count is one. Reports must still be written without a helper.
        MakeCollector();
        EXPECT_EQ(engine.Count(" Failed to start bug helper"), 1u);
        Report("ASSERT", u"", 0, "still written", "");
        EXPECT_EQ(Submissions().size(), 1u);
    }

    WriteText(helper / "OmbrelBugReporter.exe", stub);
    chmod((helper / "OmbrelBugReporter.exe").c_str(), 0755);
    // The helper is a separate process, so its output is awaited for up to 500 times 10 ms, about
    // 5 seconds. Counting newlines avoids accepting a half-written line. After the time is up the
    // text is returned as it is, and the comparison shows what was missing.
    auto waitForLines = [&](size_t count) {
        for (int i = 0; i < 500; ++i)
        {
            std::string text = ReadText(marker);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ReadText(marker);
    };
    {
        HostTest::LogCapture engine(u"Engine.log");
        MakeCollector();
        EXPECT_EQ(engine.Count(" Started bug helper"), 1u);
        Report("ASSERT", u"", 0, "one", "");
        Report("ASSERT", u"", 0, "two", "");
    }
    // The stub prints the folder it finds itself in, so the expected text uses the path with links
    // resolved.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(helper.c_str(), resolved), nullptr);
    EXPECT_EQ(waitForLines(1), "0|" + std::string(resolved) + "\n");
    MakeCollector();
    // The comparison covers the whole file, so a late second start by the previous collector, or
    // the planted program, would show up here as an extra line.
    EXPECT_EQ(waitForLines(2), "0|" + std::string(resolved) + "\n0|" + std::string(resolved) + "\n");
    // Leaves the planted folder before TearDown deletes it; otherwise later tests would run in a
    // folder that no longer exists.
    fs::current_path(previous);
}

// The real lookup: a program copied into a folder with stub helpers starts the first of
// them that exists there, once, and never one from its working folder.
TEST(BugHelper, StartedFromTheExecutablesFolder)
{
    struct Case
    {
        std::vector<std::string> helpers;
        // Name of the one helper that should run; empty when none should.
        std::string expected;
    };
    const Case cases[] = {
        {{"OmbrelBugReporter.exe"}, "OmbrelBugReporter.exe"},
        {{"bughelper_Win64_DX11_Release.exe"}, "bughelper_Win64_DX11_Release.exe"},
        {{"OmbrelBugReporter.exe", "bughelper_Win64_DX11_Release.exe"}, "OmbrelBugReporter.exe"},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        char pattern[] = "/tmp/bughelper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(pattern, resolved), nullptr);
        const fs::path root = resolved;
        const fs::path bin = root / "bin";
        const fs::path work = root / "work";
        const fs::path marker = root / "marker.txt";
        fs::create_directories(bin);
        fs::create_directories(work);
        // The program runs from a copy, so its own folder is bin, where each row places its own
        // set of helpers.
        fs::copy_file(APPHOST_BUG_HELPER_PROGRAM, bin / "program");
        for (const std::string& helper : c.helpers)
        {
            WriteText(bin / helper, "#!/bin/sh\necho \"" + helper + " $#|$(pwd)\" >> '" + marker.string() + "'\n");
            chmod((bin / helper).c_str(), 0755);
        }
        WriteText(work / "OmbrelBugReporter.exe", "#!/bin/sh\necho planted >> '" + marker.string() + "'\n");
        chmod((work / "OmbrelBugReporter.exe").c_str(), 0755);

        // The program is called by its full path while the working folder is work. A lookup
        // relative to the working folder would find the planted helper and write "planted".
        const std::string command = "cd '" + work.string() + "' && '" + (bin / "program").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string expected = c.expected.empty() ? "" : c.expected + " 0|" + bin.string() + "\n";
        std::string seen;
        // Ends as soon as the expected line is there, or after about 3 seconds. In the row without
        // helpers both strings are empty from the start, so the loop does not run and only the
        // pause below gives a wrong start time to show.
        for (int i = 0; i < 300 && seen != expected; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            seen = ReadText(marker);
        }
        // A little longer, so a second or planted start would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ReadText(marker), expected);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

// Checks the module list against two outside sources: the kernel's memory map for addresses and
// sizes, and readelf for the build ids.
TEST(BugModules, ListMatchesTheProcessMapsAndBuildIds)
{
    std::vector<AppHost::ModuleRecord> modules;
    AppHost::CollectModules(modules);
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules[0].file, AppHost::GetExecutablePath());

    // The map and the module list may name one file through different links, so both sides are
    // resolved before comparing. A name that does not resolve is used as it is.
    auto canonical = [](const std::string& path) {
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    };
    // The map points into the vector, so modules must not grow or shrink from here on.
    std::map<std::string, const AppHost::ModuleRecord*> byFile;
    for (const AppHost::ModuleRecord& module : modules)
        byFile[canonical(module.file)] = &module;

    std::ifstream maps("/proc/self/maps");
    std::string line;
    size_t executableRanges = 0;
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        // A line looks like "1000-3000 r-xp 00000000 08:01 42 /usr/lib/libx.so". The first five
        // fields hold no blanks, but the path may, so it is read as the rest of the line.
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        // Keeps executable ranges backed by a file. Anonymous memory has no path, and entries such
        // as [vdso] do not begin with a slash.
        if (permissions.size() < 3 || permissions[2] != 'x' || path.empty() || path[0] != '/')
            continue;
        if (path.find(" (deleted)") != std::string::npos)
            continue;
        ++executableRanges;
        // For "1000-3000" this gives 0x1000 and 0x3000. The upper end is exclusive, so it may
        // equal base address plus size.
        const uint64_t low = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t high = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        auto found = byFile.find(canonical(path));
        ASSERT_NE(found, byFile.end()) << path;
        EXPECT_GE(low, found->second->baseAddress) << path;
        EXPECT_LE(high, found->second->baseAddress + found->second->size) << path;
    }
    // Without this the test would pass if the loop had skipped every line.
    EXPECT_GT(executableRanges, 0u);

    for (const AppHost::ModuleRecord& module : modules)
    {
        std::string expected;
        if (FILE* pipe = popen(("readelf -n '" + module.file + "' 2>/dev/null").c_str(), "r"))
        {
            char buffer[512];
            while (std::fgets(buffer, sizeof(buffer), pipe))
            {
                const char* at = std::strstr(buffer, "Build ID: ");
                if (at && expected.empty())
                {
                    // Skips the 10 characters of "Build ID: ". Only the first id is taken.
                    expected = at + 10;
                    while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' '))
                        expected.pop_back();
                }
            }
            pclose(pipe);
        }
        // Puts the id back into byte order from the GUID fields: the first three numbers hold
        // their bytes lowest first, so a guid1 of 0x04030201 gives 01 02 03 04. guid4 is already
        // an array of bytes.
        uint8_t bytes[16] = {};
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(module.guid1 >> (8 * i));
        bytes[4] = static_cast<uint8_t>(module.guid2);
        bytes[5] = static_cast<uint8_t>(module.guid2 >> 8);
        bytes[6] = static_cast<uint8_t>(module.guid3);
        bytes[7] = static_cast<uint8_t>(module.guid3 >> 8);
        std::memcpy(bytes + 8, module.guid4, 8);
        char hex[33] = {};
        // Each call writes two digits and a terminator, which the next call overwrites; the last
        // one lands in the 33rd character.
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
        // Ids longer than 16 bytes are cut; shorter ones zero-filled.
        std::string padded = expected.substr(0, 32);
        // A 20-byte id has 40 digits and keeps its first 32. A module without an id stays empty
        // here and is expected to have an all-zero GUID.
        padded.resize(expected.empty() ? 0 : 32, '0');
        if (expected.empty())
            EXPECT_EQ(std::string(hex), std::string(32, '0')) << module.file;
        else
            EXPECT_EQ(std::string(hex), padded) << module.file;
        EXPECT_EQ(module.age, 0u);
        EXPECT_TRUE(module.pdbPath.empty());
    }
}

TEST_F(BugCollectorTest, ConcurrentReportsLeaveCompleteFolders)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
            {
                // The clock stands still, so the text is what tells these reports apart: 4 threads
                // with 25 texts each give 100 GUIDs and 100 folders. A repeated text would share a
                // folder and lower the count.
                const std::string text = "thread " + std::to_string(t) + " report " + std::to_string(i);
                Report("ASSERT", u"", 0, text.c_str(), "");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<fs::path> folders = Submissions();
    EXPECT_EQ(folders.size(), 100u);
    for (const fs::path& folder : folders)
    {
        rapidjson::Document header;
        header.Parse(ReadText(folder / "header.json").c_str());
        EXPECT_FALSE(header.HasParseError()) << folder;
        EXPECT_FALSE(fs::exists(folder / "header.json.tmp"));
    }
    // Once all threads have been joined, each report has been submitted and none may still be held
    // by the collector.
    EXPECT_EQ(AppHost::GetBugCollector()->GetPendingCount(), 0u);
}
} // namespace
