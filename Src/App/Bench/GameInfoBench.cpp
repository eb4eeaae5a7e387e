// GameInfo's table build over a database of 20 tables and 50,000 rows, against stepping the
// same SELECTs through sqlite3 and setting each column into a Lua table, both in the same run
// (best of a few rounds each, in thread CPU time). Goal: the build takes at most twice the
// plain reading. Run by hand in a Release build: App_Bench --benchmark_filter=GameInfo
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/GameInfo.h"
#include "Database/Database.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

namespace
{
constexpr int kTables = 20;
constexpr int kRowsPerTable = 2500;
constexpr int kRounds = 5;

// CPU time of this thread: on a shared machine, wall time mostly measures the other loads.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class Work> double FastestMilliseconds(Work& work)
{
    double fastest = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        const double start = ThreadCpuMilliseconds();
        work();
        fastest = std::min(fastest, ThreadCpuMilliseconds() - start);
    }
    return fastest;
}

std::string TableName(int i)
{
    return "Things" + std::to_string(i);
}

// Types for every row, and 20 tables of a text key, an integer, a real, a text and a boolean.
std::string FixtureSql()
{
    std::string sql = "PRAGMA journal_mode=OFF; BEGIN;"
                      "CREATE TABLE Types(Type TEXT PRIMARY KEY, Hash INTEGER NOT NULL, Kind TEXT);";
    for (int t = 0; t < kTables; ++t)
    {
        const std::string name = TableName(t);
        sql += "CREATE TABLE " + name +
               "(ThingType TEXT PRIMARY KEY, Cost INTEGER, Weight REAL, Note TEXT, Flag BOOLEAN);"
               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
               std::to_string(kRowsPerTable) + ") INSERT INTO " + name + " SELECT 'THING_" + std::to_string(t) +
               "_' || n, n, n * 0.5, 'note ' || n, n % 2 FROM c;"
               "INSERT INTO Types SELECT ThingType, rowid * 7919 + " +
               std::to_string(t) + ", 'KIND_THING' FROM " + name + ";";
    }
    return sql + "COMMIT;";
}

// Each row as a table of its columns by name, in a list per table.
void ReadPlainly(lua_State* state, sqlite3* db)
{
    lua_newtable(state);
    const int all = lua_gettop(state);
    for (int t = 0; t < kTables; ++t)
    {
        const std::string sql = "SELECT rowid, * FROM \"" + TableName(t) + "\" order by rowid";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        lua_newtable(state);
        int row = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const int columns = sqlite3_column_count(statement);
            lua_createtable(state, 0, columns);
            for (int c = 0; c < columns; ++c)
            {
                switch (sqlite3_column_type(statement, c))
                {
                case SQLITE_INTEGER:
                    lua_pushinteger(state, sqlite3_column_int(statement, c));
                    break;
                case SQLITE_FLOAT:
                    lua_pushnumber(state, sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    lua_pushstring(state, reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
                    break;
                default:
                    continue;
                }
                lua_setfield(state, -2, sqlite3_column_name(statement, c));
            }
            lua_rawseti(state, -2, ++row);
        }
        sqlite3_finalize(statement);
        lua_setfield(state, all, TableName(t).c_str());
    }
    lua_settop(state, all - 1);
}

void GameInfo_BuildTablesAgainstPlainReading(benchmark::State& state)
{
    const std::string path = "/tmp/gameinfo_bench_" + std::to_string(getpid()) + ".sqlite";
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, FixtureSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        state.SkipWithError("the fixture database was not made");
        sqlite3_close(db);
        return;
    }
    Database::Initialize();
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(path.c_str(), Database::kReadWrite, nullptr);
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    lua_State* main = system->GetMainState();

    auto build = [&] {
        LuaSystem::ScopedLock lock;
        lua_newtable(main);
        GameInfo::BuildTables(main, lua_gettop(main), connection);
        lua_pop(main, 1);
        lua_gc(main, LUA_GCCOLLECT, 0);
    };
    auto plain = [&] {
        LuaSystem::ScopedLock lock;
        ReadPlainly(main, db);
        lua_gc(main, LUA_GCCOLLECT, 0);
    };
    double buildTime = 0.0, plainTime = 0.0;
    for (auto _ : state)
    {
        buildTime = FastestMilliseconds(build);
        plainTime = FastestMilliseconds(plain);
    }
    state.counters["build_ms"] = buildTime;
    state.counters["plain_ms"] = plainTime;
    state.counters["ratio"] = buildTime / plainTime;

    App::AppLuaScriptSystem::Delete();
    if (connection)
        connection->Release();
    Database::Shutdown();
    sqlite3_close(db);
    std::remove(path.c_str());
}
BENCHMARK(GameInfo_BuildTablesAgainstPlainReading)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
