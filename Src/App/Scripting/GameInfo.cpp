#include "App/Scripting/GameInfo.h"

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaDatabaseLibraries.h"
#include "Database/Database.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/NumberConversion.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace GameInfo
{
namespace
{
struct QueryRelease
{
    void operator()(Database::DatabaseQuery* query) const { query->Release(); }
};
using QueryHandle = std::unique_ptr<Database::DatabaseQuery, QueryRelease>;

// Table names come from the database, which mods fill: quoted, never pasted in bare.
std::string Quoted(const char* name)
{
    std::string out = "\"";
    for (const char* p = name; *p; ++p)
    {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

// The first column of the primary key; empty when the table has none.
std::string PrimaryKeyColumn(Database::IDatabaseConnection1* connection, const char* table)
{
    const std::string sql = "pragma table_info(" + Quoted(table) + ");";
    QueryHandle query(connection->Prepare(sql.c_str()));
    if (!query)
        return {};
    while (query->Step())
    {
        if (query->GetColumnIntByName("pk") == 1)
        {
            const char* name = query->GetColumnTextByName("name");
            return name ? name : "";
        }
    }
    return {};
}

constexpr int32_t kMostRowsSizedFor = 1 << 22;

// Every type's hash, read in one pass: a Types lookup per row costs more than the rest of the
// build. Only used where one exact-text map answers as `Type = ? LIMIT 1` does: Types is a
// rowid table whose Type column has text affinity and no collation of its own. Otherwise each
// key is looked up by the row query itself.
bool ContainsNoCase(std::string text, const char* word)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}

// Pushes a table of name -> hash, or nil where the map would not answer alike.
void PushTypeHashes(lua_State* state, Database::IDatabaseConnection1* connection)
{
    lua_pushnil(state);
    {
        QueryHandle schema(
            connection->Prepare("select type, sql from sqlite_master where name = 'Types' collate nocase"));
        if (!schema || !schema->Step())
            return;
        const char* type = schema->GetColumnText(0);
        const char* sql = schema->GetColumnText(1);
        if (!type || std::string(type) != "table" || !sql || ContainsNoCase(sql, "COLLATE") || schema->Step())
            return;
    }
    {
        QueryHandle columns(connection->Prepare("pragma table_info(\"Types\")"));
        bool textAffinity = false;
        while (columns && columns->Step())
        {
            const char* name = columns->GetColumnTextByName("name");
            const char* declared = columns->GetColumnTextByName("type");
            if (name && strcasecmp(name, "Type") == 0 && declared)
            {
                textAffinity = !ContainsNoCase(declared, "INT") &&
                               (ContainsNoCase(declared, "CHAR") || ContainsNoCase(declared, "CLOB") ||
                                ContainsNoCase(declared, "TEXT"));
            }
        }
        if (!textAffinity)
            return;
    }
    // The first row of a name wins, as the lookup's LIMIT 1 finds it: read last to first, so
    // that row is set last.
    QueryHandle rows(
        connection->Prepare("select Type, Hash from Types where typeof(Type) = 'text' order by rowid desc"));
    if (!rows)
        return;
    int sized = 0;
    {
        QueryHandle count(connection->Prepare("select count(*) from Types"));
        if (count && count->Step())
            sized = std::clamp(count->GetColumnInt(0), 0, kMostRowsSizedFor);
    }
    lua_pop(state, 1);
    lua_createtable(state, 0, sized);
    const int table = lua_gettop(state);
    while (rows->Step())
    {
        const char* name = rows->GetColumnText(0);
        if (!name)
            continue;
        lua_pushstring(state, name);
        lua_pushnumber(state, rows->GetColumnInt(1));
        lua_rawset(state, table);
    }
}

bool IsUsableKey(lua_State* state, int index)
{
    return !lua_isnil(state, index) &&
           !(lua_type(state, index) == LUA_TNUMBER && lua_tonumber(state, index) != lua_tonumber(state, index));
}

// Sets key -> value into the table, both popped; a nil or NaN key is dropped.
void SetUnlessBadKey(lua_State* state, int table)
{
    if (IsUsableKey(state, -2))
        lua_rawset(state, table);
    else
        lua_pop(state, 2);
}

constexpr int8_t kNotYetKnown = -1;

// One column value as PushColumnValue gives it. Whether the column is declared BOOLEAN is the
// same for every row, so it is asked once, at the column's first integer value.
void PushCell(lua_State* state, Database::DatabaseQuery* query, int32_t column, int8_t& declaredBoolean)
{
    const bool integer = query->GetColumnType(column) == Database::kTypeInteger;
    if (integer && declaredBoolean == kNotYetKnown)
        declaredBoolean = query->IsColumnBoolean(column) ? 1 : 0;
    LuaDatabaseLibraries::PushColumnValueAs(state, query, column, integer && declaredBoolean);
}

// The lookups of one table, gathered while its rows are read.
enum LookupSlot
{
    kByHash = 1,
    kByIndex = 2,
    kByKey = 3,
    kRowCount = 4,
};

// Reads one field of the row back and, unless it is nil or NaN, sets lookup[field] = row.
void AddLookup(lua_State* state, int row, int fieldName, int lookup)
{
    lua_pushvalue(state, fieldName);
    lua_rawget(state, row);
    lua_pushvalue(state, row);
    SetUnlessBadKey(state, lookup);
}

// Step 2: every row of one table into a new rows table (row id -> row), and its lookups table
// (by hash, index and key, and the row count); both are left on the stack, rows first. The
// Types hash of each text key is read by the same statement, and the column names are pushed
// once per table: the build reads every row of the gameplay database.
bool ReadRows(lua_State* state, Database::IDatabaseConnection1* connection, const char* table, int typeHashes)
{
    const std::string primaryKey = PrimaryKeyColumn(connection, table);
    std::string sql = "SELECT rowid, *";
    const bool hashInQuery = !primaryKey.empty() && typeHashes == 0;
    if (hashInQuery)
    {
        // An expression without affinity, as a bound text would be, so Types compares alike.
        sql += ", CASE WHEN typeof(GameInfo_Row." + Quoted(primaryKey.c_str()) +
               ") = 'text' THEN (SELECT coalesce(Hash, 0) FROM Types WHERE Type = (GameInfo_Row." +
               Quoted(primaryKey.c_str()) + " || '') LIMIT 1) END";
    }
    sql += " FROM " + Quoted(table) + " AS GameInfo_Row order by rowid";
    QueryHandle query(connection->Prepare(sql.c_str()));
    if (!query)
        return false;
    const int32_t hashColumn = hashInQuery ? query->GetColumnCount() - 1 : -1;
    const int32_t columns = hashInQuery ? hashColumn : query->GetColumnCount();
    const int32_t keyColumn = primaryKey.empty() || hashInQuery ? -1 : query->GetColumnIndex(primaryKey.c_str());

    // Sized for the rows up front: growing four tables row by row rehashes each of them often.
    int sized = 0;
    {
        QueryHandle count(connection->Prepare(("SELECT count(*) FROM " + Quoted(table)).c_str()));
        if (count && count->Step())
            sized = std::clamp(count->GetColumnInt(0), 0, kMostRowsSizedFor);
    }
    luaL_checkstack(state, columns + 16, "GameInfo row");
    lua_createtable(state, sized, 0);
    const int rows = lua_gettop(state);
    lua_createtable(state, 4, 0);
    const int lookups = rows + 1;
    lua_createtable(state, 0, sized);
    lua_createtable(state, sized, 1);
    lua_createtable(state, 0, sized);
    const int byHash = lookups + 1;
    const int byIndex = lookups + 2;
    const int byKey = lookups + 3;
    lua_pushliteral(state, "RowId");
    lua_pushliteral(state, "Hash");
    lua_pushliteral(state, "Index");
    const int rowIdName = byKey + 1;
    const int hashName = byKey + 2;
    const int indexName = byKey + 3;
    if (primaryKey.empty())
        lua_pushnil(state);
    else
        lua_pushlstring(state, primaryKey.data(), primaryKey.size());
    const int keyName = byKey + 4;
    const int firstColumnName = keyName + 1;
    bool columnNamedHash = false;
    bool columnNamedIndex = false;
    for (int32_t column = 0; column < columns; ++column)
    {
        const char* name = query->GetColumnName(column);
        if (name)
        {
            lua_pushstring(state, name);
            columnNamedHash = columnNamedHash || std::strcmp(name, "Hash") == 0;
            columnNamedIndex = columnNamedIndex || std::strcmp(name, "Index") == 0;
        }
        else
            lua_pushnil(state);
    }

    // The row's key value is the last column of the key's name, as the row's own field is; it
    // is kept in a slot for the hash and key lookups instead of being read back from the row.
    int32_t keyIndex = -1;
    if (!primaryKey.empty())
    {
        for (int32_t column = 0; column < columns; ++column)
        {
            const char* name = query->GetColumnName(column);
            if (name && primaryKey == name)
                keyIndex = column;
        }
    }
    lua_pushnil(state);
    const int keySlot = lua_gettop(state);

    std::vector<int8_t> declaredBoolean(static_cast<size_t>(columns), kNotYetKnown);
    int32_t counter = 0;
    while (query->Step())
    {
        lua_createtable(state, 0, columns + 3);
        const int row = lua_gettop(state);
        const int32_t rowId = query->GetColumnInt(0);
        lua_pushvalue(state, rowIdName);
        lua_pushnumber(state, rowId);
        lua_rawset(state, row);
        lua_pushvalue(state, indexName);
        lua_pushnumber(state, counter);
        lua_rawset(state, row);
        for (int32_t column = 0; column < columns; ++column)
        {
            const int name = firstColumnName + column;
            if (lua_isnil(state, name))
                continue;
            lua_pushvalue(state, name);
            PushCell(state, query.get(), column, declaredBoolean[column]);
            if (column == keyIndex)
            {
                lua_pushvalue(state, -1);
                lua_replace(state, keySlot);
            }
            lua_rawset(state, row);
        }
        bool hashed = false;
        lua_Number hash = 0;
        if (hashColumn >= 0 && query->GetColumnType(hashColumn) != Database::kTypeNull)
        {
            hashed = true;
            hash = query->GetColumnInt(hashColumn);
        }
        else if (keyColumn >= 0 && query->GetColumnType(keyColumn) == Database::kTypeText)
        {
            if (keyColumn == keyIndex && lua_type(state, keySlot) == LUA_TSTRING)
                lua_pushvalue(state, keySlot);
            else if (const char* key = query->GetColumnText(keyColumn))
                lua_pushstring(state, key);
            else
                lua_pushnil(state);
            if (!lua_isnil(state, -1))
            {
                lua_rawget(state, typeHashes);
                hashed = lua_type(state, -1) == LUA_TNUMBER;
                hash = hashed ? lua_tonumber(state, -1) : 0;
            }
            lua_pop(state, 1);
        }
        // A column named "Hash" or "Index" replaced that field, and gives that lookup.
        if (columnNamedHash)
            AddLookup(state, row, hashName, byHash);
        else if (hashed)
        {
            lua_pushvalue(state, hashName);
            lua_pushnumber(state, hash);
            lua_rawset(state, row);
            lua_pushnumber(state, hash);
            lua_pushvalue(state, row);
            lua_rawset(state, byHash);
        }
        if (columnNamedIndex)
            AddLookup(state, row, indexName, byIndex);
        else
        {
            lua_pushvalue(state, row);
            lua_rawseti(state, byIndex, counter);
        }
        if (keyIndex >= 0)
        {
            lua_pushvalue(state, keySlot);
            lua_pushvalue(state, row);
            SetUnlessBadKey(state, byKey);
        }
        else if (!primaryKey.empty())
            AddLookup(state, row, keyName, byKey);
        lua_rawseti(state, rows, rowId);
        ++counter;
    }
    lua_pushvalue(state, byHash);
    lua_rawseti(state, lookups, kByHash);
    lua_pushvalue(state, byIndex);
    lua_rawseti(state, lookups, kByIndex);
    lua_pushvalue(state, byKey);
    lua_rawseti(state, lookups, kByKey);
    lua_pushnumber(state, counter);
    lua_rawseti(state, lookups, kRowCount);
    lua_settop(state, lookups);
    return true;
}

// Step 3: one navigation property over every row of its base table.
void LinkRows(lua_State* state, int scratch, Database::IDatabaseConnection1* connection, const std::string& base,
              const std::string& property, const std::string& target, bool collection, const std::string& sql)
{
    lua_getfield(state, scratch, base.c_str());
    lua_getfield(state, scratch, target.c_str());
    const int baseRows = lua_gettop(state) - 1;
    const int targetRows = baseRows + 1;
    if (!lua_istable(state, baseRows) || !lua_istable(state, targetRows))
    {
        lua_pop(state, 2);
        return;
    }
    // Mod data gives the query text: it may only read.
    QueryHandle query(connection->PrepareReadOnly(sql.c_str()));
    if (!query)
    {
        lua_pop(state, 2);
        return;
    }
    lua_pushnil(state);
    while (lua_next(state, baseRows))
    {
        luaL_checkstack(state, 4, "GameInfo navigation");
        const int row = lua_gettop(state);
        query->BindInt(1, Platform::WrapToInt32(lua_tonumber(state, -2)));
        if (collection)
        {
            lua_newtable(state);
            int element = 1;
            while (query->Step())
            {
                lua_rawgeti(state, targetRows, query->GetColumnInt(0));
                lua_rawseti(state, -2, element++);
            }
            lua_pushstring(state, property.c_str());
            lua_insert(state, -2);
            lua_rawset(state, row);
        }
        else if (query->Step())
        {
            lua_pushstring(state, property.c_str());
            lua_rawgeti(state, targetRows, query->GetColumnInt(0));
            lua_rawset(state, row);
        }
        query->Reset();
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
}

int ReturnValue(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}

int ErrorReadOnly(lua_State* state)
{
    return luaL_error(state, "Table is read-only.");
}

int IndexTable(lua_State* state)
{
    const bool number = lua_type(state, 2) == LUA_TNUMBER;
    if (number)
    {
        for (int lookup : {1, 2})
        {
            lua_pushvalue(state, 2);
            lua_rawget(state, lua_upvalueindex(lookup));
            if (!lua_isnil(state, -1))
                return 1;
            lua_pop(state, 1);
        }
    }
    lua_pushvalue(state, 2);
    lua_rawget(state, lua_upvalueindex(3));
    if (!lua_isnil(state, -1))
        return 1;
    lua_pop(state, 1);
    if (number)
    {
        lua_pushvalue(state, 2);
        lua_rawget(state, lua_upvalueindex(4));
        if (!lua_isnil(state, -1))
            return 1;
        lua_pop(state, 1);
    }
    return 0;
}

int IterateTableAux(lua_State* state)
{
    lua_rawgeti(state, lua_upvalueindex(1), 1);
    if (!lua_next(state, lua_upvalueindex(2)))
        return 0;
    lua_pushvalue(state, -2);
    lua_rawseti(state, lua_upvalueindex(1), 1);
    return 1;
}

int IterateTable(lua_State* state)
{
    lua_newtable(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<IterateTableAux>, "lGameInfo_IterateTableAux", 2);
    return 1;
}

// Step 4: the proxy of one table, from its rows table and lookups table on top of the stack
// (both left there). The rows table is also the by-row-id lookup: neither changes after the build.
void PushProxy(lua_State* state)
{
    luaL_checkstack(state, 12, "GameInfo proxy");
    const int lookups = lua_gettop(state);
    const int rows = lookups - 1;

    lua_newuserdata(state, 4);
    lua_newtable(state);
    const int metatable = lua_gettop(state);
    lua_rawgeti(state, lookups, kRowCount);
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<ReturnValue>, "lGameInfo_ReturnValue", 1);
    lua_setfield(state, metatable, "__len");
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<ErrorReadOnly>, "lGameInfo_ErrorReadOnly", 0);
    lua_setfield(state, metatable, "__newindex");
    // Every context sees this metatable: scripts must not rewrite it.
    lua_pushboolean(state, 0);
    lua_setfield(state, metatable, "__metatable");

    lua_rawgeti(state, lookups, kByHash);
    lua_rawgeti(state, lookups, kByIndex);
    lua_rawgeti(state, lookups, kByKey);
    lua_pushvalue(state, rows);
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<IndexTable>, "lGameInfo_IndexTable", 4);
    lua_setfield(state, metatable, "__index");
    lua_pushvalue(state, rows);
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<IterateTable>, "lGameInfo_IterateTable", 1);
    lua_setfield(state, metatable, "__call");
    lua_setmetatable(state, -2);
}

void ClearTable(lua_State* state, int table)
{
    lua_pushnil(state);
    while (lua_next(state, table))
    {
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, table);
    }
}

lua_State* MainState()
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    return system ? system->GetMainState() : nullptr;
}

int RebuildBody(lua_State* state)
{
    lua_getglobal(state, "GameInfo_Data");
    if (!lua_istable(state, -1))
        return 0;
    const int table = lua_gettop(state);
    ClearTable(state, table);
    BuildTables(state, table, LuaDatabaseLibraries::GameplayConnection());
    return 0;
}

int ReleaseBody(lua_State* state)
{
    lua_getglobal(state, "GameInfo_Data");
    if (lua_istable(state, -1))
        ClearTable(state, lua_gettop(state));
    lua_pop(state, 1);
    lua_pushnil(state);
    lua_setglobal(state, "GameCore");
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}
} // namespace

void BuildTables(lua_State* state, int target, Database::IDatabaseConnection1* connection)
{
    if (!connection)
        return;
    if (target < 0 && target > LUA_REGISTRYINDEX)
        target = lua_gettop(state) + target + 1;
    luaL_checkstack(state, 16, "GameInfo");
    const int base = lua_gettop(state);
    lua_newtable(state);
    const int scratch = lua_gettop(state);
    lua_newtable(state);
    const int lookups = scratch + 1;
    {
        // Without a readable Types table no table is read.
        QueryHandle hashQuery(connection->Prepare("select Hash from Types where Type = ? LIMIT 1"));
        QueryHandle names(connection->Prepare(
            "select name from sqlite_master where type = 'table' and name <> 'NavigationProperties'"));
        if (hashQuery && names)
        {
            PushTypeHashes(state, connection);
            const int typeHashes = lua_istable(state, -1) ? lua_gettop(state) : 0;
            while (names->Step())
            {
                const char* text = names->GetColumnText(0);
                if (!text)
                    continue;
                const std::string table = text;
                if (ReadRows(state, connection, table.c_str(), typeHashes))
                {
                    lua_setfield(state, lookups, table.c_str());
                    lua_setfield(state, scratch, table.c_str());
                }
            }
        }
    }
    {
        QueryHandle navigation(connection->Prepare(
            "SELECT BaseTable, PropertyName, TargetTable, IsCollection, Query from NavigationProperties;"));
        while (navigation && navigation->Step())
        {
            const char* base = navigation->GetColumnText(0);
            const char* property = navigation->GetColumnText(1);
            const char* target = navigation->GetColumnText(2);
            const char* sql = navigation->GetColumnText(4);
            if (!base || !property || !target || !sql)
                continue;
            LinkRows(state, scratch, connection, base, property, target, navigation->GetColumnBool(3), sql);
        }
    }
    lua_pushnil(state);
    while (lua_next(state, scratch))
    {
        if (lua_type(state, -2) == LUA_TSTRING)
        {
            lua_pushvalue(state, -2);
            lua_rawget(state, lookups);
            PushProxy(state);
            const std::string table = lua_tostring(state, -4);
            lua_setfield(state, target, table.c_str());
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    lua_settop(state, base);
}

void Rebuild()
{
    if (lua_State* state = MainState())
        LuaSystem::CProtectedCall(state, &LuaSystem::Guarded<RebuildBody>, nullptr);
}

void ReleaseGameData()
{
    if (lua_State* state = MainState())
        LuaSystem::CProtectedCall(state, &LuaSystem::Guarded<ReleaseBody>, nullptr);
}
} // namespace GameInfo
