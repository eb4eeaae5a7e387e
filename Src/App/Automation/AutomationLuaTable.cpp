// The `Automation` table every script context and the gameplay scripting state get: one
// table of {name, function}.
#include "App/Automation/Automation.h"
#include "App/GameCoreSupport/Host/Lua/LuaSupport.h"
#include "App/GameCoreSupport/Host/Lua/LuaTableConversion.h"

#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Time.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace Automation
{
namespace
{
constexpr const char* kTypedValueError = "Argument must be [boolean, number, or string].";

// Text by the VM's tostring rules for strings and numbers; null when absent.
const char* TextArgument(lua_State* state, int index)
{
    // The type is tested first because lua_tostring turns a number into a string in its stack
    // slot. The returned pointer holds as long as that argument stays on the stack, which covers
    // the whole call in the functions below.
    const int type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return nullptr;
    return lua_tostring(state, index);
}

// Accepts the same three types that StoreTypedValue can store; the two have to change together.
bool IsTypedValue(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

// Stores the typed value at `index`, or raises the argument error.
void StoreTypedValue(lua_State* state, const char* setName, const char* key, int index)
{
    // Goes by the actual Lua type, so the string "5" is stored as text and never turned into a
    // number.
    switch (lua_type(state, index))
    {
    case LUA_TBOOLEAN:
        Parameters().SetBool(setName, key, lua_toboolean(state, index) != 0);
        return;
    case LUA_TNUMBER:
        // Takes the integer-or-float route: 3 is stored as an integer, 2.5 as a float.
        SetParameterNumber(setName, key, lua_tonumber(state, index));
        return;
    case LUA_TSTRING:
        Parameters().SetString(setName, key, lua_tostring(state, index));
        return;
    default:
        // Does not return: luaL_argerror raises a Lua error that unwinds out of the calling
        // function. A nil or a missing argument ends up here too.
        luaL_argerror(state, index, kTypedValueError);
    }
}

// Get*Parameter: the stored value; when missing the default (stored first when asked).
int GetParameter(lua_State* state, const char* setName, const char* key, int defaultIndex, bool storeDefault)
{
    // Returning no results makes the call read as nil in the script.
    if (!setName || !key)
        return 0;
    // A stored value wins over the default even when it is false, because the test is for presence
    // and not for truth.
    if (const Data::TypedVariant* value = Parameters().GetValue(setName, key))
    {
        LuaSupport::PushDataVariantValue(state, *value);
        return 1;
    }
    // Without a default, or with nil as the default, nothing is stored and the script gets nil.
    if (lua_gettop(state) < defaultIndex || lua_isnil(state, defaultIndex))
        return 0;
    // Checked here as well as in StoreTypedValue, so that a table as default raises the same error
    // when it would not be stored.
    if (!IsTypedValue(state, defaultIndex))
        return luaL_argerror(state, defaultIndex, kTypedValueError);
    if (storeDefault)
        StoreTypedValue(state, setName, key, defaultIndex);
    // Hands back the script's own argument, not the stored copy. A default of 0.1 comes back
    // unchanged now, while later calls read the float kept in the set.
    lua_pushvalue(state, defaultIndex);
    return 1;
}

int lIsActive(lua_State* state)
{
    lua_pushboolean(state, IsActive());
    return 1;
}

int lSetActive(lua_State* state)
{
    // By Lua's truth rules only false, nil and a missing argument switch off; SetActive(0)
    // switches on.
    SetActive(lua_toboolean(state, 1) != 0);
    return 0;
}

int lIsPaused(lua_State* state)
{
    lua_pushboolean(state, IsPaused());
    return 1;
}

int lPause(lua_State* state)
{
    // Calling Pause() without an argument therefore resumes the run.
    SetPaused(lua_toboolean(state, 1) != 0);
    return 0;
}

int lGetStartupParameter(lua_State* state)
{
    // The start-up set is only read: a default given here is returned but never written into it.
    return GetParameter(state, "Startup", TextArgument(state, 1), 2, false);
}

int lGetLocalParameter(lua_State* state)
{
    return GetParameter(state, "Local", TextArgument(state, 1), 2, true);
}

int lSetLocalParameter(lua_State* state)
{
    const char* key = TextArgument(state, 1);
    // The count tells a missing value from an explicit nil: SetLocalParameter("k") does nothing,
    // while SetLocalParameter("k", nil) raises the argument error.
    if (key && lua_gettop(state) >= 2)
        StoreTypedValue(state, "Local", key, 2);
    return 0;
}

int lGetSetParameter(lua_State* state)
{
    // The set name comes first here, which moves the key to argument 2 and the default to argument
    // 3.
    return GetParameter(state, TextArgument(state, 1), TextArgument(state, 2), 3, true);
}

int lSetSetParameter(lua_State* state)
{
    const char* setName = TextArgument(state, 1);
    const char* key = TextArgument(state, 2);
    if (setName && key && lua_gettop(state) >= 3)
        StoreTypedValue(state, setName, key, 3);
    return 0;
}

int lClearParameterSet(lua_State* state)
{
    if (const char* setName = TextArgument(state, 1))
        Parameters().ClearSet(setName);
    return 0;
}

int lGetParameterSet(lua_State* state)
{
    const char* setName = TextArgument(state, 1);
    // Looks the set up without creating it, so asking for an unknown set gives nil and leaves no
    // empty set behind.
    Data::VariantParameters::Set* set = setName ? Parameters().FindSet(setName) : nullptr;
    if (!set)
        return 0;
    // Keys by name where the set's manager knows them, so a table stored by name reads back so.
    LuaSupport::PushDataVariantObject(state, Data::VariantParameters::GetSetMap(set), true);
    return 1;
}

int lSetParameterSet(lua_State* state)
{
    const char* setName = TextArgument(state, 1);
    // Both arguments are checked before the set is touched; a call without a table leaves the
    // existing entries as they were.
    if (!setName || !lua_istable(state, 2))
        return 0;
    Data::VariantParameters::Set* set = Parameters().GetOrCreateSet(setName);
    Data::TypedVariantMap* map = set ? Data::VariantParameters::GetSetMap(set) : nullptr;
    if (!map)
        return 0;
    // The table replaces the contents instead of merging with them, so passing an empty table
    // empties the set.
    map->Clear();
    Lua::TableToVariantMap(state, 2, *map);
    return 0;
}

int lGenerateSaveName(lua_State* state)
{
    const char* prefix = TextArgument(state, 1);
    // The template is expanded in place, so the array is larger than the text to leave room for
    // the run name and the id.
    char name[260] = "$(Automation)_$(ID)";
    ExpandSaveName(name, sizeof name);
    // Remembered without the prefix: GenerateSaveName("A_") returns "A_" plus the name, but
    // GetLastGeneratedSaveName returns the name alone.
    SetLastGeneratedSaveName(name);
    lua_pushstring(state, prefix ? prefix : "");
    lua_pushstring(state, name);
    lua_concat(state, 2);
    return 1;
}

int lGetLastGeneratedSaveName(lua_State* state)
{
    const char* name = GetLastGeneratedSaveName();
    // An empty name counts as none, so the script sees nil and not an empty string.
    if (!name || !name[0])
        return 0;
    lua_pushstring(state, name);
    return 1;
}

int lSetInputHandler(lua_State* state)
{
    // The handler is passed by its stack index because a Lua function has no C value that could be
    // handed over.
    AddInputHandler(state, 1);
    return 0;
}

int lRemoveInputHandler(lua_State* state)
{
    RemoveInputHandler(state, 1);
    return 0;
}

int lLog(lua_State* state)
{
    if (const char* text = TextArgument(state, 1))
        Log(text);
    return 0;
}

int lLogDivider(lua_State*)
{
    LogDivider();
    return 0;
}

int lLogDateAndTime(lua_State*)
{
    LogDateAndTime();
    return 0;
}

int lGetTime(lua_State* state)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock seconds cut, not rounded, to whole milliseconds: 987654321 ns adds 0.987. The
    // clock can be set back, so a difference between two calls may be negative.
    lua_pushnumber(state, double(now.tv_sec) + double(now.tv_nsec / 1000000) / 1000.0);
    return 1;
}

int lGetRandomNumber(lua_State* state)
{
    // Raises a Lua error when the argument is not a number, where the text functions above just
    // ignore a wrong type.
    const lua_Integer n = luaL_checkinteger(state, 1);
    lua_pushinteger(state, lua_Integer(GetRandomNumber(uint32_t(n))));
    return 1;
}

int lSendTestComplete(lua_State* state)
{
    SendTestComplete(TextArgument(state, 1));
    return 0;
}

struct Entry
{
    const char* name;
    lua_CFunction function;
};

// The names are what scripts call, so renaming one breaks the scripts that use it.
constexpr Entry kFunctions[] = {
    {"IsActive", &lIsActive},
    {"SetActive", &lSetActive},
    {"IsPaused", &lIsPaused},
    {"Pause", &lPause},
    {"GetStartupParameter", &lGetStartupParameter},
    {"GetLocalParameter", &lGetLocalParameter},
    {"SetLocalParameter", &lSetLocalParameter},
    {"GetSetParameter", &lGetSetParameter},
    {"SetSetParameter", &lSetSetParameter},
    {"ClearParameterSet", &lClearParameterSet},
    {"GetParameterSet", &lGetParameterSet},
    {"SetParameterSet", &lSetParameterSet},
    {"GenerateSaveName", &lGenerateSaveName},
    {"GetLastGeneratedSaveName", &lGetLastGeneratedSaveName},
    {"SetInputHandler", &lSetInputHandler},
    {"RemoveInputHandler", &lRemoveInputHandler},
    {"Log", &lLog},
    {"LogDivider", &lLogDivider},
    {"LogDateAndTime", &lLogDateAndTime},
    {"GetTime", &lGetTime},
    {"GetRandomNumber", &lGetRandomNumber},
    {"SendTestComplete", &lSendTestComplete},
};
// Stops the build when an entry is added or removed without this count being changed along with
// it.
static_assert(std::size(kFunctions) == 22, "the harness table has 22 functions");
} // namespace

void RegisterLuaFunctions(lua_State* state)
{
    // The table has to be on top already; anything else there is left alone, since setting a field
    // on it could raise an error.
    if (!state || !lua_istable(state, -1))
        return;
    for (const Entry& entry : kFunctions)
    {
        lua_pushcclosure(state, entry.function, 0);
        // The table sits at -2 while the function is on top. lua_setfield pops the function, so
        // the table is on top again for the next entry and for the caller.
        lua_setfield(state, -2, entry.name);
    }
}
} // namespace Automation
