/*
 * Checks how SQL statements stored in a table are compiled, kept and handed out per context, and
 * that two Lua stubs raise fixed messages. The fixture fills an in-memory database with procedures
 * of two contexts, among them rows with broken SQL, NULL SQL and a NULL name. Prepare counts tell
 * reuse from a second compilation. The sets are locals of the tests, so they are gone before
 * TearDown checks for outstanding queries and releases the connection.
 */
#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Database/Scripting/LuaStubs.h"
#include "Database/StoredProcedureSet.h"

#include "DatabaseTestSupport.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class StoredProcedureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        // The logger's name is part of the log lines the tests look for, as in "[Modding] ERROR:
        // ...".
        m_connection = Database::CreateConnection(":memory:", 0x06, new DatabaseLogger("Modding"));
        ASSERT_NE(m_connection, nullptr);
        ASSERT_TRUE(m_connection->ExecuteScript("CREATE TABLE StoredProcedures(Context TEXT, Name TEXT, SQL TEXT);"
                                                "CREATE TABLE Items(Id INTEGER, Name TEXT);"
                                                "INSERT INTO Items VALUES(1, 'one'), (2, 'two');"
                                                "INSERT INTO StoredProcedures VALUES"
                                                " ('Alpha', 'Count', 'SELECT count(*) FROM Items'),"
                                                " ('Alpha', 'NameOf', 'SELECT Name FROM Items WHERE Id = ?'),"
                                                " ('Beta', 'Count', 'SELECT 100'),"
                                                " ('Alpha', 'Broken', 'SELECT FROM'),"
                                                " ('Alpha', 'Empty', NULL),"
                                                " ('Alpha', NULL, 'SELECT 1');"));
    }
    void TearDown() override
    {
        EXPECT_EQ(m_connection->GetOutstandingQueryCount(), 0);
        m_connection->Release();
        Database::Shutdown();
    }

    DatabaseTests::ScopedLogTarget m_log;
    Database::IDatabaseConnection1* m_connection = nullptr;
};

std::string FirstColumn(Database::DatabaseQuery* query)
{
    if (!query || !query->Step())
        return "<none>";
    return query->GetColumnText(0) ? query->GetColumnText(0) : "<null>";
}

TEST_F(StoredProcedureTest, PreparedOnFirstUseAndReused)
{
    for (bool preload : {false, true})
    {
        const int64_t before = Database::Test::GetPrepareCount();
        StoredProcedureSet set(m_connection, preload, "Alpha");
        // Preloading prepares the listing, and each good row (Broken fails to compile).
        EXPECT_EQ(Database::Test::GetPrepareCount() - before, preload ? 4 : 0);
        Database::DatabaseQuery* nameOf = set.Get("NameOf", true);
        ASSERT_NE(nameOf, nullptr);
        ASSERT_TRUE(nameOf->BindInt(1, 2));
        ASSERT_TRUE(nameOf->Step()); // left mid-run: the next Get rewinds it
        // Taken after the first Get, which compiles the statement when nothing was preloaded. From
        // here on neither mode may compile NameOf again.
        const int64_t prepared = Database::Test::GetPrepareCount();
        ASSERT_EQ(set.Get("NameOf", false), nameOf);
        EXPECT_EQ(Database::Test::GetPrepareCount(), prepared);
        // No value is bound again: the 2 bound before the second Get must survive the rewind, and
        // Id 2 gives "two".
        EXPECT_EQ(FirstColumn(nameOf), "two");
        EXPECT_EQ(FirstColumn(set.Get("Count", true)), "2");
        EXPECT_TRUE(set.Has("Count"));
    }
}

TEST_F(StoredProcedureTest, ContextsAndMissingProcedures)
{
    // The sets differ in preloading as well as in context. Both know a Count: Alpha's counts the
    // two Items rows, Beta's returns 100.
    StoredProcedureSet alpha(m_connection, false, "Alpha");
    StoredProcedureSet beta(m_connection, true, "Beta");
    EXPECT_EQ(FirstColumn(alpha.Get("Count", true)), "2");
    EXPECT_EQ(FirstColumn(beta.Get("Count", true)), "100");

    struct Case
    {
        const char* name;
        bool report;
        bool logged;
    };
    const Case cases[] = {
        {"Absent", true, true},  {"Absent", false, false}, {"Empty", true, true}, // its SQL is NULL
        {"Empty", false, false}, {"NameOf", false, false},                        // only in another context
    };
    for (const Case& c : cases)
    {
        m_log.target.Clear();
        // NameOf exists only under Alpha, so it is asked of beta; the other names are asked of
        // alpha.
        StoredProcedureSet& set = std::string(c.name) == "NameOf" ? beta : alpha;
        EXPECT_EQ(set.Get(c.name, c.report), nullptr) << c.name;
        EXPECT_EQ(m_log.target.Count(std::string("[Modding] ERROR: Cannot find Stored Procedure - ") + c.name),
                  c.logged ? 1 : 0)
            << c.name;
    }
    // Has always reports; a procedure that does not compile counts as missing.
    m_log.target.Clear();
    EXPECT_FALSE(alpha.Has("Broken"));
    EXPECT_EQ(m_log.target.Count("Cannot find Stored Procedure - Broken"), 1);
    // A null name finds nothing, although the table holds an Alpha row whose name is NULL.
    EXPECT_EQ(alpha.Get(nullptr, true), nullptr);
    // Clearing does not end the set's use: the next Get must find Count again.
    alpha.Clear();
    EXPECT_EQ(FirstColumn(alpha.Get("Count", true)), "2");
}

TEST(DatabaseScriptStubsTest, RaiseTheirMessagesExactly)
{
    struct Case
    {
        lua_CFunction function;
        const char* message;
    };
    const Case cases[] = {
        {Database::Scripting::Lua::lGetMemoryUsage, "GetMemoryUsage has not been migrated over, yet."},
        {Database::Scripting::Lua::lCollectMemoryUsage, "CollectMemoryUsage has not been migrated over, yet."},
    };
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    for (const Case& c : cases)
    {
        lua_pushcfunction(state, c.function);
        // A raised error makes lua_pcall return LUA_ERRRUN and leave the message on top of the
        // stack, where the next line reads it.
        ASSERT_EQ(lua_pcall(state, 0, LUA_MULTRET, 0), LUA_ERRRUN);
        EXPECT_STREQ(lua_tostring(state, -1), c.message);
        lua_pop(state, 1);
        // With the message popped the stack must be empty, so each case starts from the same
        // state.
        EXPECT_EQ(lua_gettop(state), 0);
    }
    lua_close(state);
}
} // namespace
