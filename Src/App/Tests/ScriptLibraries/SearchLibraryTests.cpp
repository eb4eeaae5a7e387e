// The scripts' "Search" library over the application's full-text search engine, called from a
// context of the script system with its whole installation.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Vlq6App.h"
#include "Database/Database.h"
#include "Database/FullTextSearch.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SearchLibraryTests
{
// Twenty records: several share words, so ranking and the maximum matter.
struct Record
{
    const char* type;
    const char* name;
    const char* description;
};
const Record kRecords[] = {
    {"ITEM_1", "Running Shoes", "Light shoes for the long road and the short track alike"},
    {"ITEM_2", "Run Book", "A book about how to run a small farm by the river"},
    {"ITEM_3", "Rain Coat", "Keeps the rain off on the [road] to the market"},
    {"ITEM_4", "Stone Wall", "A wall of grey stone around the old field"},
    {"ITEM_5", "River Boat", "A flat boat that runs up and down the river every day"},
    {"ITEM_6", "Road Map", "Every [road] and track of the valley drawn on one large sheet of paper"},
    {"ITEM_7", "Walking Stick", "A stick for walking, running or standing still"},
    {"ITEM_8", "Shoe Polish", "Black polish for shoes and boots"},
    {"ITEM_9", "Runner Bean", "A climbing bean that grows fast in the warm months"},
    {"ITEM_10", "Night Lamp", "A small lamp for the road at night"},
    {"ITEM_11", "Water Jar", "Holds water for the run home"},
    {"ITEM_12", "Field Guide", "Names of every plant in the field and by the road"},
    {"ITEM_13", "Shoes Rack", "A rack for shoes by the door"},
    {"ITEM_14", "Bread Oven", "Bakes bread for the whole street"},
    {"ITEM_15", "Running Track", "A track for running laps, with lines painted every ten steps"},
    {"ITEM_16", "Sun Hat", "A wide hat for the sun on the road"},
    {"ITEM_17", "Rope Ladder", "A ladder of rope that runs down the wall"},
    {"ITEM_18", "Tea Pot", "Makes tea for four"},
    {"ITEM_19", "Shoehorn", "Helps shoes slip on"},
    {"ITEM_20", "Hill Path", "A path up the hill that runners use in the morning"},
};

// The records as a Lua table, and as the SQL statements that fill the engine's table.
std::string RecordsLua()
{
    std::string out = "{";
    for (const Record& r : kRecords)
        out += std::string(" {'") + r.type + "', '" + r.name + "', '" + r.description + "'},";
    return out + " }";
}

std::string RecordsSql()
{
    std::string out = "CREATE VIRTUAL TABLE Items using fts5(type UNINDEXED, name, description, "
                      "tokenize=\"porter unicode61 tokenchars '[]'\");\nBEGIN;\n";
    for (const Record& r : kRecords)
        out += std::string("INSERT INTO Items(type, name, description) values('") + r.type + "','" + r.name + "','" +
               r.description + "');\n";
    return out + "COMMIT;\n";
}

class SearchLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        // Results as one text: the count of values, then "type|name|snippet" per row.
        ASSERT_TRUE(LuaSystem::RunString(m_pContext->GetThread(),
                                         "function show(...) local n, t = select('#', ...), ... "
                                         "if type(t) ~= 'table' then return n .. ':' .. tostring(t) end "
                                         "local out = {} for i, r in ipairs(t) do "
                                         "out[i] = r[1] .. '|' .. r[2] .. '|' .. r[3] end "
                                         "return n .. ':' .. table.concat(out, ';') end"));
    }
    void TearDown() override
    {
        m_app.StopSearchEngine();
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
        Database::Shutdown();
    }

    // show() of the call's results, or "error: <message>" when the call raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        const std::string code = "local ok, v = pcall(function() return show(" + call +
                                 ") end) r = ok and v or ('error: ' .. (tostring(v):gsub('^%b[]:%d+: ', '')))";
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "not run";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    // The engine's own rows for the same query, in the form show() prints.
    std::string EngineRows(const char* context, const char* query, int maximum)
    {
        std::vector<FullTextSearch::Row> rows;
        if (!m_app.GetSearchEngine()->Search(context, query, maximum, rows) || rows.empty())
            return "0:nil";
        std::string out = "1:";
        for (size_t i = 0; i < rows.size(); ++i)
            out += (i ? ";" : "") + rows[i].type + "|" + rows[i].name + "|" + rows[i].description;
        return out;
    }

    App::Vlq6App m_app;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

// Filled by a table of records, the library returns in rank order, cut to the maximum, what the
// sqlite3 shell prints for the same CREATE, INSERT and SELECT texts (a Python script runs the
// shell and compares); an invalid expression gives no value in both.
TEST_F(SearchLibraryTest, ResultsAreWhatTheSqliteShellPrints)
{
    m_app.StartSearchEngine();
    ASSERT_EQ(Call("Search.CreateContext('Items', '<b>', '</b>')"), "1:true");
    ASSERT_EQ(Call("Search.AddData('Items', " + RecordsLua() + ")"), "1:true");
    std::string cases;
    for (const char* query : {"run", "shoe*", "\"[road]\"", "run NOT shoes", "AND ("})
        for (int maximum : {2, 10})
            cases += std::string(query) + "\t" + std::to_string(maximum) + "\t" +
                     Call("Search.Search('Items', '" + std::string(query) + "', " + std::to_string(maximum) + ")") +
                     "\n";
    char pattern[] = "/tmp/search-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/records.sql", std::ios::binary) << RecordsSql();
    std::ofstream(folder + "/cases.txt", std::ios::binary) << cases;
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/'));
    script = script.substr(0, script.rfind('/')) + "/Fixtures/search_shell_oracle.py";
    FILE* python =
        popen(("python3 '" + script + "' '" + folder + "/records.sql' '" + folder + "/cases.txt'").c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::string printed;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, python))
        printed += buffer;
    const int status = pclose(python);
    std::filesystem::remove_all(folder);
    std::string allOk;
    for (int i = 0; i < 10; ++i)
        allOk += "ok\n";
    EXPECT_EQ(printed, allOk) << cases;
    EXPECT_EQ(status, 0);
    // Only the invalid expression gives no value.
    std::istringstream lines(cases);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("AND (", 0) == 0, line.size() >= 6 && line.substr(line.size() - 6) == "\t0:nil") << line;

    // Ten by default; the best first.
    EXPECT_EQ(Call("Search.Search('Items', 'road OR run')"), EngineRows("Items", "road OR run", 10));
    EXPECT_EQ(Call("#Search.Search('Items', 'road OR run')"), "1:10");
    EXPECT_EQ(Call("Search.Search('Items', 'AND (')"), "0:nil");
}

// The library's behaviours, one row each, in order (later rows see what earlier ones did).
TEST_F(SearchLibraryTest, EdgeCases)
{
    m_app.StartSearchEngine();
    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Search.HasContext('Box')", "1:false"},
        {"Search.CreateContext('Box', '[', ']')", "1:true"},
        {"Search.CreateContext('Box', '<', '>')", "1:false"},
        {"Search.HasContext('Box')", "1:true"},
        // Three records from a table, then none from an empty table.
        {"Search.AddData('Box', { {'A', 'Tea Pot', 'tea for four'}, {'B', 'Tea Cup', 'one cup'}, "
         "{'C', 'Jar', 'no tea here'} })",
         "1:true"},
        {"#Search.Search('Box', 'tea')", "1:3"},
        {"Search.AddData('Box', {})", "1:true"},
        {"#Search.Search('Box', 'tea')", "1:3"},
        // Four texts; numbers read as text; fields converted as tostring does, nil as empty.
        {"Search.AddData('Box', 'D', 'Kettle', 'boils water')", "1:true"},
        {"Search.AddData('Box', 5, 'Clock', 12)", "1:true"},
        {"Search.Search('Box', 'clock')", "1:5|[Clock]|12"},
        {"Search.AddData('Box', { {true, 'Lamp'} })", "1:true"},
        {"Search.Search('Box', 'lamp')", "1:true|[Lamp]|"},
        {"Search.Search('Box', 'kettle')", "1:D|[Kettle]|boils water"},
        // No match: no value rather than an empty table.
        {"Search.Search('Box', 'nothing')", "0:nil"},
        {"Search.Search('Nowhere', 'tea')", "0:nil"},
        // Maxima below 1 ask for nothing; a huge one finds everything there is.
        {"Search.Search('Box', 'tea', 0)", "0:nil"},
        {"Search.Search('Box', 'tea', -1)", "0:nil"},
        {"#Search.Search('Box', 'tea', 2^31)", "1:3"},
        {"#Search.Search('Box', 'tea', 1)", "1:1"},
        // Argument errors.
        {"Search.AddData('Box', 'D', 'Kettle')", "error: Invalid number of arguments."},
        {"Search.AddData('Box')", "error: Invalid number of arguments."},
        {"Search.CreateContext('Box', '[')",
         "error: bad argument #3 to 'CreateContext' (string expected, got no value)"},
        {"Search.AddData('Box', 'records')", "error: bad argument #2 to 'AddData' (table expected, got string)"},
        {"Search.AddData('Box', { 'A' })", "error: bad argument #2 to 'AddData' (record 1 is not a table)"},
        {"Search.Search('Box')", "error: bad argument #2 to 'Search' (string expected, got no value)"},
        // Clearing, optimizing, destroying; a destroyed name can be made again.
        {"Search.Optimize('Box')", "1:true"},
        {"Search.ClearData('Box')", "1:true"},
        {"Search.Search('Box', 'tea')", "0:nil"},
        {"Search.ClearData('Nowhere')", "1:false"},
        {"Search.Optimize('Nowhere')", "1:false"},
        {"Search.DestroyContext('Nowhere')", "1:false"},
        {"Search.DestroyContext('Box')", "1:true"},
        {"Search.HasContext('Box')", "1:false"},
        {"Search.CreateContext('Box', '<', '>')", "1:true"},
        // A name that is not a plain identifier never reaches the engine's SQL.
        {"Search.CreateContext('x;DROP', '<', '>')", "1:false"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}

// Before the engine runs (and after it stopped) every call answers false or no value.
TEST_F(SearchLibraryTest, WithoutTheEngine)
{
    for (const char* call : {"Search.CreateContext('Box', '<', '>')", "Search.HasContext('Box')",
                             "Search.AddData('Box', 'a', 'b', 'c')", "Search.AddData('Box', { {'a', 'b', 'c'} })",
                             "Search.Optimize('Box')", "Search.ClearData('Box')", "Search.DestroyContext('Box')"})
        EXPECT_EQ(Call(call), "1:false") << call;
    EXPECT_EQ(Call("Search.Search('Box', 'tea')"), "0:nil");
    EXPECT_EQ(Call("Search.AddData('Box', {})"), "1:true");
}
} // namespace SearchLibraryTests
