// The "Search" library: one table of {field, C function}, each forwarding to the application's
// full-text search engine. Without a running engine every call answers false (or no value).
#include "App/Scripting/Libraries/LuaSearchLibrary.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "Database/FullTextSearch.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{
// It stands in for a maximum the script leaves out, and Search also uses it as the first capacity
// of its row vector; a larger maximum only makes that vector grow.
constexpr int kDefaultMaximum = 10;

// Looked up again on each call instead of being kept. Null covers two cases, no application
// services and services without an engine, so callers test the pointer before use.
FullTextSearch* Engine()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetSearchEngine() : nullptr;
}

// The arguments are checked before the engine is looked up, so a wrong argument raises a Lua error
// even when no engine runs. The last two strings are the markers set around matched words in this
// context's hits.
int CreateContext(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    const char* start = luaL_checkstring(state, 2);
    const char* end = luaL_checkstring(state, 3);
    FullTextSearch* engine = Engine();
    lua_pushboolean(state, engine && engine->CreateContext(name, start, end));
    return 1;
}

int HasContext(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    const FullTextSearch* engine = Engine();
    lua_pushboolean(state, engine && engine->HasContext(name));
    return 1;
}

int DestroyContext(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    FullTextSearch* engine = Engine();
    lua_pushboolean(state, engine && engine->DestroyContext(name));
    return 1;
}

// Answers the engine's own result for the named context; false also stands for a missing engine,
// so a script cannot tell the two apart.
int ClearData(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    FullTextSearch* engine = Engine();
    lua_pushboolean(state, engine && engine->ClearData(name));
    return 1;
}

// The value at index as `tostring` shows it, pushed on the stack; nil gives null (nothing pushed).
const char* ToText(lua_State* state, int index)
{
    switch (lua_type(state, index))
    {
    case LUA_TNIL:
    case LUA_TNONE:
        return nullptr;
    case LUA_TBOOLEAN:
        lua_pushstring(state, lua_toboolean(state, index) ? "true" : "false");
        return lua_tostring(state, -1);
    case LUA_TNUMBER:
    case LUA_TSTRING:
        // lua_tostring turns a number into a string in its own stack slot, so it works on a copy
        // and the original value keeps its type. The copy must stay on the stack for as long as
        // the returned pointer is used.
        lua_pushvalue(state, index);
        return lua_tostring(state, -1);
    default:
        // A metamethod decides the text when there is one, and its result stays on the stack like
        // the other texts. Otherwise the text is the type name and the address.
        if (luaL_callmeta(state, index, "__tostring"))
            return lua_tostring(state, -1);
        lua_pushfstring(state, "%s: %p", luaL_typename(state, index), lua_topointer(state, index));
        return lua_tostring(state, -1);
    }
}

// Record i of the table at index 2: fields 1, 2 and 3 as texts; false when the engine refuses.
bool AddRecord(lua_State* state, FullTextSearch& engine, const char* context, int record)
{
    // The height is kept so that one lua_settop at the end drops the record, its fields and their
    // texts together, however many slots ToText used.
    const int top = lua_gettop(state);
    lua_rawgeti(state, 2, record);
    // luaL_argerror does not return. Records before this one have already gone to the engine and
    // stay there.
    if (!lua_istable(state, -1))
        luaL_argerror(state, 2, lua_pushfstring(state, "record %d is not a table", record));
    // Absolute indexes are needed here: every field pushes its value and perhaps its text, so a
    // relative index such as -1 would soon point at something else.
    const int recordIndex = lua_gettop(state);
    const char* texts[3] = {};
    for (int field = 0; field < 3; ++field)
    {
        lua_rawgeti(state, recordIndex, field + 1);
        const int valueIndex = lua_gettop(state);
        texts[field] = ToText(state, valueIndex);
    }
    // A nil field reaches the engine as a null pointer. The stack is cut back only after this
    // call, because the texts point into Lua strings that the stack keeps alive.
    const bool added = engine.AddData(context, texts[0], texts[1], texts[2]);
    lua_settop(state, top);
    return added;
}

// Takes either (context, type, name, description) or (context, array of records). The first form
// insists on strings or numbers, while the second accepts other values in its records through
// ToText.
int AddData(lua_State* state)
{
    const int arguments = lua_gettop(state);
    if (arguments == 4)
    {
        const char* context = luaL_checkstring(state, 1);
        const char* type = luaL_checkstring(state, 2);
        const char* name = luaL_checkstring(state, 3);
        const char* description = luaL_checkstring(state, 4);
        FullTextSearch* engine = Engine();
        lua_pushboolean(state, engine && engine->AddData(context, type, name, description));
        return 1;
    }
    if (arguments != 2)
        return luaL_error(state, "Invalid number of arguments.");
    const char* context = luaL_checkstring(state, 1);
    luaL_checktype(state, 2, LUA_TTABLE);
    FullTextSearch* engine = Engine();
    // The length operator's count is used, so records are expected at 1, 2, 3 and so on without
    // gaps. An empty table runs no pass of the loop and answers true.
    const int count = static_cast<int>(lua_objlen(state, 2));
    bool all = true;
    // AddRecord stands to the left of "&& all", so one refused record does not stop the later
    // ones. With three records and the second refused, the third is still added and the answer is
    // false.
    for (int record = 1; record <= count; ++record)
        all = (engine && AddRecord(state, *engine, context, record)) && all;
    lua_pushboolean(state, all);
    return 1;
}

int Optimize(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    FullTextSearch* engine = Engine();
    lua_pushboolean(state, engine && engine->Optimize(name));
    return 1;
}

int Search(lua_State* state)
{
    const char* context = luaL_checkstring(state, 1);
    const char* query = luaL_checkstring(state, 2);
    // A missing or nil maximum becomes 10; a number is brought into the 32-bit range before it is
    // compared and passed on.
    const int maximum =
        lua_isnoneornil(state, 3) ? kDefaultMaximum : Platform::ClampToInt32(luaL_checknumber(state, 3));
    FullTextSearch* engine = Engine();
    // A script's maximum below 1 asks for nothing: no query runs.
    if (!engine || maximum < 1)
        return 0;
    std::vector<FullTextSearch::Row> rows;
    rows.reserve(kDefaultMaximum);
    // A failed query and one without hits both return no value, so scripts test for nil and never
    // receive an empty table.
    if (!engine->Search(context, query, maximum, rows) || rows.empty())
        return 0;
    lua_createtable(state, static_cast<int>(rows.size()), 0);
    int position = 1;
    for (const FullTextSearch::Row& row : rows)
    {
        lua_createtable(state, 3, 0);
        // Pushed with its length, so the text does not depend on a terminating zero.
        lua_pushlstring(state, row.type.data(), row.type.size());
        lua_rawseti(state, -2, 1);
        lua_pushlstring(state, row.name.data(), row.name.size());
        lua_rawseti(state, -2, 2);
        lua_pushlstring(state, row.description.data(), row.description.size());
        lua_rawseti(state, -2, 3);
        // The finished row is on top and the result table just below it; storing pops the row,
        // which leaves the result table on top for the next one. Positions start at 1, as Lua
        // arrays do.
        lua_rawseti(state, -2, position++);
    }
    return 1;
}

// The field is the key scripts use, the name is what the closure is registered under.
struct SearchRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// A new function becomes visible to scripts only through a row here; OpenBody sizes and fills the
// library table from this array.
constexpr SearchRow kSearchFunctions[] = {
    {"CreateContext", "lCreateContext", &LuaSystem::Guarded<CreateContext>},
    {"HasContext", "lHasContext", &LuaSystem::Guarded<HasContext>},
    {"DestroyContext", "lDestroyContext", &LuaSystem::Guarded<DestroyContext>},
    {"ClearData", "lClearData", &LuaSystem::Guarded<ClearData>},
    {"AddData", "lAddData", &LuaSystem::Guarded<AddData>},
    {"Optimize", "lOptimize", &LuaSystem::Guarded<Optimize>},
    {"Search", "lSearch", &LuaSystem::Guarded<Search>},
};

// Leaves the new table on top of the stack as its single result; each lua_setfield pops the
// closure pushed just before it.
int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kSearchFunctions)));
    for (const SearchRow& row : kSearchFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaSearchLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Search", &Open);
}

// The body is a separate function because Guarded takes the function it wraps as a template
// argument.
int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaSearchLibrary
