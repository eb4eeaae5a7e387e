/*
 * Starts the framework on mods databases in different states and checks the log, the services and
 * the file that is left behind. A start compares the version of the mods file with that of a
 * bootstrap database and takes over the bootstrap's content when the file is new or old. A damaged
 * file is moved aside first, and a path that cannot be opened leads to a database in memory.
 * Another test loads the bootstrap script into plain sqlite3 and compares its stored procedures
 * with the tables of required ones.
 */
#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/ProcedureTables.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
using namespace ModdingTests;

class FrameworkStartupTest : public FrameworkFixture
{
protected:
    std::string Shell(const std::string& sql) const { return ShellQuery(m_modsPath, sql); }
    // A mods database from an earlier version of the program, with one mod in it.
    void WriteOldModsFile(int mods = 1)
    {
        Database::IDatabaseConnection1* old = Database::CreateConnection(m_modsPath.c_str(), 0x06, nullptr);
        ASSERT_NE(old, nullptr);
        // The copy brings tables and procedures in their current layout, so the file made here is
        // old by its version number only.
        ASSERT_TRUE(old->CopyFrom(m_bootstrap));
        // One transaction: a commit per row would wait for the disk each time.
        ASSERT_TRUE(old->BeginTransaction());
        for (int i = 0; i < mods; ++i)
        {
            FixtureMod mod{m_folder + "/Old" + std::to_string(i) + "/Old.modinfo", "Old" + std::to_string(i)};
            // Some 600 characters per mod make the file grow with the number of mods: 40 of them
            // hold about 24000 characters, enough to fill many pages before the file is cut in
            // half.
            mod.properties = {{"Name", std::string(200, 'n')}, {"Description", std::string(400, 'd')}};
            mod.files = {"Data/One.xml", "Data/Two.sql"};
            ASSERT_NE(StoreFixtureMod(old, mod).modRowId, 0u);
        }
        ASSERT_TRUE(old->CommitTransaction());
        // Has to come after the copy, which brings the bootstrap's own version along and would
        // overwrite this one.
        ASSERT_TRUE(old->Execute("PRAGMA user_version = 0;"));
        // The connection is let go before the shell and the framework open the same file.
        old->Release();
        ASSERT_EQ(Shell("SELECT count(*) FROM Mods;"), std::to_string(mods) + "\n");
    }
};

// The first start finds no mods file, so it reports an outdated database and fills it. The second
// start uses the same framework object and the file left by the first, finds a matching version
// and skips the update.
TEST_F(FrameworkStartupTest, StartUpLogsEveryStepAndSecondStartIsQuiet)
{
    // The false makes this service fail to initialize. That costs one line at level 1 and does not
    // stop the start. Both services are attached beforehand because the start initializes what it
    // finds attached.
    m_framework->SetLocalizationService(new FakeLocalization({}, false));
    m_framework->SetModAssociationService(new FakeAssociation());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_framework->IsInitialized());
    // The whole log is compared, so an extra, missing or reordered line fails the test. An absent
    // service is only noted at level 0. The file and properties services appear as initialized
    // although the test never sets them.
    const LogLines expected = {
        {0, "Initializing Modding Framework."},
        {0, m_modsPath},
        {0, "Connected to modding database!"},
        {0, "Ensuring Foreign Key support is enabled and set to initially deferred."},
        {0, "Checking database version..."},
        {0, "Modding database is out of date, updating."},
        {0, "Modding database is up-to-date!"},
        {0, "Loading Stored Procedures..."},
        {0, "Checking required procedures exist..."},
        {0, "Initializing Services..."},
        {0, "Component Discovery Service missing. Skipping."},
        {0, "File Service initialized."},
        {1, "Localization Service failed to initialize."},
        {0, "Mod Association Service initialized"},
        {0, "Mod Discovery Service missing. Skipping."},
        {0, "Mod Loader Service missing. Skipping."},
        {0, "Mod Selection Service missing. Skipping."},
        {0, "Properties Service initialized."},
        {0, "Subscription Service missing. Skipping."},
        {0, "User Data Service missing. Skipping."},
        {0, "Services initialized!"},
        {0, "Modding Framework is initialized."},
    };
    EXPECT_EQ(*m_lines, expected);
    EXPECT_EQ(m_framework->GetDatabaseUri(), m_modsPath);
    EXPECT_NE(m_framework->GetStoredProcedures(), nullptr);
    // A failing service stays attached.
    EXPECT_NE(m_framework->GetLocalizationService(), nullptr);

    // Shutting down gives up the database and the services, including those the framework brought
    // itself.
    m_framework->Shutdown();
    EXPECT_FALSE(m_framework->IsInitialized());
    EXPECT_EQ(m_framework->GetDatabase(), nullptr);
    EXPECT_EQ(m_framework->GetFileService(), nullptr);
    EXPECT_EQ(m_lines->back(), (LogLine{0, "Modding Framework - Shutting down framework."}));

    // Without this the search for the update line would still find the one from the first start.
    m_lines->clear();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Has(0, "Modding database is out of date, updating."));
    EXPECT_TRUE(Has(0, "Modding database is up-to-date!"));
    for (const LogLine& line : *m_lines)
        EXPECT_NE(line.level, 2) << line;
}

// The bootstrap is checked before the path, and an empty path is refused in the same way as a null
// one.
TEST_F(FrameworkStartupTest, BadArgumentsChangeNothing)
{
    EXPECT_FALSE(m_framework->Initialize(nullptr, m_modsPath.c_str()));
    EXPECT_FALSE(m_framework->Initialize(m_bootstrap, ""));
    EXPECT_FALSE(m_framework->Initialize(m_bootstrap, nullptr));
    const LogLines expected = {{0, "Initializing Modding Framework."}, {2, "Invalid Base Modding Database."},
                               {0, "Initializing Modding Framework."}, {2, "Invalid Modding Database Uri."},
                               {0, "Initializing Modding Framework."}, {2, "Invalid Modding Database Uri."}};
    EXPECT_EQ(*m_lines, expected);
    // These refusals come before anything is opened, so the services stay attached and no file
    // appears. A start that fails later, as with the unreadable bootstrap below, releases its
    // services.
    EXPECT_NE(m_framework->GetFileService(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_modsPath));
}

// Every version case, read back with the sqlite3 shell.
TEST_F(FrameworkStartupTest, VersionCases)
{
    enum class Setup
    {
        kOldFile,
        kUnreadableBootstrap,
        kFolderInTheWay,
        kRandomBytes,
        kCutInHalf,
    };
    // The field initialized is what the start must return, and movedAside tells whether a ".bad"
    // file must exist afterwards.
    struct VersionCase
    {
        const char* name;
        Setup setup;
        bool initialized;
        const char* line; // expected at level 2 ("" for none)
        bool movedAside;
    };
    // Only the unreadable bootstrap makes the start fail, because its version is what the mods
    // file is measured against. Each bad state of the mods file itself still ends in a working
    // framework.
    const VersionCase cases[] = {
        {"old file", Setup::kOldFile, true, "", false},
        {"unreadable bootstrap", Setup::kUnreadableBootstrap, false,
         "Cannot query user_version on modding bootstrap database.", false},
        {"folder in the way", Setup::kFolderInTheWay, true,
         "Cannot initialize database. Attempting to create one in-memory", false},
        {"random bytes", Setup::kRandomBytes, true, "", true},
        {"cut in half", Setup::kCutInHalf, true, "", true},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case begins with an empty folder and an empty log. A ".bad" file or a log line
        // left from the case before would otherwise satisfy or break the next checks.
        RemoveFolder(m_folder);
        std::filesystem::create_directories(m_folder);
        m_lines->clear();
        Database::IDatabaseConnection1* bootstrap = m_bootstrap;
        // Set only for the case that builds its own bootstrap, which has to be released at the
        // end; the other cases borrow the fixture's.
        Database::IDatabaseConnection1* closed = nullptr;
        switch (c.setup)
        {
        case Setup::kOldFile:
            WriteOldModsFile();
            break;
        case Setup::kUnreadableBootstrap:
            // Closes a separate bootstrap, since the fixture's is still needed by the cases that
            // follow. The object itself stays valid until it is released, so the framework gets a
            // real pointer whose queries fail.
            closed = bootstrap = BuildBootstrap();
            closed->Close();
            break;
        case Setup::kFolderInTheWay:
            // A folder with the name of the mods file cannot be opened as a database.
            std::filesystem::create_directories(m_modsPath);
            break;
        case Setup::kRandomBytes:
        {
            // The formula gives the same bytes in every run. They begin with 1 (13 >> 3) and 223
            // (the low byte of 7932 >> 3), which is not how a SQLite file begins.
            std::string bytes(8192, '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 7919u + 13u) >> 3);
            WriteFile(m_modsPath, bytes);
            break;
        }
        case Setup::kCutInHalf:
        {
            // The first half keeps a proper file header, so this file looks like a database and
            // the damage lies in the missing pages. The random bytes fail earlier, at the header.
            WriteOldModsFile(40);
            const std::string whole = ReadFile(m_modsPath);
            WriteFile(m_modsPath, whole.substr(0, whole.size() / 2));
            break;
        }
        }

        // Each case gets a framework of its own, so a failed start cannot influence the next one.
        // Its logger writes to the shared m_lines, where Has() looks.
        Modding::Framework framework;
        framework.SetLogger(new RecordingLogger(m_lines));
        EXPECT_EQ(framework.Initialize(bootstrap, m_modsPath.c_str()), c.initialized);
        EXPECT_EQ(framework.IsInitialized(), c.initialized);
        if (*c.line)
        {
            EXPECT_TRUE(Has(2, c.line));
        }
        // A failed start has to leave the framework as if it had never started: no database and an
        // empty path.
        if (!c.initialized)
        {
            EXPECT_TRUE(Has(2, "Modding Framework Initialize - Failed :("));
            EXPECT_TRUE(Has(0, "Services released!"));
            EXPECT_EQ(framework.GetDatabase(), nullptr);
            EXPECT_STREQ(framework.GetDatabaseUri(), "");
        }
        EXPECT_EQ(std::filesystem::exists(m_modsPath + ".bad"), c.movedAside);
        // Counts the lines, since a damaged file has to be reported and moved exactly once.
        int movedLines = 0;
        for (const LogLine& line : *m_lines)
            movedLines += line.level == 2 && line.text == "Modding database " + m_modsPath +
                                                              " is damaged; moving it to " + m_modsPath + ".bad.";
        EXPECT_EQ(movedLines, c.movedAside ? 1 : 0);
        if (c.initialized && c.setup != Setup::kFolderInTheWay)
        {
            // The framework must let go of the file before the shell reads it. The folder case is
            // left out because it has no file to read.
            framework.Shutdown();
            // Replaced by the bootstrap: its version, and none of the old rows.
            EXPECT_EQ(Shell("PRAGMA user_version;"), "2\n");
            EXPECT_EQ(Shell("SELECT count(*) FROM Mods;"), "0\n");
            EXPECT_EQ(Shell("PRAGMA integrity_check;"), "ok\n");
        }
        if (c.setup == Setup::kFolderInTheWay)
        {
            // Runs in memory; the folder is left alone.
            EXPECT_TRUE(std::filesystem::is_directory(m_modsPath));
            // The database in memory answers queries and is empty.
            EXPECT_TRUE(framework.ModExists(1) == false);
            EXPECT_NE(framework.GetStoredProcedures(), nullptr);
        }
        if (closed)
            closed->Release();
    }
}

// Removes one procedure from a bootstrap. The start must still succeed and report it, and only the
// query that depends on it may fail.
TEST_F(FrameworkStartupTest, MissingProcedureIsReportedAndItsQueryFails)
{
    DatabaseLogCapture databaseLog;
    Database::IDatabaseConnection1* broken =
        BuildBootstrap("DELETE FROM StoredProcedures WHERE Name = 'GetModIdEnabled';");
    ASSERT_NE(broken, nullptr);
    ASSERT_TRUE(m_framework->Initialize(broken, m_modsPath.c_str()));
    EXPECT_TRUE(Has(2, "Missing Stored Procedure - GetModIdEnabled"));
    int missing = 0;
    // A rfind that may only match at position 0 tests for a prefix. Exactly one such line shows
    // that no other procedure is reported as missing.
    for (const LogLine& line : *m_lines)
        missing += line.text.rfind("Missing Stored Procedure", 0) == 0;
    EXPECT_EQ(missing, 1);

    // The mod is stored as enabled, so the false from IsModIdEnabled below comes from the missing
    // procedure and not from the data.
    ASSERT_NE(StoreFixtureMod(m_framework->GetDatabase(), {m_folder + "/A/A.modinfo", "A", 1, true}).modRowId, 0u);
    EXPECT_TRUE(m_framework->ModIdExists("A"));
    EXPECT_FALSE(m_framework->IsModIdEnabled("A"));
    EXPECT_GE(databaseLog.Count("Cannot find Stored Procedure - GetModIdEnabled"), 2);
    // The relay also puts the database's line in the framework's log, as one line.
    EXPECT_TRUE(Has(2, "Database: Cannot find Stored Procedure - GetModIdEnabled\n"));
    // The bootstrap is released only after the framework that was started with it has shut down.
    m_framework->Shutdown();
    broken->Release();
}

// A tiny independent Make_Hash for the raw sqlite3 shape check.
void RawMakeHash(sqlite3_context* context, int, sqlite3_value** values)
{
    const unsigned char* text = sqlite3_value_text(values[0]);
    // A bitwise CRC-32 without the usual final inversion. A NULL or empty text skips the loop and
    // leaves all bits set, which is returned as -1.
    uint32_t crc = 0xFFFFFFFFu;
    for (; text && *text; ++text)
    {
        crc ^= *text;
        // The term 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    sqlite3_result_int(context, static_cast<int32_t>(crc));
}

// Each required procedure is one statement with the parameters and columns its callers use.
TEST(ModdingProcedureShapeTest, EveryRequiredProcedureHasItsShape)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Registered before the script runs, because sqlite3 refuses to prepare a statement that calls
    // an unknown function.
    sqlite3_create_function(db, "Make_Hash", 1, SQLITE_UTF8, nullptr, &RawMakeHash, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(db, ReadFile(MODDING_BOOTSTRAP_SQL).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

    struct Table
    {
        const char* context;
        const Modding::RequiredProcedure* begin;
        const Modding::RequiredProcedure* end;
    };
    const Table tables[] = {
        {Modding::kModdingContext, std::begin(Modding::kModdingProcedures), std::end(Modding::kModdingProcedures)},
        {Modding::kLoadModContext, std::begin(Modding::kLoadModProcedures), std::end(Modding::kLoadModProcedures)}};
    for (const Table& table : tables)
    {
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT count(*) FROM StoredProcedures WHERE Context = ?", -1, &count, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(count, 1, table.context, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        // Finds procedures in the bootstrap that the code does not list. The loop below finds the
        // opposite, a listed name that the bootstrap lacks.
        EXPECT_EQ(sqlite3_column_int(count, 0), table.end - table.begin) << table.context;
        sqlite3_finalize(count);

        for (const Modding::RequiredProcedure* p = table.begin; p != table.end; ++p)
        {
            SCOPED_TRACE(p->name);
            sqlite3_stmt* lookup = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT SQL FROM StoredProcedures WHERE Context = ? AND Name = ?", -1,
                                         &lookup, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(lookup, 1, table.context, -1, SQLITE_STATIC);
            sqlite3_bind_text(lookup, 2, p->name, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(lookup), SQLITE_ROW);
            // Copied at once, since the text belongs to the lookup statement and is gone after
            // sqlite3_finalize.
            const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0));
            sqlite3_finalize(lookup);

            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            // Preparing runs nothing, but it checks the syntax and every table and column name
            // against the bootstrap's own tables. The tail then points behind the first statement.
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, &tail), SQLITE_OK) << sql;
            // Blank or comment-only SQL also prepares with SQLITE_OK but yields no statement, so
            // this needs its own check.
            ASSERT_NE(statement, nullptr);
            // Nothing but blanks and semicolons may follow: a second statement would never run.
            for (; tail && *tail; ++tail)
                EXPECT_TRUE(std::strchr(" \t\r\n;", *tail)) << sql;
            // A negative number in the table means that this count is not checked; the same holds
            // for the columns.
            if (p->parameters >= 0)
            {
                EXPECT_EQ(sqlite3_bind_parameter_count(statement), p->parameters);
            }
            if (p->columns >= 0)
            {
                EXPECT_EQ(sqlite3_column_count(statement), p->columns);
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
}

// The prebuilt bootstrap the program ships (written by the database builder) serves as well as
// the one built in memory.
TEST_F(FrameworkStartupTest, PrebuiltBootstrapServes)
{
    const std::string prebuilt = std::string(AUREVANT_GAME_DIR) + "/Assets/Database/Modding.sqlite";
    ASSERT_TRUE(std::filesystem::exists(prebuilt));
    // Opened read-only, so the test cannot change the shipped file.
    Database::IDatabaseConnection1* shipped =
        Database::CreateConnection(prebuilt.c_str(), Database::kReadOnly, nullptr);
    ASSERT_NE(shipped, nullptr);
    ASSERT_TRUE(m_framework->Initialize(shipped, m_modsPath.c_str()));
    for (const LogLine& line : *m_lines)
        EXPECT_NE(line.level, 2) << line;
    m_framework->Shutdown();
    shipped->Release();
    // Shows that the procedures were copied into the mods file. The number has to change together
    // with the set of procedures in the bootstrap.
    EXPECT_EQ(ShellQuery(m_modsPath, "SELECT count(*) FROM StoredProcedures;"), "44\n");
}
} // namespace
