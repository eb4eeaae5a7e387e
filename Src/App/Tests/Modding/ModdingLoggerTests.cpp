/*
 * Checks what App::ModdingLogger writes to "Modding.log", first when it is called directly and
 * through a database relay, then while a framework starts and stops twice. Both tests do their
 * logging first, read the file back with ModdingLogLines and compare the lines once Body has taken
 * off the time prefix. The fixture takes away any installed database log target for the length of
 * a test, because one test counts the entries of the shared LogFileSet.
 */
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/Modding/ModdingLogger.h"
#include "Database/Database.h"
#include "Database/DatabaseLogTarget.h"
#include "Database/MakeHashFunction.h"
#include "Modding/DatabaseLogRelay.h"
#include "Modding/Framework.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
class ModdingLoggerTest : public GameCoreTest::GameCoreFixture
{
protected:
    // A program started by an earlier test leaves its "Database.log" target installed, which
    // would add the framework database's log to the set's entries.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The target is kept and put back in TearDown, so that later tests in the same process
        // find the one they had. It has to be removed before a test initializes the database.
        m_pDatabaseLogTarget = DatabaseLogTarget::Get();
        DatabaseLogTarget::Install(nullptr);
    }
    void TearDown() override
    {
        DatabaseLogTarget::Install(m_pDatabaseLogTarget);
        GameCoreFixture::TearDown();
    }
    DatabaseLogTarget* m_pDatabaseLogTarget = nullptr;

    std::vector<std::string> ModdingLogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(ReadLog("Modding.log"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    // The line without its "[seconds] " prefix, which must be there.
    static std::string Body(const std::string& line)
    {
        // Accepts seconds with exactly three decimals followed by one of three level names.
        // "[0.125] Status: message" passes and Body returns "Status: message".
        static const std::regex prefix(R"(^\[\d+\.\d{3}\] (Status|Warning|ERROR): .*)");
        EXPECT_TRUE(std::regex_match(line, prefix)) << line;
        return line.substr(line.find("] ") + 2);
    }
};

TEST_F(ModdingLoggerTest, LevelsRelayAndOneLogEntry)
{
    App::ModdingLogger logger;
    App::ModdingLogger second; // registering again adds nothing
    logger.Log("message", 0);
    logger.Log("warning", 1);
    logger.Log("error", 2);
    // Levels outside 0 to 2 write nothing: neither "never" appears among the expected lines.
    logger.Log("never", 3);
    logger.Log("never", -1);
    {
        // This framework is never initialized, and its destruction at the end of the block adds no
        // shutdown line to the log.
        Modding::Framework framework;
        framework.SetLogger(new App::ModdingLogger());
        // The relay hands the text to the framework's logger, adds "Database: " in front and keeps
        // the level, so level 1 comes out as a warning.
        Modding::DatabaseLogRelay relay(&framework);
        relay.Log("slow query", 1);
    }
    // Both loggers still exist here, so their lines must be readable without a logger being
    // destroyed first.
    const std::vector<std::string> lines = ModdingLogLines();
    std::vector<std::string> bodies;
    for (const std::string& line : lines)
        bodies.push_back(Body(line));
    EXPECT_EQ(bodies, (std::vector<std::string>{"Status: message", "Warning: warning", "ERROR: error",
                                                "Warning: Database: slow query"}));

    LogFileSet* set = LogFileSet::Get();
    // Three loggers have been created by now, yet the set holds a single entry for the log.
    EXPECT_EQ(set->GetEntryCount(), 1u);
    LogFile* file = set->FindFile(App::ModdingLogger::kLogId);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Platform::Utf16ToUtf8(file->GetFileName()), "Modding.log");
}

// The framework's start-up as "Modding.log" shows it, then a second start without the update.
TEST_F(ModdingLoggerTest, StartUpSequenceInTheLog)
{
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* bootstrap = Database::CreateConnection(":memory:", 0x06, nullptr);
    ASSERT_NE(bootstrap, nullptr);
    RegisterMakeHash(bootstrap);
    std::ifstream source(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets/Database/Modding.sql");
    std::stringstream script;
    script << source.rdbuf();
    ASSERT_TRUE(bootstrap->ExecuteScript(script.str().c_str()));
    const std::string modsPath = m_Home + "/Mods.sqlite";

    // Both rounds use the same mods file. The first has to bring it up to date and the second
    // finds it so, which is why the update line is expected once and the initialized line twice.
    for (int start = 0; start < 2; ++start)
    {
        Modding::Framework framework;
        framework.SetLogger(new App::ModdingLogger());
        ASSERT_TRUE(framework.Initialize(bootstrap, modsPath.c_str()));
    }
    bootstrap->Release();
    Database::Shutdown();

    std::vector<std::string> bodies;
    for (const std::string& line : ModdingLogLines())
        bodies.push_back(Body(line));
    // Stops the test before front(), back() and index 1 are used on a log that is too short.
    ASSERT_GE(bodies.size(), 4u);
    EXPECT_EQ(bodies.front(), "Status: Initializing Modding Framework.");
    EXPECT_EQ(bodies[1], "Status: " + modsPath);
    // Nothing calls Shutdown here: the framework's destructor at the end of each round writes this
    // line.
    EXPECT_EQ(bodies.back(), "Status: Modding Framework - Shutting down framework.");
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "Status: Modding database is out of date, updating."), 1);
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "Status: Modding Framework is initialized."), 2);
    // No file service is set in this test, so both starts report that they skip it.
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "Status: File Service missing. Skipping."), 2);
}
} // namespace
