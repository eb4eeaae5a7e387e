#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FilesTestSupport.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Time.h"

using namespace Platform;

namespace
{

// A sink that records every send.
struct Recorder
{
    std::mutex m_Mutex;
    std::vector<std::pair<std::u16string, std::string>> m_Sends;
};
Recorder* g_pRecorder = nullptr;

void RecordingSink(const char16_t* name, const void* text, uint32_t length, uint32_t flag)
{
    EXPECT_EQ(1u, flag);
    std::lock_guard<std::mutex> lock(g_pRecorder->m_Mutex);
    g_pRecorder->m_Sends.emplace_back(name, std::string(static_cast<const char*>(text), length));
}

class RecordingSinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_pRecorder = &m_Recorder;
        ASSERT_EQ(&RecordingSink, EXP_SetLogEventCallback(&RecordingSink));
        EXPECT_EQ(&RecordingSink, EXP_GetLogEventCallback());
    }
    void TearDown() override
    {
        EXP_SetLogEventCallback(nullptr);
        ClearFixedTimeForTests();
        g_pRecorder = nullptr;
    }
    Recorder m_Recorder;
};

// Sets TZ for one scope; POSIX zone strings need no zone database.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_bHad = old != nullptr;
        if (m_bHad)
            m_Old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_bHad)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_bHad = false;
    std::string m_Old;
};

TEST_F(RecordingSinkTest, LongLineArrivesWholeInOneSend)
{
    const std::string message = " " + std::string(4997, 'm') + "\r\n"; // 5,000 characters
    const int sent = LogLinePrintf(u"Long.log", "%s", message.c_str());
    ASSERT_EQ(1u, m_Recorder.m_Sends.size());
    const std::string& text = m_Recorder.m_Sends[0].second;
    EXPECT_EQ(u"Long.log", m_Recorder.m_Sends[0].first);
    EXPECT_EQ(22 + 5000, sent);
    ASSERT_EQ(22u + 5000u, text.size());
    EXPECT_TRUE(
        FilesTest::MatchesEre(text.substr(0, 22), "^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\]\t$"));
    EXPECT_EQ(message, text.substr(22));
}

TEST_F(RecordingSinkTest, LineSizesAroundTheStackBuffers)
{
    ScopedTimeZone zone("UTC0");
    SetFixedTimeForTests(1700000000); // 2023-11-14 22:13:20 UTC
    for (const size_t length : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(4098)})
    {
        m_Recorder.m_Sends.clear();
        const std::string message(length, 'x');
        EXPECT_EQ(static_cast<int>(22 + length), LogLinePrintf(u"Sizes.log", "%s", message.c_str()));
        ASSERT_EQ(1u, m_Recorder.m_Sends.size());
        EXPECT_EQ("[2023-11-14 22:13:20]\t" + message, m_Recorder.m_Sends[0].second) << length;
    }
}

TEST_F(RecordingSinkTest, PrintfAndPlainWrites)
{
    EXPECT_EQ(5, LogPrintf(u"P.log", "%d-%s", 12, "ab"));
    const std::string big(5000, 'b');
    EXPECT_EQ(5000, LogPrintf(u"P.log", "%s", big.c_str()));
    LogWrite(u"P.log", "plain");
    LogWriteN(u"P.log", "counted-and-more", 7);
    ASSERT_EQ(4u, m_Recorder.m_Sends.size());
    EXPECT_EQ("12-ab", m_Recorder.m_Sends[0].second);
    EXPECT_EQ(big, m_Recorder.m_Sends[1].second);
    EXPECT_EQ("plain", m_Recorder.m_Sends[2].second);
    EXPECT_EQ("counted", m_Recorder.m_Sends[3].second);
    // A format whose length cannot be measured (a wide character with no narrow form in
    // the C locale) sends nothing.
    EXPECT_EQ(0, LogPrintf(u"P.log", "%lc", static_cast<wint_t>(0x20AC)));
    EXPECT_EQ(4u, m_Recorder.m_Sends.size());
}

TEST(LogSinkSlot, NullInstallsDefault)
{
    const LogEventCallback installed = EXP_SetLogEventCallback(nullptr);
    EXPECT_EQ(&DefaultLogEventCallback, installed);
    EXPECT_EQ(installed, EXP_GetLogEventCallback());
}

TEST(LogRoot, PathCases)
{
    char16_t out[kLogPathCapacity];
    EXPECT_EQ(16, EXP_SetLogRoot(u"C:\\Users\\x\\Logs"));
    EXPECT_EQ(16, GetLogPath(out, nullptr));
    EXPECT_EQ(u"C:/Users/x/Logs/", std::u16string(out));
    EXPECT_EQ(8, SetLogRoot(u"C:/Logs/"));
    EXPECT_EQ(8, EXP_GetLogPath(out, nullptr));
    EXPECT_EQ(u"C:/Logs/", std::u16string(out));

    ASSERT_EQ(2, SetLogRoot(u"R"));
    const struct
    {
        const char16_t* m_pName;
        const char16_t* m_pPath; // empty: refused
    } kCases[] = {
        {u"\\Sub\\A.log", u"R/Sub/A.log"},
        {u"/Engine.log", u"R/Engine.log"},
        {u"..\\escape.log", u""},
        {u"Sub/../../escape.log", u""},
        {u"..", u""},
        {u"..name.log", u"R/..name.log"},
        {u"Sub/..x/a.log", u"R/Sub/..x/a.log"},
    };
    for (const auto& row : kCases)
    {
        std::fill(std::begin(out), std::end(out), u'?');
        const int32_t length = GetLogPath(out, row.m_pName);
        EXPECT_EQ(std::u16string(row.m_pPath), std::u16string(out));
        EXPECT_EQ(static_cast<int32_t>(std::u16string(row.m_pPath).size()), length);
    }

    // root + name may use all 259 characters, not one more.
    const std::u16string fits(257, u'n'), tooLong(258, u'n');
    EXPECT_EQ(259, GetLogPath(out, fits.c_str()));
    std::fill(std::begin(out), std::end(out), u'?');
    EXPECT_EQ(0, GetLogPath(out, tooLong.c_str()));
    EXPECT_EQ(u'\0', out[0]);

    char16_t narrowOut[kLogPathCapacity];
    EXPECT_EQ(9, GetLogPathA(narrowOut, "\xC3\xA9t\xC3\xA9.log"));
    EXPECT_EQ(u"R/\u00E9t\u00E9.log", std::u16string(narrowOut));
    EXPECT_EQ(0, GetLogPathA(narrowOut, "bad\xFF.log"));
    EXPECT_EQ(u'\0', narrowOut[0]);

    // Root limits: 258 characters of folder are kept, longer ones refused rather than cut.
    const std::u16string longest(258, u'r'), overlong(259, u'r');
    EXPECT_EQ(259, SetLogRoot(longest.c_str()));
    EXPECT_EQ(0, SetLogRoot(overlong.c_str()));
    // No root: an empty path, never an unwritten buffer.
    EXPECT_EQ(0, SetLogRoot(u""));
    std::fill(std::begin(out), std::end(out), u'?');
    EXPECT_EQ(0, GetLogPath(out, u"A.log"));
    EXPECT_EQ(u'\0', out[0]);
    EXPECT_EQ(0, EXP_GetLogPath(out, nullptr));
    EXPECT_EQ(0, SetLogRoot(nullptr));
}

class LogFilesTest : public FilesTest::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        EXP_SetLogEventCallback(nullptr);
        ASSERT_GT(SetLogRoot(FilesTest::Wide(m_Folder).c_str()), 0);
    }
    void TearDown() override
    {
        SetLogRoot(u"");
        TempFolderTest::TearDown();
    }
};

TEST_F(LogFilesTest, NamesKeepTheirOwnFiles)
{
    // Same FNV-1a key over the UTF-16LE bytes, different names.
    const std::u16string a = u"rsntnkwl.log", b = u"parahzyl.log";
    ASSERT_EQ(0x2DB09B02u, HashBytesFNV1a(a.data(), a.size() * 2));
    ASSERT_EQ(0x2DB09B02u, HashBytesFNV1a(b.data(), b.size() * 2));
    LogWrite(a.c_str(), "first\r\n");
    LogWrite(b.c_str(), "second\r\n");
    LogWrite(a.c_str(), "third\r\n");
    EXPECT_EQ("first\r\nthird\r\n", FilesTest::ReadText(Path("rsntnkwl.log")));
    EXPECT_EQ("second\r\n", FilesTest::ReadText(Path("parahzyl.log")));

    // Letter case makes two files on Linux; the key covers the whole name.
    LogWrite(u"Case.log", "lower");
    LogWrite(u"CASE.log", "upper");
    LogWrite(u"Lua.log", "log");
    LogWrite(u"Lua.txt", "txt");
    EXPECT_EQ("lower", FilesTest::ReadText(Path("Case.log")));
    EXPECT_EQ("upper", FilesTest::ReadText(Path("CASE.log")));
    EXPECT_EQ("log", FilesTest::ReadText(Path("Lua.log")));
    EXPECT_EQ("txt", FilesTest::ReadText(Path("Lua.txt")));
}

TEST_F(LogFilesTest, FailedOpenDropsAndRetries)
{
    LogWrite(u"Later/Retry.log", "dropped\r\n");
    EXPECT_FALSE(FilesTest::IsFolder(Path("Later")));
    ASSERT_EQ(0, ::mkdir(Path("Later").c_str(), 0777));
    LogWrite(u"Later/Retry.log", "kept\r\n");
    EXPECT_EQ("kept\r\n", FilesTest::ReadText(Path("Later/Retry.log")));
    LogWrite(u"../Escape.log", "never");
    EXPECT_NE(0, ::access((m_Folder + "/../Escape.log").c_str(), F_OK));
}

TEST_F(LogFilesTest, ThreadsWriteWholeLines)
{
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogLinePrintf(u"Threads.log", " thread %d line %d %s\r\n", t, i, "payload-payload-payload");
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::string verdict = FilesTest::RunPython(
        m_Folder,
        "import re, sys, datetime\n"
        "data = open(sys.argv[1], 'rb').read().decode()\n"
        "lines = data.split('\\n')\n"
        "assert lines[-1] == '', 'trailing text'\n"
        "pat = re.compile(r'^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\]\\t .*\\r$')\n"
        "now = datetime.datetime.now()\n"
        "seen = set()\n"
        "for line in lines[:-1]:\n"
        "    m = pat.match(line)\n"
        "    assert m, 'bad line ' + repr(line)\n"
        "    stamp = datetime.datetime.strptime(m.group(1), '%Y-%m-%d %H:%M:%S')\n"
        "    assert abs((now - stamp).total_seconds()) <= 61, 'stamp ' + m.group(1)\n"
        "    body = line.split('\\t', 1)[1]\n"
        "    parts = body.split()\n"
        "    assert parts[4] == 'payload-payload-payload', body\n"
        "    seen.add((int(parts[1]), int(parts[3])))\n"
        "assert len(seen) == 8 * 1000 and len(lines) - 1 == 8000, len(seen)\n"
        "last = max(datetime.datetime.strptime(l[1:20], '%Y-%m-%d %H:%M:%S') for l in lines[:-1])\n"
        "# Compare with the moment this process started (from the kernel), so a slow interpreter\n"
        "# start-up on a loaded machine does not count. Stamps are cut to the second.\n"
        "import os, time\n"
        "boot = time.time() - float(open('/proc/uptime').read().split()[0])\n"
        "ticks = int(open('/proc/self/stat').read().rsplit(')', 1)[1].split()[19])\n"
        "started = datetime.datetime.fromtimestamp(boot + ticks / os.sysconf('SC_CLK_TCK'))\n"
        "assert -0.5 <= (started - last).total_seconds() <= 1.5, 'latest stamp %s, checked at %s' % (last, started)\n"
        "print('ok')\n",
        "'" + Path("Threads.log") + "'");
    EXPECT_EQ("ok\n", verdict);
}

// A log file is one file whatever the spelling of its name: every spelling shares one
// descriptor and one write position, so no spelling truncates or overwrites another's lines.
TEST_F(LogFilesTest, SpellingsOfOneNameShareOneFile)
{
    ASSERT_EQ(0, ::mkdir(Path("sub").c_str(), 0777));
    const struct
    {
        const char16_t* m_pName;
        const char* m_pFile;
    } kSpellings[] = {
        {u"A.log", "A.log"},         {u"/A.log", "A.log"},         {u"\\A.log", "A.log"},
        {u"sub/B.log", "sub/B.log"}, {u"sub\\B.log", "sub/B.log"},
    };
    constexpr int kThreads = 2, kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &kSpellings] {
            int line = 0;
            for (int round = 0; round < kRounds; ++round)
                for (const auto& spelling : kSpellings)
                    LogPrintf(spelling.m_pName, "thread %d line %d\r\n", t, line++);
        });
    for (std::thread& thread : threads)
        thread.join();

    // No file under a spelling: a '\' never reaches the file system.
    EXPECT_NE(0, ::access(Path("\\A.log").c_str(), F_OK));
    EXPECT_NE(0, ::access(Path("sub\\B.log").c_str(), F_OK));
    // Each file holds every line its spellings were sent, whole, each thread's in order.
    for (const char* file : {"A.log", "sub/B.log"})
    {
        SCOPED_TRACE(file);
        const std::string text = FilesTest::ReadText(Path(file));
        EXPECT_EQ(std::string::npos, text.find('\0'));
        std::vector<int> expected[kThreads], seen[kThreads];
        for (int t = 0; t < kThreads; ++t)
        {
            int line = 0;
            for (int round = 0; round < kRounds; ++round)
                for (const auto& spelling : kSpellings)
                {
                    if (std::strcmp(spelling.m_pFile, file) == 0)
                        expected[t].push_back(line);
                    ++line;
                }
        }
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        {
            int t = -1, line = -1;
            char tail = 0;
            const std::string one = text.substr(start, end - start);
            ASSERT_EQ(2, std::sscanf(one.c_str(), "thread %d line %d%c", &t, &line, &tail)) << one;
            ASSERT_TRUE(t >= 0 && t < kThreads) << one;
            seen[t].push_back(line);
        }
        EXPECT_EQ(text.size(), start) << "a partial line at the end";
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(expected[t], seen[t]) << "thread " << t;
    }
}

// The sink reads the root without the log spin word: a root that changes while another
// thread logs sends each line whole to the file of one root or the other, never to a path
// mixed from both, and each file is opened (and truncated) once.
TEST_F(LogFilesTest, RootChangingWhileLoggingLosesNoLine)
{
    const std::string first = Path("first"), second = Path("second");
    ASSERT_EQ(0, ::mkdir(first.c_str(), 0777));
    ASSERT_EQ(0, ::mkdir(second.c_str(), 0777));
    constexpr int kLines = 2000;
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (int i = 0; !done.load(); ++i)
            SetLogRoot(FilesTest::Wide(i % 2 == 0 ? first : second).c_str());
    });
    SetLogRoot(FilesTest::Wide(first).c_str());
    for (int i = 0; i < kLines; ++i)
        LogPrintf(u"Flip.log", "line %d\r\n", i);
    done = true;
    flipper.join();

    std::vector<int> lines;
    for (const std::string& folder : {first, second})
    {
        const std::string text = FilesTest::ReadText(folder + "/Flip.log");
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        {
            int line = -1;
            char tail = 0;
            ASSERT_EQ(1, std::sscanf(text.substr(start, end - start).c_str(), "line %d%c", &line, &tail));
            lines.push_back(line);
        }
        EXPECT_EQ(text.size(), start) << folder;
    }
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(static_cast<size_t>(kLines), lines.size());
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(i, lines[i]);
}

// Every folder a process logs to gets its files: once the table is full, files left in
// earlier folders make room, while the files of the current folder stay open and append.
TEST_F(LogFilesTest, EarlierFoldersMakeRoomForNewFiles)
{
    constexpr int kFolders = 3, kFiles = 20; // more files in all than the table holds
    for (int f = 0; f < kFolders; ++f)
    {
        const std::string folder = Path("root" + std::to_string(f));
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
        ASSERT_GT(SetLogRoot(FilesTest::Wide(folder).c_str()), 0);
        for (int i = 0; i < kFiles; ++i)
            LogPrintf(FilesTest::Wide("area" + std::to_string(i) + ".log").c_str(), "first %d\r\n", i);
        for (int i = 0; i < kFiles; ++i)
            LogPrintf(FilesTest::Wide("area" + std::to_string(i) + ".log").c_str(), "second %d\r\n", i);
        for (int i = 0; i < kFiles; ++i)
        {
            const std::string n = std::to_string(i);
            EXPECT_EQ("first " + n + "\r\nsecond " + n + "\r\n", FilesTest::ReadText(folder + "/area" + n + ".log"))
                << "folder " << f;
        }
    }
}

// A file of a folder that is set again is opened again, and so truncated, only when room is
// needed and no file of the other folders was written longer ago.
TEST_F(LogFilesTest, FilesWrittenLongestAgoMakeRoomFirst)
{
    const auto setRoot = [this](const std::string& name) {
        const std::string folder = Path(name);
        ::mkdir(folder.c_str(), 0777);
        ASSERT_GT(SetLogRoot(FilesTest::Wide(folder).c_str()), 0);
    };
    const auto writeFiles = [](const std::string& stem, int count) {
        for (int i = 0; i < count; ++i)
            LogWrite(FilesTest::Wide(stem + std::to_string(i) + ".log").c_str(), "x");
    };
    setRoot("fill"); // every slot now holds a file of this folder
    writeFiles("fill", static_cast<int>(kMaxLogFiles));
    setRoot("a");
    LogWrite(u"keep.log", "1\r\n");
    setRoot("b");
    writeFiles("b", static_cast<int>(kMaxLogFiles) - 2);
    setRoot("c");
    writeFiles("c", 1);
    setRoot("a");
    LogWrite(u"keep.log", "2\r\n");
    setRoot("c");
    writeFiles("more", 1); // room from a file of "b", written before "keep.log"
    setRoot("a");
    LogWrite(u"keep.log", "3\r\n");
    EXPECT_EQ("1\r\n2\r\n3\r\n", FilesTest::ReadText(Path("a/keep.log")));
}

// Writers keep logging to their files while the folder changes and new files take over the
// slots they were using: a writer that picked a slot just before it changed hands never
// writes into the file that now holds it, and every line arrives whole.
TEST_F(LogFilesTest, SlotsChangeHandsUnderRunningWriters)
{
    constexpr int kFolders = 4, kRounds = 8, kNewFiles = 12, kWriters = 2;
    std::vector<std::string> folders;
    for (int f = 0; f < kFolders; ++f)
    {
        folders.push_back(Path("root" + std::to_string(f)));
        ASSERT_EQ(0, ::mkdir(folders.back().c_str(), 0777));
    }
    ASSERT_GT(SetLogRoot(FilesTest::Wide(folders[0]).c_str()), 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([t, &done] {
            const std::u16string name = FilesTest::Wide("writer" + std::to_string(t) + ".log");
            for (int line = 0; !done.load() || line < 200; ++line)
                LogPrintf(name.c_str(), "writer%d line %d\r\n", t, line);
        });
    for (int round = 0; round < kRounds; ++round)
    {
        SetLogRoot(FilesTest::Wide(folders[round % kFolders]).c_str());
        for (int i = 0; i < kNewFiles; ++i)
        {
            const std::string stem = "new" + std::to_string(round) + "_" + std::to_string(i);
            LogPrintf(FilesTest::Wide(stem + ".log").c_str(), "%s\r\n", stem.c_str());
        }
    }
    done = true;
    for (std::thread& writer : writers)
        writer.join();

    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kNewFiles; ++i)
        {
            const std::string stem = "new" + std::to_string(round) + "_" + std::to_string(i);
            EXPECT_EQ(stem + "\r\n", FilesTest::ReadText(folders[round % kFolders] + "/" + stem + ".log"));
        }
    for (const std::string& folder : folders)
        for (int t = 0; t < kWriters; ++t)
        {
            const std::string file = folder + "/writer" + std::to_string(t) + ".log";
            if (::access(file.c_str(), F_OK) != 0)
                continue; // the writers may never have logged while this folder was set
            const std::string text = FilesTest::ReadText(file);
            size_t start = 0;
            for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            {
                int writer = -1, line = -1;
                char tail = 0;
                ASSERT_EQ(2, std::sscanf(text.substr(start, end - start).c_str(), "writer%d line %d%c", &writer, &line,
                                         &tail))
                    << file;
                ASSERT_EQ(t, writer) << file;
            }
            EXPECT_EQ(text.size(), start) << file;
        }
}

// The table holds 32 files of one folder; the drop is reported once per process, so this
// runs in a fresh one.
void FillTableChild(const std::string& folder)
{
    SetLogRoot(FilesTest::Wide(folder).c_str());
    int files = 0;
    for (int i = 0; i < 33; ++i)
    {
        const std::u16string name = FilesTest::Wide("area" + std::to_string(i) + ".log");
        LogWrite(name.c_str(), "x");
        files += ::access((folder + "/area" + std::to_string(i) + ".log").c_str(), F_OK) == 0;
    }
    const bool lastMissing = ::access((folder + "/area32.log").c_str(), F_OK) != 0;
    LogWrite(u"area0.log", "y"); // the open files keep working
    const bool firstKept = FilesTest::ReadText(folder + "/area0.log") == "xy";
    FilesTest::RemoveTree(folder);
    if (files != 32 || !lastMissing || !firstKept)
    {
        std::fprintf(stderr, "files=%d lastMissing=%d firstKept=%d\n", files, lastMissing, firstKept);
        std::_Exit(1);
    }
    std::_Exit(0);
}

TEST(LogFileTable, The33rdNameGetsNoFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = FilesTest::MakeTempFolder();
    // The drop is said once on stderr, never silent.
    EXPECT_EXIT(FillTableChild(folder), testing::ExitedWithCode(0), "log files are open in the log folder");
    FilesTest::RemoveTree(folder);
}

} // namespace
