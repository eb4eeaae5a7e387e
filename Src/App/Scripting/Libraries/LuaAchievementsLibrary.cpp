// The "Achievements" library: one table of {field, C function}, each forwarding to the
// application's achievements object.
#include "App/Scripting/Libraries/LuaAchievementsLibrary.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Scripting/Store/SteamStats.h"
#include "GameCore/GameCore_Hash.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <cstdint>
#include <iterator>

namespace
{
// Looked up on every call instead of being kept, so a service that appears or goes away is
// noticed. Null covers both a missing application and a missing achievements object.
App::SteamStats* Achievements()
{
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? app->GetAchievements() : nullptr;
}

int IsAchievementUnlocked(lua_State* state)
{
    // A missing name raises a Lua error here, before the service check, so wrong arguments are
    // reported even when there is no achievements object.
    const char* name = luaL_checkstring(state, 1);
    App::SteamStats* stats = Achievements();
    if (!stats)
        return 0;
    lua_pushboolean(state, stats->IsAchievementUnlocked(name));
    return 1;
}

int GetStat(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    App::SteamStats* stats = Achievements();
    float value = 0.0f;
    // A failed read gives no value too, so a script can tell it from a statistic that is really 0.
    if (!stats || !stats->GetStatFloat(name, value))
        return 0;
    lua_pushnumber(state, value);
    return 1;
}

// The hash as a signed 32-bit number, as scripts compare it with other hashes.
int GetAchievementHash(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    // The hash itself does not need the object; the check keeps the rule that every function
    // returns nothing without one.
    if (!Achievements())
        return 0;
    // Hashes from 0x80000000 up come out negative: 0xFFFFFFFF is pushed as -1.
    lua_pushinteger(state, static_cast<int32_t>(GameCore::MakeHash(name)));
    return 1;
}

int GetAchievementName(lua_State* state)
{
    // Takes the number in the form GetAchievementHash returns, negative values included, and
    // brings it back to the unsigned 32 bits used for the lookup.
    const uint32_t hash = Platform::WrapToUInt32(luaL_checknumber(state, 1));
    App::SteamStats* stats = Achievements();
    if (!stats)
        return 0;
    lua_pushstring(state, stats->GetAchievementName(hash));
    return 1;
}

int GetAchievementDisplayName(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    App::SteamStats* stats = Achievements();
    if (!stats)
        return 0;
    // Lua makes its own copy of the text, so the pointer is not held after this call.
    lua_pushstring(state, stats->GetAchievementDisplayName(name));
    return 1;
}

int GetAchievementDescription(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    App::SteamStats* stats = Achievements();
    if (!stats)
        return 0;
    lua_pushstring(state, stats->GetAchievementDescription(name));
    return 1;
}

// The field is the key scripts use; the name is the one given to the closure itself.
struct AchievementsRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

constexpr AchievementsRow kAchievementsFunctions[] = {
    {"IsAchievementUnlocked", "lIsAchievementUnlocked", &LuaSystem::Guarded<IsAchievementUnlocked>},
    {"GetStat", "lGetStat", &LuaSystem::Guarded<GetStat>},
    {"GetAchievementHash", "lGetAchievementHash", &LuaSystem::Guarded<GetAchievementHash>},
    {"GetAchievementName", "lGetAchievementName", &LuaSystem::Guarded<GetAchievementName>},
    {"GetAchievementDisplayName", "lGetAchievementDisplayName", &LuaSystem::Guarded<GetAchievementDisplayName>},
    {"GetAchievementDescription", "lGetAchievementDescription", &LuaSystem::Guarded<GetAchievementDescription>},
};

int OpenBody(lua_State* state)
{
    // Sized from the row array, so a new row needs no other change.
    lua_createtable(state, 0, static_cast<int>(std::size(kAchievementsFunctions)));
    for (const AchievementsRow& row : kAchievementsFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaAchievementsLibrary
{
// Only hands over the opener; the table itself is built when Open runs.
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Achievements", &Open);
}

int Open(lua_State* state)
{
    // Building the table goes through the same guard as the library's functions, while Open keeps
    // the plain signature that RegisterLibrary takes.
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaAchievementsLibrary
