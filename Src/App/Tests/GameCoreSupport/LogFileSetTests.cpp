/*
 * Checks log files and the set that holds them against real files on disk: text goes in through a
 * LogFile and is read back by name from the fixture's temporary home. Tests work on m_pSet, a set
 * of their own, except the database-target and two-writer tests, which use the program-wide
 * LogFileSet::Get(), and the long-folder test, which creates its set after moving the documents
 * folder. Opening, closing and enabling change what later writes do, so the order of calls within
 * a test is part of what it checks.
 */
#include "GameCoreTestSupport.h"

#include "App/AppDatabaseLogTarget.h"
#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/Vlq6App.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Time.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
using GameCoreTest::GameCoreFixture;

class LogFileSetTest : public GameCoreFixture
{
protected:
    // The base set-up comes first, so the set is created with the fixture's folders in place;
    // tear-down runs the other way round.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pSet = LogFileSet::Create();
    }
    void TearDown() override
    {
        // Null when a test has already released the set itself.
        if (m_pSet)
            m_pSet->Release();
        GameCoreFixture::TearDown();
    }
    // Writes behind the set's back and replaces the whole content. The Logs folder must exist:
    // ofstream creates no folders, and a failed write would go unnoticed here. Binary mode leaves
    // line ends as given.
    void WriteLog(const std::string& name, const std::string& text)
    {
        std::ofstream(LogsFolder() + "/" + name, std::ios::binary) << text;
    }
    std::string LogsFolder() const { return m_Home + "/Documents/My Games/Aurevant VI/Logs"; }

    // Holds one reference. A test that releases it early must also set it to null, or TearDown
    // releases it twice.
    LogFileSet* m_pSet = nullptr;
};

TEST_F(LogFileSetTest, TimePrefixAndClosingNewline)
{
    // A line gets a closing newline unless it already has one, and empty text writes nothing at
    // all, not even the time prefix. The one pattern with a capture group is the prefixed one,
    // which decides below whether the time is compared.
    struct WriteCase
    {
        const char* file;
        uint32_t flags;
        const char* text;
        const char* pattern;
    };
    const WriteCase cases[] = {
        {"Prefixed.log", GameCore::kLogFileTimePrefix, "abc", R"(^\[(\d+\.\d{3})\] abc\n$)"},
        {"Newline.log", 0, "abc\n", R"(^abc\n$)"},
        {"Plain.log", 0, "abc", R"(^abc\n$)"},
        {"Empty.log", GameCore::kLogFileTimePrefix, "", R"(^$)"},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Widens byte by byte, which is right for these ASCII names but not for other UTF-8 text.
        const std::u16string name(c.file, c.file + std::strlen(c.file));
        LogFile* file = m_pSet->OpenFile(name.c_str(), c.flags, nullptr);
        ASSERT_NE(file, nullptr);
        file->Printf("%s", c.text);
        const uint64_t nowMs = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        // Must stay a named string: the match results point into it.
        const std::string written = ReadLog(c.file);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(written, match, std::regex(c.pattern))) << written;
        if (match.size() > 1)
        {
            // The prefix shows the millisecond clock reduced to 32 bits, as seconds. A clock of
            // 4294968796 ms is 1500 past 2^32 and prints as 1.500. Two seconds of tolerance cover
            // the time between the write and this reading.
            const double expected = static_cast<double>(nowMs % (uint64_t(1) << 32)) / 1000.0;
            EXPECT_LT(std::fabs(std::stod(match[1]) - expected), 2.0);
        }
    }
}

TEST_F(LogFileSetTest, NamesDifferingInCaseAndFixedIdsShareOneFile)
{
    LogFile* lower = m_pSet->OpenFile(u"shared.log", 0, nullptr);
    LogFile* upper = m_pSet->OpenFile(u"SHARED.Log", 0, nullptr);
    EXPECT_EQ(lower, upper);
    // The entry's id is the hash of its name, and the hash ignores case as well.
    EXPECT_EQ(m_pSet->FindFile(GameCore::MakeHashWide(u"shared.log")), lower);

    // A file configured under its fixed id keeps that one entry when opened by name.
    m_pSet->Configure(0x0D1C6135u, u"Database.log", 0, nullptr);
    LogFile* fixed = m_pSet->FindFile(0x0D1C6135u);
    ASSERT_NE(fixed, nullptr);
    fixed->Printf("first line");
    // Opening by name has to find the entry made under the fixed id. A second entry for the same
    // path would truncate the file and lose "first line".
    EXPECT_EQ(m_pSet->OpenFile(u"Database.log", 0, nullptr), fixed);
    fixed->Printf("second line");
    EXPECT_EQ(ReadLog("Database.log"), "first line\nsecond line\n");
    // One entry for shared.log and one for Database.log, although four opens or configurations
    // took place.
    EXPECT_EQ(m_pSet->GetEntryCount(), 2u);
}

// The database layer's log is the program set's entry of its fixed id: registered (again, too)
// it is enabled with the time prefix, and a disabled entry drops lines.
TEST_F(LogFileSetTest, DatabaseLogTargetWritesThroughTheProgramSet)
{
    constexpr uint32_t kDatabaseLogId = 0x0D1C6135u;
    App::AppDatabaseLogTarget target;
    // Without an entry for the id the line is refused, and the result tells the caller so.
    EXPECT_FALSE(target.Write(kDatabaseLogId, "before registration"));
    target.Register(kDatabaseLogId, "Database.log", 5, nullptr);
    target.Register(kDatabaseLogId, "Database.log", 5, nullptr);
    EXPECT_TRUE(LogFileSet::Get()->IsFileEnabled(kDatabaseLogId));
    // The result is true when the line was accepted; the text's own bracketed part follows the
    // time prefix unchanged.
    EXPECT_TRUE(target.Write(kDatabaseLogId, "[Main]: opened"));
    const std::string written = ReadLog("Database.log");
    EXPECT_TRUE(std::regex_match(written, std::regex(R"(^\[\d+\.\d{3}\] \[Main\]: opened\n$)"))) << written;

    LogFileSet::Get()->SetFileEnabled(kDatabaseLogId, false);
    EXPECT_FALSE(target.Write(kDatabaseLogId, "[Main]: dropped"));
    // Compared with the earlier content in full, so neither the dropped text nor a lone prefix may
    // appear.
    EXPECT_EQ(ReadLog("Database.log"), written);
}

// Spellings of one path are one entry, so no second create-always open wipes the first.
TEST_F(LogFileSetTest, SpellingsOfOnePathShareOneFile)
{
    LogFile* first = m_pSet->OpenFile(u"Spelled.log", 0, nullptr);
    ASSERT_NE(first, nullptr);
    first->Printf("first line");
    // Covers both kinds of slash, a leading slash, repeated slashes, "." segments and letter case,
    // all leading to one entry.
    for (const char16_t* spelling : {u"./Spelled.log", u".\\Spelled.log", u"/spelled.LOG", u"././/Spelled.log"})
    {
        SCOPED_TRACE(std::string(spelling, spelling + std::char_traits<char16_t>::length(spelling)));
        EXPECT_EQ(m_pSet->OpenFile(spelling, 0, nullptr), first);
    }
    // Written after the other opens: if one of them had truncated the file, "first line" would be
    // missing below.
    first->Printf("second line");
    EXPECT_EQ(ReadLog("Spelled.log"), "first line\nsecond line\n");
    EXPECT_EQ(m_pSet->OpenFile(u"Sub/./Deep.log", 0, nullptr), m_pSet->OpenFile(u"Sub//Deep.log", 0, nullptr));

    // A name that climbs out of the Logs folder opens nothing.
    LogFile* outside = m_pSet->OpenFile(u"../Outside.log", 0, nullptr);
    // A refused path still gives a file object, one that is not open and drops its lines, so
    // callers can print without testing for null.
    ASSERT_NE(outside, nullptr);
    outside->Printf("never written");
    EXPECT_FALSE(outside->IsOpen());
    EXPECT_FALSE(fs::exists(LogsFolder() + "/../Outside.log"));
}

TEST_F(LogFileSetTest, DisabledSetOrFileWritesNothing)
{
    LogFile* file = m_pSet->OpenFile(u"Quiet.log", 0, nullptr);
    file->Printf("kept");
    // The set's switch is tested at write time, so it silences files that are already open, raw
    // writes included.
    m_pSet->SetEnabled(false);
    EXPECT_FALSE(m_pSet->IsEnabled());
    file->Printf("dropped while the set is off");
    file->WriteRaw("dropped raw");
    m_pSet->SetEnabled(true);
    // The old value is true although the set was off in between: the two switches are independent,
    // and a line needs both on.
    EXPECT_TRUE(file->SetEnabled(false)); // returns the old value
    file->Printf("dropped while the file is off");
    EXPECT_FALSE(file->SetEnabled(true));
    EXPECT_EQ(ReadLog("Quiet.log"), "kept\n");

    // A disabled set does not even create files.
    m_pSet->SetEnabled(false);
    EXPECT_FALSE(m_pSet->OpenFile(u"Never.log", 0, nullptr)->IsOpen());
    EXPECT_FALSE(fs::exists(LogsFolder() + "/Never.log"));
}

TEST_F(LogFileSetTest, FirstOpenTruncatesReopenAfterCloseAppends)
{
    // Old content that the first open in this set must wipe.
    WriteLog("Run.log", "from an earlier run\n");
    LogFile* file = m_pSet->OpenFile(u"Run.log", 0, "header line");
    file->Printf("one");
    EXPECT_EQ(ReadLog("Run.log"), "header line\none\n");
    file->Close();
    EXPECT_FALSE(file->IsOpen());
    // A print to a closed file is dropped and does not reopen it.
    file->Printf("lost while closed");
    // Reopening the file directly appends, and with a null header it adds no header line.
    EXPECT_TRUE(file->Open(nullptr));
    file->WriteRaw("two");
    file->WriteRaw("");
    file->WriteSeparator();
    // Raw text gets no newline, which is why the 79 dashes of the separator follow "two" on the
    // same line. The empty raw write leaves no mark.
    EXPECT_EQ(ReadLog("Run.log"), "header line\none\ntwo" + std::string(79, '-') + "\n");
    // Through the set the closed file is opened again, with its header.
    file->Close();
    // Looking up a closed file has a side effect: it is opened again and its stored header is
    // written once more, after the content already there.
    EXPECT_EQ(m_pSet->FindFile(GameCore::MakeHashWide(u"run.log")), file);
    EXPECT_NE(ReadLog("Run.log").find(std::string(79, '-') + "\nheader line\n"), std::string::npos);
}

TEST_F(LogFileSetTest, DateLineUsesFixedEnglishMonthNames)
{
    struct DateCase
    {
        // Seconds since 1970. 1705320000 is noon UTC on 15 January 2024, so a shift of some hours
        // leaves the month alone.
        int64_t time;
        const char* month;
    };
    // Mid-month, so that no time zone moves the day into another month.
    for (const DateCase& c : {DateCase{1705320000, "Jan"}, DateCase{1702641600, "Dec"}, DateCase{1718452800, "Jun"}})
    {
        Platform::SetFixedTimeForTests(c.time);
        LogFile* file = m_pSet->OpenFile(u"Dates.log", 0, nullptr);
        // The set gives the same file in each round, and reopening appends. Closing it, emptying
        // it on disk and opening it again leaves one date line to match.
        file->Close();
        WriteLog("Dates.log", "");
        ASSERT_TRUE(file->Open(nullptr));
        file->WriteDate();
        const std::string line = ReadLog("Dates.log");
        EXPECT_TRUE(
            std::regex_match(line, std::regex(std::string("^") + c.month + R"( \d\d, \d{4} :\d\d:\d\d:\d\d\n$)")))
            << line;
    }
    // The fixed time is not tied to this fixture and would otherwise carry over into later tests.
    Platform::ClearFixedTimeForTests();
}

TEST_F(LogFileSetTest, EntriesByIdLevelsAndFlags)
{
    // Level 0 and "disabled" are what an unknown id reports anyway, so setting them creates no
    // entry.
    m_pSet->SetFileLevel(0x1234u, 0);
    EXPECT_EQ(m_pSet->GetEntryCount(), 0u);
    EXPECT_EQ(m_pSet->GetFileLevel(0x1234u), 0u);
    m_pSet->SetFileEnabled(0x1234u, false);
    EXPECT_EQ(m_pSet->GetEntryCount(), 0u);
    EXPECT_FALSE(m_pSet->IsFileEnabled(0x1234u));
    EXPECT_EQ(m_pSet->FindFile(0x1234u), nullptr);

    // A level other than 0 does create the entry, and a new entry starts enabled.
    m_pSet->SetFileLevel(0x1234u, 3);
    EXPECT_EQ(m_pSet->GetEntryCount(), 1u);
    EXPECT_EQ(m_pSet->GetFileLevel(0x1234u), 3u);
    EXPECT_TRUE(m_pSet->IsFileEnabled(0x1234u));
    m_pSet->SetFileEnabled(0x1234u, false);
    EXPECT_FALSE(m_pSet->IsFileEnabled(0x1234u));
    // Enabling an unknown id creates its entry as well.
    m_pSet->SetFileEnabled(0x5678u, true);
    EXPECT_TRUE(m_pSet->IsFileEnabled(0x5678u));
    // No name yet: found but not open.
    ASSERT_NE(m_pSet->FindFile(0x5678u), nullptr);
    EXPECT_FALSE(m_pSet->FindFile(0x5678u)->IsOpen());
    // Gives the nameless entry its file; the lookup that follows finds it open.
    m_pSet->Configure(0x5678u, u"Named.log", GameCore::kLogFileTimePrefix, "named header");
    LogFile* named = m_pSet->FindFile(0x5678u);
    EXPECT_TRUE(named->IsOpen());
    EXPECT_EQ(named->GetFlags(), GameCore::kLogFileTimePrefix);
    // Returns the level it replaces, here the initial 0.
    EXPECT_EQ(named->SetLevel(9), 0u);
    EXPECT_EQ(named->GetLevel(), 9u);
    // The header is a line like the others and carries the time prefix.
    EXPECT_TRUE(std::regex_match(ReadLog("Named.log"), std::regex(R"(^\[\d+\.\d{3}\] named header\n$)")));
    // A null name is the case where no file object comes back, unlike a path that cannot be
    // opened.
    EXPECT_EQ(m_pSet->OpenFile(nullptr, 0, nullptr), nullptr);
}

TEST_F(LogFileSetTest, IdentityQueriesFollowTheRules)
{
    LogFile* file = m_pSet->OpenFile(u"Identity.log", 0, nullptr);
    GameCoreHostServices* host = GameCoreHostServices::Get();
    struct IdentityCase
    {
        const char* name;
        GameCore::IObject* object;
        // The reference count is read from the concrete class, so each case brings its own cast.
        uint32_t (*count)(GameCore::IObject*);
        GameCore::InterfaceId own;
        // An id the object must refuse. For the host services it is the right id with its two
        // halves exchanged, so a comparison that mixes up the halves fails.
        GameCore::InterfaceId other;
    };
    const IdentityCase cases[] = {
        {"log file", file, [](GameCore::IObject* o) { return static_cast<LogFile*>(o)->GetReferenceCount(); },
         GameCore::kLogFileId, GameCore::kLogFileSetId},
        {"log-file set", m_pSet, [](GameCore::IObject* o) { return static_cast<LogFileSet*>(o)->GetReferenceCount(); },
         GameCore::kLogFileSetId, GameCore::kLogFileId},
        {"host services", host,
         [](GameCore::IObject* o) { return static_cast<GameCoreHostServices*>(o)->GetReferenceCount(); },
         GameCore::kHostServicesId,
         GameCore::InterfaceId{GameCore::kHostServicesId.high, GameCore::kHostServicesId.low}},
    };
    for (const IdentityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t start = c.count(c.object);
        EXPECT_EQ(c.object->Query(GameCore::kBaseInterfaceId), c.object);
        EXPECT_EQ(c.object->Query(c.own), c.object);
        // Each successful query adds a reference that the caller must release; the refused one
        // below adds none.
        EXPECT_EQ(c.count(c.object), start + 2);
        EXPECT_EQ(c.object->Query(c.other), nullptr);
        EXPECT_EQ(c.count(c.object), start + 2);
        c.object->Release();
        c.object->Release();
        EXPECT_EQ(c.count(c.object), start);
    }
    // The set owns its files: a release too many leaves the file in place.
    file->Release();
    file->Printf("still valid");
    EXPECT_EQ(ReadLog("Identity.log"), "still valid\n");
}

TEST_F(LogFileSetTest, DocumentsFolderTooLongForLogsMakesOpensFail)
{
    m_pSet->Release();
    // Keeps TearDown from releasing the set a second time.
    m_pSet = nullptr;
    // A documents folder that fits, but the application cuts its product folder at 259
    // characters.
    const std::string longFolder = m_Home + "/" + std::string(236 - m_Home.size(), 'h') + "/Documents";
    // For a home of n characters the length is n + 1 + (236 - n) + 10 = 247, whatever n is,
    // provided the home has at most 236. Adding "/My Games/Aurevant VI" makes 268, beyond the 259
    // at which the folder is cut.
    ASSERT_EQ(longFolder.size(), 247u);
    SetDocumentsFolder(longFolder);
    LogFileSet* set = LogFileSet::Create();
    LogFile* file = set->OpenFile(u"Cut.log", 0, nullptr);
    ASSERT_NE(file, nullptr);
    file->Printf("nowhere");
    EXPECT_FALSE(file->IsOpen());
    set->Release();
    // Nothing was created under the long folder or anywhere below the temporary home.
    size_t files = 0;
    // The trace file of the sample library is left out of the count because it is not a log.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Home))
        files += entry.is_regular_file() && entry.path().filename() != "sample-trace.txt";
    EXPECT_EQ(files, 0u);
}

TEST_F(LogFileSetTest, LibraryAndMainThreadWritingOneFileKeepEveryLineWhole)
{
    // Set before the library is loaded, so that the values are in place when it first looks. Both
    // sides then write to the same file.
    setenv("AUREVANT_SAMPLE_LOG_FILE", "Shared.log", 1);
    setenv("AUREVANT_SAMPLE_LOG_LINES", "40", 1);
    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    GameCoreController* controller = GameCoreController::Get();
    GameCore::ILogFile* file = LogFileSet::Get()->Open(u"Shared.log", 0, nullptr);
    ASSERT_NE(file, nullptr);
    for (int frame = 0; frame < 5; ++frame)
    {
        // Starts the library's update step, and the main thread prints while it runs. Waiting for
        // idle at the end of the frame keeps the steps apart and leaves no writer running when the
        // file is read.
        controller->Update();
        for (int i = 0; i < 40; ++i)
            file->Printf("main line %04d written by the main thread while the library writes", i);
        controller->WaitForGameCoreIdle();
    }
    std::istringstream lines(ReadLog("Shared.log"));
    // The patterns cover a whole line. A line broken up or mixed with one from the other thread
    // matches neither and counts as other.
    const std::regex sample(R"(^sample line \d{4} from the update step of the sample library$)");
    const std::regex main(R"(^main line \d{4} written by the main thread while the library writes$)");
    int sampleLines = 0, mainLines = 0, other = 0;
    for (std::string line; std::getline(lines, line);)
    {
        if (std::regex_match(line, sample))
            ++sampleLines;
        else if (std::regex_match(line, main))
            ++mainLines;
        else
            ++other;
    }
    // Five frames of 40 lines from each side.
    EXPECT_EQ(sampleLines, 200);
    EXPECT_EQ(mainLines, 200);
    EXPECT_EQ(other, 0);
}
} // namespace
