/*
 * Gives scripts DirtyComponents sets as Lua tables. Create stores the set's address under
 * "__instance" in a new table whose metatable points to one shared type table, which PushTypeTable
 * builds on first use and keeps in the registry. The methods and Destroy go through SetArg, which
 * turns the table back into a pointer and raises a Lua error when the set is gone. Members starts
 * a generic for whose position lives in a table held by the MembersAux closure.
 */
#include "App/GameCoreSupport/Host/Lua/LuaDirtyComponents.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"

namespace
{
// Also the tag under which LiveObjects knows the sets, so Register, IsLive and Unregister must all
// be given this same name.
constexpr const char* kTypeName = "DirtyComponents";
// The registry key of the sets' type table (kept out of the globals: the global of the same
// name is the library table).
constexpr const char* kTypeKey = "DirtyComponents.Type";

struct Method
{
    const char* name;
    lua_CFunction function;
};

void PushTypeTable(lua_State* state);

// The live set behind the instance at the index, or the instance error.
DirtyComponents* SetArg(lua_State* state, int index)
{
    // The checks below leave a varying number of values on the stack; resetting to this top clears
    // them on every path.
    const int top = lua_gettop(state);
    DirtyComponents* set = nullptr;
    if (index >= 1 && index <= top && lua_istable(state, index) && lua_getmetatable(state, index))
    {
        lua_pushliteral(state, "__index");
        lua_rawget(state, -2);
        PushTypeTable(state);
        // An instance is recognised by identity: its metatable's __index must be this very type
        // table. The raw reads keep a script's metamethods from running here.
        if (lua_rawequal(state, -1, -2))
        {
            lua_pushliteral(state, "__instance");
            lua_rawget(state, index);
            if (lua_type(state, -1) == LUA_TLIGHTUSERDATA)
                set = static_cast<DirtyComponents*>(lua_touserdata(state, -1));
        }
    }
    lua_settop(state, top);
    // Destroy leaves the old address in the script's table, so this check is what turns later use
    // into an error. luaL_error does not return, so callers always get a live set.
    if (!set || !LuaSystem::LiveObjects::IsLive(set, kTypeName) || !DirtyComponents::IsLive(set))
        luaL_error(state, index == 1
                              ? "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'."
                              : "Instance does not exist.");
    return set;
}

// Limits instead of wrapping: 40000 becomes 32767 and -40000 becomes -32768.
int16_t ToInt16(lua_State* state, int index)
{
    return int16_t(std::clamp<int32_t>(Lua::IntegerFromNumber(lua_tonumber(state, index)), INT16_MIN, INT16_MAX));
}

int AddEvent(lua_State* state)
{
    DirtyComponents* set = SetArg(state, 1);
    const uint32_t type = uint32_t(Lua::ToHashAt(state, 2));
    if (type != 0 && !lua_isnoneornil(state, 2))
        DirtyComponents::Subscribe(set, type);
    return 0;
}

// (player, id, type) as three numbers; other argument lists add nothing.
// One game object of the library's Lua functions: asked for as script-bridge kind 6, 7 and 8
// in that order; the first that answers names the component, and its reference is dropped.
bool ReadGameObject(lua_State* state, int index, ComponentID& component)
{
    // Without an active game context no object is looked up and the argument counts as unreadable.
    if (!GameCore::IsGameContextActive())
        return false;
    for (GameCore::LuaObjectKind kind : {GameCore::kLuaObject2, GameCore::kLuaObject3, GameCore::kLuaObject4})
    {
        GameCore::IObject* object = GameCore::GetGameObjectFromLua(kind, state, index);
        if (!object)
            continue;
        GameCore::ComponentRef reference{};
        // The kind decides which interface the pointer is cast to and how its reference is
        // dropped. The component reference is copied out first, since the object may not outlast
        // the release.
        if (kind == GameCore::kLuaObject2)
        {
            auto* unit = static_cast<GameCore::IUnit*>(object);
            reference = unit->GetComponentRef();
            unit->ReleaseReferences(1);
        }
        else
        {
            auto* named = static_cast<GameCore::IScriptComponent*>(object);
            reference = named->GetComponentRef();
            named->Release();
        }
        component.playerID = reference.playerId;
        component.componentType = reference.type;
        component.componentID = reference.id;
        return true;
    }
    return false;
}

// Takes either an object or three numbers. The stack count includes the set itself, hence 2 and 4.
// The number order is player, id, type: set:AddComponent(1, 250, 3) stores player 1, id 250 and
// type 3.
int AddComponent(lua_State* state)
{
    DirtyComponents* set = SetArg(state, 1);
    ComponentID component{};
    if (lua_gettop(state) == 4 && lua_isnumber(state, 2) && lua_isnumber(state, 3) && lua_isnumber(state, 4))
    {
        component.playerID = ToInt16(state, 2);
        component.componentID = Lua::IntegerFromNumber(lua_tonumber(state, 3));
        component.componentType = ToInt16(state, 4);
        DirtyComponents::Add(set, component);
    }
    else if (lua_gettop(state) == 2 && ReadGameObject(state, 2, component))
        DirtyComponents::Add(set, component);
    return 0;
}

int GetCount(lua_State* state)
{
    lua_pushnumber(state, DirtyComponents::GetCount(SetArg(state, 1)));
    return 1;
}

int Clear(lua_State* state)
{
    DirtyComponents::Clear(SetArg(state, 1));
    return 0;
}

// The step of a generic for: upvalue 1 holds {last index}; ends past the end or at an entry
// without a player or object.
int MembersAux(lua_State* state)
{
    DirtyComponents* set = SetArg(state, 1);
    uint32_t next = 0;
    lua_rawgeti(state, lua_upvalueindex(1), 1);
    if (lua_isnumber(state, -1))
    {
        const double last = lua_tonumber(state, -1);
        // A stored 4 gives 5, and an empty table leaves next at 0 for the first entry. A negative,
        // too large or NaN value gives 0xFFFFFFFF, which GetEntry refuses because no index reaches
        // the count, so the loop ends.
        next = last >= 0 && last < 4294967295.0 ? uint32_t(last) + 1 : 0xFFFFFFFFu;
    }
    lua_pop(state, 1);
    ComponentID entry{};
    if (!DirtyComponents::GetEntry(set, next, &entry) || entry.playerID == -1 || entry.componentID == -1)
        return 0;
    // The position is kept in the upvalue because the for loop hands back only the set and the
    // previous player id, and several entries can share a player.
    lua_pushnumber(state, next);
    lua_rawseti(state, lua_upvalueindex(1), 1);
    lua_pushnumber(state, entry.playerID);
    lua_pushnumber(state, entry.componentID);
    return 2;
}

// Returns the step function and the set, which the for loop passes to every step. Each call makes
// its own position table, so nested loops over one set do not disturb each other.
int Members(lua_State* state)
{
    SetArg(state, 1);
    lua_newtable(state);
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<MembersAux>, "lMembersAux", 1);
    lua_pushvalue(state, 1);
    return 2;
}

// MembersAux called as a method has no iteration state of its own: a fresh one each call.
int MembersAuxMethod(lua_State* state)
{
    SetArg(state, 1);
    // Dropping extra arguments puts the new closure at index 2, so that the insert below leaves
    // the function followed by its single argument, as lua_call needs.
    lua_settop(state, 1);
    lua_newtable(state);
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<MembersAux>, "lMembersAux", 1);
    lua_insert(state, 1);
    lua_call(state, 1, 2);
    // lua_call pads the results to two with nil, so nil on top means the step returned nothing. As
    // the position table is new, this method reports the first entry on every call.
    return lua_isnil(state, -1) ? 0 : 2;
}

constexpr Method kMethods[] = {
    {"AddEvent", &LuaSystem::Guarded<AddEvent>}, {"AddComponent", &LuaSystem::Guarded<AddComponent>},
    {"GetCount", &LuaSystem::Guarded<GetCount>}, {"Clear", &LuaSystem::Guarded<Clear>},
    {"Members", &LuaSystem::Guarded<Members>},   {"MembersAux", &LuaSystem::Guarded<MembersAuxMethod>},
};

// Leaves exactly one value on the stack, whether the table was cached or has just been built.
void PushTypeTable(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kTypeKey);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    // Room for the methods plus the two fields __instances and TypeName.
    lua_createtable(state, 0, int(std::size(kMethods)) + 2);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    // Weak values: listing an instance in __instances does not keep its table from being
    // collected.
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_setfield(state, -2, "__instances");
    lua_pushstring(state, kTypeName);
    lua_setfield(state, -2, "TypeName");
    for (const Method& method : kMethods)
    {
        LuaVM::PushNamedCClosure(state, method.function, (std::string("l") + method.name).c_str(), 0);
        lua_setfield(state, -2, method.name);
    }
    // lua_setfield pops what it stores, so a copy goes into the registry and the original stays as
    // the result.
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kTypeKey);
}

// Makes a native set and the Lua table that stands for it. The metatable carries only __index, so
// the set itself lives until Destroy is called, not until the table is collected.
int Create(lua_State* state)
{
    DirtyComponents* set = DirtyComponents::Create();
    if (!set)
        return 0;
    // Must come before the instance is used, as SetArg accepts only registered sets.
    LuaSystem::LiveObjects::Register(set, kTypeName);
    PushTypeTable(state);
    // An absolute index, since the relative one changes with each push below.
    const int type = lua_gettop(state);
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, set);
    lua_setfield(state, -2, "__instance");
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, type);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    lua_getfield(state, type, "__instances");
    if (lua_istable(state, -1))
    {
        lua_pushlightuserdata(state, set);
        // Above the instance lie __instances and the key, so -3 is the instance. After this push
        // -3 is __instances, the table that lua_rawset needs.
        lua_pushvalue(state, -3);
        lua_rawset(state, -3);
    }
    lua_pop(state, 1);
    return 1;
}

int Destroy(lua_State* state)
{
    DirtyComponents* set = SetArg(state, 1);
    // Unregistered while the set still exists: once freed, its address could be given to another
    // object and would still be listed under this name.
    LuaSystem::LiveObjects::Unregister(set, kTypeName);
    DirtyComponents::Destroy(set);
    return 0;
}
} // namespace

namespace GameCore
{
// Each closure lands above the caller's table, which is therefore at -2, and lua_setfield pops it
// again, so the stack ends as it began.
void FillDirtyComponentsTable(lua_State* state)
{
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<Create>, "func", 0);
    lua_setfield(state, -2, "Create");
    LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<Destroy>, "func", 0);
    lua_setfield(state, -2, "Destroy");
}
} // namespace GameCore
