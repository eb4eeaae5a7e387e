// The game-data script libraries over a database the sqlite3 shell builds from a fixture:
// GameInfo lookups and proxies, DB queries that may only read, GlobalParameters, and the
// rebuild and release of the tables.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/GameInfo.h"
#include "App/Scripting/LuaDatabaseLibraries.h"
#include "Database/Database.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace GameDataScriptTests
{
// The path is absolute, built from the source directory given at compile time, so the tests find
// the fixture from any working directory.
const std::string kGameDataFixture =
    std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Scripting/Tests/Fixtures/GameData.sql";

// Returns only what the command writes to standard output; the exit status is dropped, so callers
// judge by the text. A command that cannot start gives an empty string, and error messages appear
// only where the command itself adds 2>&1.
std::string RunShell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // Appending by count rather than as a C string keeps zero bytes and partly filled reads
        // intact.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A Lua expression and the text tostring gives for its value, so nil is written "nil" and the
// number 5 is written "5".
struct Expectation
{
    const char* expression;
    const char* expected;
};

// Each test gets its own database file, connections and script system. No context exists until the
// test calls StartScripts, which leaves it room to alter the file or swap the connections first.
class GameDataScripts : public ::testing::Test
{
protected:
    // The file is filled before it is opened, and the connections are handed to the libraries
    // last. A failed ASSERT leaves early, but TearDown still runs, which is why it checks the
    // pointers for null.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/gamedataXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/game.sqlite";
        ASSERT_EQ(std::system(("sqlite3 '" + m_path + "' < '" + kGameDataFixture + "'").c_str()), 0);
        ASSERT_TRUE(Database::Initialize());
        m_gameplay = Database::CreateConnection(m_path.c_str(), Database::kReadWrite, nullptr);
        // The configuration database lives in memory and starts empty, so queries on it can be
        // told apart from those on the game file.
        m_configuration = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(m_gameplay, nullptr);
        ASSERT_NE(m_configuration, nullptr);
        LuaDatabaseLibraries::Test::SetConnections(m_gameplay, m_configuration);
    }

    // Undoes the setup from the top down: the context before the system that created it, the
    // libraries' hold on the connections before their release, and the files last, once nothing
    // has them open.
    void TearDown() override
    {
        m_context.reset();
        App::AppLuaScriptSystem::Delete();
        LuaDatabaseLibraries::Test::ClearConnections();
        if (m_gameplay)
            m_gameplay->Release();
        if (m_configuration)
            m_configuration->Release();
        Database::Shutdown();
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }

    // A new script system and one context with the application's libraries.
    void StartScripts()
    {
        App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
        ASSERT_NE(system, nullptr);
        m_context.reset(system->CreateContext(0));
        system->InitializeContext(m_context.get());
    }

    // Wraps the code in tostring and leaves the result in the global __r, so the code must be an
    // expression and only its first value counts. A call that returns no values makes tostring
    // raise an error and gives "<error>"; the cases therefore count results with select('#', ...).
    std::string Eval(const std::string& code)
    {
        lua_State* thread = m_context->GetThread();
        if (!LuaSystem::RunString(thread, ("__r = tostring(" + code + ")").c_str()))
            return "<error>";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "__r");
        // The text is copied before the pop, because Lua's pointer is good only while the value
        // stays on the stack.
        std::string text = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : "<none>";
        lua_pop(thread, 1);
        return text;
    }

    // Cases run in order in one context, so what an expression changes is seen by the later ones.
    // A mismatch prints its expression and the rest still run.
    void ExpectAll(const std::vector<Expectation>& cases)
    {
        for (const Expectation& c : cases)
            EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }

    // The whole file as SQL text, read by a separate process; equal text before and after a test
    // shows that neither schema nor rows changed.
    std::string Dump() { return RunShell("sqlite3 '" + m_path + "' .dump"); }

    // Dumps every table as the scripts see it and gives the oracle's verdict ("OK\n").
    std::string DumpAgainstShell();

    std::string m_folder;
    std::string m_path;
    // Null until SetUp opens them; the fixture gives both back with Release, even when a test has
    // put other connections into the libraries.
    Database::IDatabaseConnection1* m_gameplay = nullptr;
    Database::IDatabaseConnection1* m_configuration = nullptr;
    // Owned here, but created by the script system, so it must be reset before that system is
    // deleted.
    std::unique_ptr<LuaSystem::LuaThread> m_context;
};

TEST_F(GameDataScripts, GameInfoLooksRowsUpAndLinksThem)
{
    const std::string before = Dump();
    StartScripts();
    // A number is tried as a hash, then as an index, then as a row id. With four units, 0 finds
    // UNIT_ALPHA by index, 1 finds UNIT_GAMMA by its hash, 4 is past the last index 3 and finds
    // UNIT_DELTA by row id, and 5 finds nothing. The last case sets a field through one key and
    // reads it through another, which works only if both give the same Lua table.
    ExpectAll({
        // Columns by kind.
        {"GameInfo.Units.UNIT_ALPHA.Name", "Alpha"},
        {"GameInfo.Units.UNIT_ALPHA.Naval", "false"},
        {"GameInfo.Units.UNIT_BETA.Naval", "true"},
        {"GameInfo.Units.UNIT_ALPHA.Strength", "1.5"},
        {"GameInfo.Units.UNIT_BETA.Strength", "2"},
        {"GameInfo.Units.UNIT_BETA.Note", "nil"},
        {"GameInfo.Units.UNIT_ALPHA.Icon", "nil"},
        {"GameInfo.Units.UNIT_ALPHA.Big", "705032704"},
        {"GameInfo.Units.UNIT_ALPHA.RowId", "1"},
        {"GameInfo.Units.UNIT_GAMMA.rowid", "3"},
        {"GameInfo.Units.UNIT_ALPHA.Index", "0"},
        // Hash, index, key and row id.
        {"GameInfo.Units.UNIT_ALPHA.Hash", "-1474387817"},
        {"GameInfo.Units[-1474387817].UnitType", "UNIT_ALPHA"},
        {"GameInfo.Units[2041260845].UnitType", "UNIT_BETA"},
        {"GameInfo.Units.UNIT_DELTA.Hash", "nil"},
        {"#GameInfo.Units", "4"},
        {"GameInfo.Units[0].UnitType", "UNIT_ALPHA"},
        {"GameInfo.Units[#GameInfo.Units - 1].UnitType", "UNIT_DELTA"},
        {"GameInfo.Units[1].UnitType", "UNIT_GAMMA"}, // hash 1 before index 1
        {"GameInfo.Units[2].UnitType", "UNIT_GAMMA"},
        {"GameInfo.Units[4].UnitType", "UNIT_DELTA"}, // row id
        {"GameInfo.Units[5]", "nil"},
        {"GameInfo.Units.NOT_A_UNIT", "nil"},
        {"GameInfo.Loose[0].Word", "one"},
        {"GameInfo.Loose[2].Word", "two"},
        {"GameInfo.Loose.one", "nil"},
        {"GameInfo.Ranked[10].RankType", "RANK_LOW"},
        {"GameInfo.Ranked[1].RankType", "RANK_LOW"},
        {"GameInfo.Ranked[0]", "nil"},
        {"GameInfo.UnitAbilities.UNIT_ALPHA.AbilityType", "ABILITY_SWIM"},
        {"#GameInfo.UnitAbilities", "3"},
        {"GameInfo['Odd \"Name\"'].kept.Word", "kept"},
        // Navigation properties.
        {"#GameInfo.Units.UNIT_ALPHA.AbilityCollection", "2"},
        {"GameInfo.Units.UNIT_ALPHA.AbilityCollection[1].AbilityType", "ABILITY_SWIM"},
        {"GameInfo.Units.UNIT_ALPHA.AbilityCollection[2] == GameInfo.Abilities.ABILITY_CLIMB", "true"},
        {"#GameInfo.Units.UNIT_GAMMA.AbilityCollection", "0"},
        {"GameInfo.Abilities.ABILITY_SWIM.FirstUnitReference == GameInfo.Units[0]", "true"},
        {"GameInfo.Abilities.ABILITY_UNUSED.FirstUnitReference", "nil"},
        {"GameInfo.Units.UNIT_ALPHA.MissingReference", "nil"},
        {"GameInfo.Units.UNIT_ALPHA.Wrecker", "nil"},
        {"GameInfo.NavigationProperties", "nil"},
        {"GameInfo.NoSuchTable", "nil"},
        // Iteration, protection, shared rows.
        {"(function() local n = 0 for r in GameInfo.Units() do n = n + r.Index + 1 end return n end)()", "10"},
        {"getmetatable(GameInfo.Units)", "false"},
        {"(select(2, pcall(function() GameInfo.Units.UNIT_ALPHA = 1 end))):match('Table is read%-only%.$')",
         "Table is read-only."},
        {"(select(2, pcall(function() GameInfo.Units[0] = 1 end))):match('Table is read%-only%.$')",
         "Table is read-only."},
        {"pcall(rawset, GameInfo.Units, 1, 1)", "false"},
        {"(function() GameInfo.Units.UNIT_ALPHA.Extra = 5 return GameInfo.Units[0].Extra end)()", "5"},
    });
    // Setting a field on a row above changed the Lua table only; the file must read as it did
    // before.
    EXPECT_EQ(Dump(), before);
}

// Every table as the scripts see it, against the sqlite3 shell's reading of the same file.
constexpr const char* kDumpGameInfo = R"(
local function encode(value)
    local kind = type(value)
    if kind == 'string' then
        return '"' .. (value:gsub('[%c"\\]', function(c) return string.format('\\u%04x', c:byte()) end)) .. '"'
    elseif kind == 'number' then
        if value == math.floor(value) and math.abs(value) < 2^53 then
            return string.format('%d', value)
        end
        return string.format('%.17g', value)
    end
    return tostring(value)
end
local lines = {}
for _, t in ipairs(DB.Query("select name from sqlite_master where type = 'table' and name <> 'NavigationProperties'")) do
    for row in GameInfo[t.name]() do
        local keys = {}
        for k, v in pairs(row) do
            if type(v) ~= 'table' then keys[#keys + 1] = k end
        end
        table.sort(keys)
        local fields = {}
        for _, k in ipairs(keys) do fields[#fields + 1] = encode(k) .. ':' .. encode(row[k]) end
        lines[#lines + 1] = '{"table":' .. encode(t.name) .. ',"row":{' .. table.concat(fields, ',') .. '}}'
    end
end
Dumped = table.concat(lines, '\n')
)";

// Runs the Lua dump, which leaves one JSON line per row in the global Dumped, writes that text to
// a file and lets the Python script compare it with the database. StartScripts must have run. The
// early returns give texts other than "OK\n", so the caller's comparison fails and prints the
// reason.
std::string GameDataScripts::DumpAgainstShell()
{
    if (!LuaSystem::RunString(m_context->GetThread(), kDumpGameInfo))
        return "the dump did not run";
    const std::string dumped = Eval("Dumped");
    const std::string dumpPath = m_folder + "/dump.jsonl";
    FILE* file = fopen(dumpPath.c_str(), "w");
    if (!file)
        return "no dump file";
    fwrite(dumped.data(), 1, dumped.size(), file);
    // Closing flushes the buffered text, so the script started below sees the whole dump.
    fclose(file);
    const std::string oracle =
        std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Scripting/Tests/Fixtures/gameinfo_oracle.py";
    // Standard error is merged in so that a Python failure shows up in the test's message.
    return RunShell("python3 '" + oracle + "' '" + m_path + "' '" + dumpPath + "' 2>&1");
}

// The expected values come from the database itself and not from a list here, so new tables or
// columns in the fixture are compared without changing this test.
TEST_F(GameDataScripts, EveryTableMatchesTheShellsReading)
{
    StartScripts();
    EXPECT_EQ(DumpAgainstShell(), "OK\n");
}

// A Types table with a collation of its own is not read in one pass: each key is looked up by
// the row query, and the rows are the same.
TEST_F(GameDataScripts, TypesWithItsOwnCollationGivesTheSameRows)
{
    // The table is replaced before StartScripts, so the scripts only meet the new one. ORDER BY
    // rowid keeps the rows in their old order, and 2>&1 turns any complaint from the shell into
    // text that fails the comparison with "".
    ASSERT_EQ(RunShell("sqlite3 '" + m_path +
                       "' \"ALTER TABLE Types RENAME TO OldTypes; "
                       "CREATE TABLE Types(Type TEXT COLLATE BINARY PRIMARY KEY, Hash INTEGER NOT NULL, Kind TEXT); "
                       "INSERT INTO Types SELECT * FROM OldTypes ORDER BY rowid; DROP TABLE OldTypes;\" 2>&1"),
              "");
    StartScripts();
    EXPECT_EQ(DumpAgainstShell(), "OK\n");
}

// Follows one context through rebuild, release and a second rebuild. Held keeps the first Units
// object: after the rebuild GameInfo.Units is a different object with five rows, while Held still
// counts four.
TEST_F(GameDataScripts, RebuildRefillsTheSameTableAndReleaseEmptiesIt)
{
    StartScripts();
    ASSERT_EQ(Eval("#GameInfo.Units"), "4");
    ASSERT_TRUE(LuaSystem::RunString(m_context->GetThread(), "Held = GameInfo.Units"));
    // The fifth row gets index 4, since indexes count from 0.
    ASSERT_TRUE(m_gameplay->Execute("INSERT INTO Units(UnitType, Name) VALUES('UNIT_EPSILON', 'Epsilon')"));
    GameInfo::Rebuild();
    ExpectAll({{"#GameInfo.Units", "5"},
               {"GameInfo.Units.UNIT_EPSILON.Index", "4"},
               {"Held ~= GameInfo.Units", "true"},
               {"#Held", "4"}});

    // A value is planted in the main state's GameCore global first; without it, the nil check
    // after the release would pass even if nothing had been cleared.
    lua_State* main = App::AppLuaScriptSystem::Get()->GetMainState();
    {
        LuaSystem::ScopedLock lock;
        lua_pushboolean(main, 1);
        lua_setglobal(main, "GameCore");
    }
    // The context stays alive and its GameInfo answers nil for each table asked for, but the
    // object in Held outlives the release because the script still refers to it.
    GameInfo::ReleaseGameData();
    ExpectAll({{"GameInfo.Units", "nil"}, {"GameInfo.Abilities", "nil"}, {"#Held", "4"}});
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(main, "GameCore");
        EXPECT_TRUE(lua_isnil(main, -1));
        lua_pop(main, 1);
    }
    // A release is not final: the next rebuild fills the tables again for the same context,
    // including the row inserted above.
    GameInfo::Rebuild();
    ExpectAll({{"GameInfo.Units.UNIT_EPSILON.Name", "Epsilon"}});
}

// First what queries return, then what they refuse. A refused or faulty query returns no values at
// all, while one that matches no rows returns an empty table.
TEST_F(GameDataScripts, QueriesBindReadAndNeverWrite)
{
    // This file would appear only if an ATTACH got through; its absence is checked at the end.
    const std::string attached = m_folder + "/p.db";
    const std::string before = Dump();
    StartScripts();
    // Bound values arrive as SQLite types: true as the integer 1, 2 as a real, nil as null. A bad
    // value is reported by its place in the Lua call: the query text is argument 1, so in 'select
    // ?, ?' with 1 and {} the table is argument 3.
    ExpectAll({
        {"DB.Query('select typeof(?) as a, typeof(?) as b, typeof(?) as c, typeof(?) as d', true, 2, nil, "
         "'x')[1].a",
         "integer"},
        {"DB.Query('select ? as a, ? as b', true, 2)[1].a", "1"},
        {"DB.Query('select typeof(?) as b', 2)[1].b", "real"},
        {"DB.Query('select typeof(?) as c', nil)[1].c", "null"},
        {"DB.Query('select ? || ? as s', 'a', 'b')[1].s", "ab"},
        {"#DB.Query('select UnitType from Units order by rowid')", "4"},
        {"DB.Query('select UnitType from Units where Naval = ? order by rowid', true)[2].UnitType", "UNIT_GAMMA"},
        {"DB.Query('select Naval from Units order by rowid')[2].Naval", "true"},
        {"#DB.Query('select 1 where 0')", "0"},
        {"select('#', DB.Query('select from nowhere'))", "0"},
        {"select(2, pcall(DB.Query, 'select ?, ?', 1, {}))",
         "bad argument #3 to '?' (Invalid argument for database query.)"},
        {"(select(2, pcall(DB.Query, 'select ?', print)):find('Invalid argument for database query.', 1, "
         "true) ~= nil)",
         "true"},
        {"DB.MakeHash('UNIT_ALPHA')", "-1474387817"},
        {"DB.MakeHash('UNIT_BETA')", "2041260845"},
        {"DB.QueryCount()", "0"},
        {"DB.QuerySQL(-1)", "nil"},
        {"DB.QuerySQL(0)", "nil"},
        {"DB.ConfigurationQueryCount()", "0"},
        {"DB.ConfigurationQuery('select 5 as f')[1].f", "5"},
        {"type(DB.ConfigurationChanges())", "number"},
        {"select(2, pcall(DB.GetMemoryUsage))", "GetMemoryUsage has not been migrated over, yet."},
        {"select(2, pcall(DB.CollectMemoryUsage))", "CollectMemoryUsage has not been migrated over, yet."},
        // Tuning values.
        {"GlobalParameters.TEN", "10"},
        {"GlobalParameters.MINUS_THREE", "-3"},
        {"GlobalParameters.ONE_AND_HALF", "1.5"},
        {"GlobalParameters.HALF", "0.5"},
        {"GlobalParameters.ONE_POINT", "1."},
        {"GlobalParameters.EXPONENT", "5e3"},
        {"GlobalParameters.NULL_TEXT", "nil"},
        {"GlobalParameters.NULLABLE", "nil"},
        {"GlobalParameters.EMPTY", "nil"},
        {"GlobalParameters.NOTHING", "nil"},
        {"GlobalParameters.TENTH == 0.10000000149011612", "true"},
        {"type(GlobalParameters.HUGE) .. GlobalParameters.HUGE", "string99999999999"},
        {"type(GlobalParameters.WIDE)", "string"},
    });

    // Nothing a script hands over may change a database or reach a file.
    const std::pair<std::string, std::string> writes[] = {
        {"ATTACH DATABASE '" + attached + "' AS p", "0"},
        {"select fts3_tokenizer('simple')", "0"},
        {"DELETE FROM Units", "0"},
        {"DROP TABLE Units", "0"},
        {"CREATE TABLE x(a)", "0"},
        {"PRAGMA writable_schema=1", "0"},
        {"BEGIN", "0"},
        {"CREATE TRIGGER t AFTER UPDATE ON Units BEGIN DELETE FROM Units; END", "0"},
    };
    // Each statement goes to both databases, and a count of 0 means that not even an empty result
    // table came back.
    for (const auto& [sql, count] : writes)
    {
        // The long brackets [[ ]] pass the SQL through unchanged, quotes included.
        EXPECT_EQ(Eval("select('#', DB.Query([[" + sql + "]]))"), count) << sql;
        EXPECT_EQ(Eval("select('#', DB.ConfigurationQuery([[" + sql + "]]))"), count) << sql;
    }
    // Only the first statement of a text runs: the select gives its one row, and the next line
    // still finds all four units, so the drop was not carried out.
    EXPECT_EQ(Eval("#DB.Query('select 1 as one; drop table Units')"), "1");
    EXPECT_EQ(Eval("#DB.Query('select * from Units')"), "4");
    EXPECT_NE(access(attached.c_str(), F_OK), 0);
    EXPECT_EQ(Dump(), before);
}

// With null connections the calls still exist and raise no errors. The two counts return 0, the
// queries and ConfigurationChanges return no values, and table and parameter lookups give nil.
TEST_F(GameDataScripts, WithoutDatabasesTheLibrariesStayEmpty)
{
    // Done before StartScripts so that the context is set up without databases. The fixture's own
    // pointers are untouched, so TearDown still releases both connections.
    LuaDatabaseLibraries::Test::SetConnections(nullptr, nullptr);
    StartScripts();
    ExpectAll({
        {"select('#', DB.Query('select 1'))", "0"},
        {"select('#', DB.ConfigurationQuery('select 1'))", "0"},
        {"select('#', DB.QuerySQL(0))", "0"},
        {"DB.QueryCount()", "0"},
        {"DB.ConfigurationQueryCount()", "0"},
        {"select('#', DB.ConfigurationChanges())", "0"},
        {"GameInfo.Units", "nil"},
        {"GlobalParameters.TEN", "nil"},
    });
    GameInfo::Rebuild(); // still nothing to read
    EXPECT_EQ(Eval("GameInfo.Units"), "nil");
}
} // namespace GameDataScriptTests
