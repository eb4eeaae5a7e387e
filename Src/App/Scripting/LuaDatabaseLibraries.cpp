/*
 * Builds the tables of three script libraries and answers the script calls that query the
 * application's two databases. The open functions run their bodies through LuaSystem::Guarded, as
 * the entries of the "DB" table do. Each call that needs a connection asks GameplayConnection or
 * ConfigurationConnection for it again, so the answer follows the current state, and a null one
 * has to be handled at every use. Query rows go through PushColumnValue, which turns one column
 * into exactly one Lua value. The test override replaces both connections at once.
 */
#include "App/Scripting/LuaDatabaseLibraries.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Scripting/GameInfo.h"
#include "App/Scripting/GlobalParametersValue.h"
#include "Database/Database.h"
#include "GameCore/GameCore_Hash.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace LuaDatabaseLibraries
{
namespace
{
// A separate flag, because null is a valid override: a test can set a null connection to act out a
// missing database.
bool g_overrideConnections = false;
Database::IDatabaseConnection1* g_testGameplay = nullptr;
Database::IDatabaseConnection1* g_testConfiguration = nullptr;

// Gives the statement back through Release instead of delete. unique_ptr does not call it for a
// null pointer, so a failed prepare needs no special care.
struct QueryRelease
{
    void operator()(Database::DatabaseQuery* query) const { query->Release(); }
};
// Lua errors unwind as exceptions here, so the statement is released on every path.
using QueryHandle = std::unique_ptr<Database::DatabaseQuery, QueryRelease>;

int GetMemoryUsage(lua_State* state)
{
    return luaL_error(state, "GetMemoryUsage has not been migrated over, yet.");
}

int CollectMemoryUsage(lua_State* state)
{
    return luaL_error(state, "CollectMemoryUsage has not been migrated over, yet.");
}

// Without a connection the script still gets a number, 0, unlike the SQL and query calls, which
// return nothing.
int PushQueryCount(lua_State* state, Database::IDatabaseConnection1* connection)
{
    lua_pushnumber(state, connection ? connection->GetOutstandingQueryCount() : 0);
    return 1;
}

int PushQuerySQL(lua_State* state, Database::IDatabaseConnection1* connection)
{
    // The argument is checked before the connection, so a call with a bad argument raises an error
    // even when there is no database.
    const int32_t number = Platform::WrapToInt32(luaL_checknumber(state, 1));
    if (!connection)
        return 0;
    // A number without SQL text answers nil; a missing connection returned no value at all above.
    if (const char* sql = connection->GetQuerySQL(number))
        lua_pushstring(state, sql);
    else
        lua_pushnil(state);
    return 1;
}

// Scripts and mod data give the SQL text, so it may only read.
int RunQuery(lua_State* state, Database::IDatabaseConnection1* connection)
{
    const char* sql = luaL_checkstring(state, 1);
    if (!connection)
        return 0;
    QueryHandle query(connection->PrepareReadOnly(sql));
    // A statement that could not be prepared returns no value, while a query that matches no rows
    // returns an empty table. Scripts can tell the two apart.
    if (!query)
        return 0;
    const int top = lua_gettop(state);
    // Script arguments after the SQL bind in order, with parameters counted from 1: in Query(sql,
    // 7, "a") argument 2 binds 7 to parameter 1 and argument 3 binds "a" to parameter 2.
    for (int argument = 2; argument <= top; ++argument)
    {
        const int32_t parameter = argument - 1;
        switch (lua_type(state, argument))
        {
        case LUA_TNIL:
            query->BindNull(parameter);
            break;
        case LUA_TBOOLEAN:
            query->BindInt(parameter, lua_toboolean(state, argument) ? 1 : 0);
            break;
        case LUA_TNUMBER:
            // Every Lua number binds as a double, whole ones too.
            query->BindDouble(parameter, lua_tonumber(state, argument));
            break;
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(state, argument, &length);
            // The bind call takes a 32-bit length, so a longer string is refused here before the
            // cast below could change its length.
            if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                return luaL_argerror(state, argument, "Invalid argument for database query.");
            query->BindTextWithLength(parameter, text, static_cast<int32_t>(length));
            break;
        }
        default:
            return luaL_argerror(state, argument, "Invalid argument for database query.");
        }
    }
    lua_newtable(state);
    // An absolute index, since the row table pushed later would shift a relative one.
    const int result = lua_gettop(state);
    int rowNumber = 1;
    while (query->Step())
    {
        // A row needs its table, a column name and a value on the stack at once. lua_rawseti pops
        // the finished row, so the stack does not grow with the number of rows.
        luaL_checkstack(state, 4, "database row");
        lua_newtable(state);
        const int32_t columns = query->GetColumnCount();
        for (int32_t column = 0; column < columns; ++column)
        {
            const char* name = query->GetColumnName(column);
            if (!name)
                continue;
            lua_pushstring(state, name);
            // A NULL column pushes nil, and storing nil leaves the key out of the row. When two
            // columns share a name the later one wins, so a later NULL also removes the earlier
            // value.
            PushColumnValue(state, query.get(), column);
            lua_rawset(state, -3);
        }
        // Rows are numbered from 1 in the order they are stepped, so ipairs walks the whole
        // result.
        lua_rawseti(state, result, rowNumber++);
    }
    return 1;
}

int QueryCount(lua_State* state)
{
    return PushQueryCount(state, GameplayConnection());
}

int ConfigurationQueryCount(lua_State* state)
{
    return PushQueryCount(state, ConfigurationConnection());
}

int QuerySQL(lua_State* state)
{
    return PushQuerySQL(state, GameplayConnection());
}

int ConfigurationQuerySQL(lua_State* state)
{
    return PushQuerySQL(state, ConfigurationConnection());
}

int Query(lua_State* state)
{
    return RunQuery(state, GameplayConnection());
}

int ConfigurationQuery(lua_State* state)
{
    return RunQuery(state, ConfigurationConnection());
}

int ConfigurationChanges(lua_State* state)
{
    Database::IDatabaseConnection1* connection = ConfigurationConnection();
    if (!connection)
        return 0;
    lua_pushnumber(state, connection->GetChangeCount());
    return 1;
}

int MakeHash(lua_State* state)
{
    const char* text = luaL_checkstring(state, 1);
    // The cast makes the number signed: a hash of 0xFFFFFFFF reaches the script as -1. Comparisons
    // with hashes from elsewhere must use the same signed form.
    lua_pushnumber(state, static_cast<int32_t>(GameCore::MakeHash(text)));
    return 1;
}

// One entry of the "DB" table: `field` is the key scripts use, while `name` is handed to
// PushNamedCClosure along with the function.
struct DBFunction
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

constexpr DBFunction kDBFunctions[] = {
    {"GetMemoryUsage", "Database::Scripting::Lua::lGetMemoryUsage", &LuaSystem::Guarded<GetMemoryUsage>},
    {"CollectMemoryUsage", "Database::Scripting::Lua::lCollectMemoryUsage", &LuaSystem::Guarded<CollectMemoryUsage>},
    {"QueryCount", "lQueryCount", &LuaSystem::Guarded<QueryCount>},
    {"ConfigurationQueryCount", "lConfigurationQueryCount", &LuaSystem::Guarded<ConfigurationQueryCount>},
    {"QuerySQL", "lQuerySQL", &LuaSystem::Guarded<QuerySQL>},
    {"ConfigurationQuerySQL", "lConfigurationQuerySQL", &LuaSystem::Guarded<ConfigurationQuerySQL>},
    {"Query", "lQuery", &LuaSystem::Guarded<Query>},
    {"ConfigurationQuery", "lConfigurationQuery", &LuaSystem::Guarded<ConfigurationQuery>},
    {"ConfigurationChanges", "lConfigurationChanges", &LuaSystem::Guarded<ConfigurationChanges>},
    {"MakeHash", "lMakeHash", &LuaSystem::Guarded<MakeHash>},
};

int OpenDBBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kDBFunctions)));
    for (const DBFunction& entry : kDBFunctions)
    {
        // Leaves the closure on top with the table just below it, which is why the next call
        // stores at -2.
        LuaVM::PushNamedCClosure(state, entry.function, entry.name, 0);
        lua_setfield(state, -2, entry.field);
    }
    return 1;
}

// Uses the global GameInfo_Data as the library table. An existing one is filled again rather than
// replaced, so scripts that already hold it keep seeing the same table.
int OpenGameInfoBody(lua_State* state)
{
    lua_getglobal(state, "GameInfo_Data");
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        // lua_setglobal pops its value, so a second reference is pushed first to keep the table on
        // the stack.
        lua_pushvalue(state, -1);
        lua_setglobal(state, "GameInfo_Data");
    }
    // Called even when the connection is null, so BuildTables has to accept that.
    GameInfo::BuildTables(state, lua_gettop(state), GameplayConnection());
    return 1;
}

// Copies the parameters into a plain table when the library opens; later changes in the database
// do not show in a table already built. Without a connection or statement the table comes back
// empty.
int OpenGlobalParametersBody(lua_State* state)
{
    lua_newtable(state);
    Database::IDatabaseConnection1* connection = GameplayConnection();
    if (!connection)
        return 1;
    QueryHandle query(connection->Prepare("SELECT Name, Value FROM GlobalParameters"));
    if (!query)
        return 1;
    const int table = lua_gettop(state);
    while (query->Step())
    {
        const char* name = query->GetColumnText(0);
        const char* text = query->GetColumnText(1);
        if (!name || !text)
            continue;
        const GlobalParametersValue::Value value = GlobalParametersValue::Classify(text);
        switch (value.kind)
        {
        case GlobalParametersValue::Kind::Null:
            // Continues the while loop, not the switch: nothing has been pushed for this row, so
            // it must not reach lua_rawset.
            continue;
        case GlobalParametersValue::Kind::Integer:
            lua_pushstring(state, name);
            lua_pushnumber(state, value.integerValue);
            break;
        case GlobalParametersValue::Kind::Decimal:
            lua_pushstring(state, name);
            lua_pushnumber(state, static_cast<double>(value.decimalValue));
            break;
        case GlobalParametersValue::Kind::String:
            lua_pushstring(state, name);
            // Pushes the text as the database gave it; Classify only decided that it is not a
            // number.
            lua_pushstring(state, text);
            break;
        }
        // Each case that gets here has pushed a name and a value, and this pops both. A repeated
        // name keeps the value of the last row read.
        lua_rawset(state, table);
    }
    return 1;
}
} // namespace

void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "DB", &OpenDB);
    LuaSystem::RegisterLibrary(mainState, thread, "GameInfo", &OpenGameInfo);
    LuaSystem::RegisterLibrary(mainState, thread, "GlobalParameters", &OpenGlobalParameters);
}

int OpenDB(lua_State* state)
{
    return LuaSystem::Guarded<OpenDBBody>(state);
}

int OpenGameInfo(lua_State* state)
{
    return LuaSystem::Guarded<OpenGameInfoBody>(state);
}

int OpenGlobalParameters(lua_State* state)
{
    return LuaSystem::Guarded<OpenGlobalParametersBody>(state);
}

// The override is tested before the application is touched, so with it set no ApplicationServices
// instance is needed.
Database::IDatabaseConnection1* GameplayConnection()
{
    if (g_overrideConnections)
        return g_testGameplay;
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetGameplayDatabaseConnection() : nullptr;
}

Database::IDatabaseConnection1* ConfigurationConnection()
{
    if (g_overrideConnections)
        return g_testConfiguration;
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetConfigurationDatabaseConnection() : nullptr;
}

void PushColumnValue(lua_State* state, Database::DatabaseQuery* query, int column)
{
    PushColumnValueAs(state, query, column, query->IsColumnBoolean(column));
}

// Pushes exactly one value on every path; RunQuery relies on that when it stores the name and
// value as a pair.
void PushColumnValueAs(lua_State* state, Database::DatabaseQuery* query, int column, bool asBoolean)
{
    // Decided before the column type is looked at, so a NULL column read this way gives true or
    // false, not nil.
    if (asBoolean)
    {
        lua_pushboolean(state, query->GetColumnBool(column) ? 1 : 0);
        return;
    }
    switch (query->GetColumnType(column))
    {
    case Database::kTypeInteger:
        lua_pushnumber(state, query->GetColumnInt(column));
        return;
    case Database::kTypeFloat:
        lua_pushnumber(state, query->GetColumnDouble(column));
        return;
    case Database::kTypeText:
        if (const char* text = query->GetColumnText(column))
        {
            lua_pushstring(state, text);
            return;
        }
        // Absent text leaves the switch and ends at the nil below, as NULL and blob columns do.
        break;
    default:
        break;
    }
    lua_pushnil(state);
}

namespace Test
{
void SetConnections(Database::IDatabaseConnection1* gameplay, Database::IDatabaseConnection1* configuration)
{
    g_overrideConnections = true;
    g_testGameplay = gameplay;
    g_testConfiguration = configuration;
}

// Clears the pointers along with the flag, so that no test connection is kept after the test.
void ClearConnections()
{
    g_overrideConnections = false;
    g_testGameplay = nullptr;
    g_testConfiguration = nullptr;
}
} // namespace Test
} // namespace LuaDatabaseLibraries
