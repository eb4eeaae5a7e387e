/*
 * Exposes the user configuration to scripts as a table of C functions. A call enters through a
 * guarded entry of kFunctions, reads its arguments from the Lua stack and fetches the
 * configuration anew, so a call without one changes nothing. Writes by key go through SetFromLua,
 * which fits the Lua value to the stored kind, skips unchanged values and queues an event; the
 * getter and setter templates call member functions directly. FillUserConfigurationTable puts the
 * entries on the caller's table.
 */
#include "App/GameCoreSupport/Host/Lua/LuaUserConfiguration.h"

#include <cmath>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/Lua/LuaGameConfiguration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantAccess.h"
#include "Events/Events_Base.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace
{
using namespace LuaConfiguration;

// Sets the option from the Lua value at `index` when the value fits the current kind, and
// announces it (also when a locked key kept its value on the unlocked path).
void SetFromLua(lua_State* state, int index, uint32_t key, bool locked)
{
    UserConfiguration* user = UserConfiguration::Get();
    if (!user)
        return;
    // The lock is set before the value is looked at, so the key ends up locked even when the value
    // is then refused or found unchanged and the function returns early.
    if (locked)
        user->LockValue(key, true);
    const Data::TypedVariant* current = user->GetValue(key);
    const uint16_t kind = current ? current->m_eType : uint16_t(Data::dvt_None);
    // The new value is built in a scratch map: it makes the cell exactly as a map stores it.
    Data::TypedVariantMap scratch;
    int32_t announced = 0;
    if (lua_type(state, index) == LUA_TBOOLEAN)
    {
        const bool value = lua_toboolean(state, index) != 0;
        // Kinds numbered above dvt_UInt32 refuse a boolean. An absent key has nothing to compare
        // with, so even false is stored for it rather than taken as unchanged.
        if (kind > Data::dvt_UInt32 || (current && ConfigurationKeys::ReadFlag(*current) == value))
            return;
        scratch.SetBool(key, value);
        announced = value ? 1 : 0;
    }
    else if (lua_type(state, index) == LUA_TNUMBER || lua_isnumber(state, index))
    {
        // lua_isnumber also accepts strings that convert, so the text "3" arrives here and is
        // handled as the number 3.
        const double number = lua_tonumber(state, index);
        if (kind == Data::dvt_None)
        {
            // With no kind to follow, 3.0 is stored as an integer, while 2.5 and 3000000000 become
            // floats, the latter because it exceeds INT32_MAX. NaN fails the first comparison and
            // infinity a range test, so they become floats too.
            const bool integral = number == std::trunc(number) && number >= INT32_MIN && number <= INT32_MAX;
            if (integral)
                scratch.SetInt(key, Lua::IntegerFromNumber(number));
            else
                scratch.SetFloat(key, Platform::NarrowToFloat(number));
            announced = Lua::IntegerFromNumber(number);
        }
        else if (kind == Data::dvt_Int32 || kind == Data::dvt_UInt32)
        {
            const int32_t value = Lua::IntegerFromNumber(number);
            if (value == int32_t(ConfigurationKeys::ReadNumber(*current)))
                return;
            scratch.SetInt(key, value);
            announced = value;
        }
        else if (kind == Data::dvt_Float)
        {
            // Narrowing comes before the comparison: a stored 0.1f differs from the double 0.1, so
            // comparing doubles would report a change each time the same value is set.
            const float value = Platform::NarrowToFloat(number);
            if (value == AsFloat(*current))
                return;
            scratch.SetFloat(key, value);
            announced = Lua::IntegerFromNumber(value);
        }
        else
            return;
    }
    else
        return;
    if (const Data::TypedVariant* cell = scratch.Find(key))
    {
        if (locked)
            user->SetLockedValue(key, *cell);
        else
            user->SetValue(key, *cell);
    }
    // The event carries an integer even for float options, so a listener that needs the exact
    // float has to read the option itself.
    if (auto event = Events::Queue<SerialEvent::UserOptionChanged>())
    {
        event->m_uSection = UserConfiguration::kOptionChangedTag;
        event->m_uNameHash = key;
        event->m_iValue = announced;
    }
}

UserConfiguration* User()
{
    return UserConfiguration::Get();
}

int GetValue(lua_State* state)
{
    uint32_t key = 0;
    UserConfiguration* user = User();
    if (!user || !ReadKey(state, 1, key))
        return 0;
    return PushValue(state, user->GetValue(key));
}

int SetValue(lua_State* state)
{
    uint32_t key = 0;
    if (ReadKey(state, 1, key))
        SetFromLua(state, 2, key, false);
    return 0;
}

int LockValue(lua_State* state)
{
    uint32_t key = 0;
    if (UserConfiguration* user = User(); user && ReadKey(state, 1, key))
        user->LockValue(key, ReadFlag(state, 2));
    return 0;
}

int SetLockedValue(lua_State* state)
{
    uint32_t key = 0;
    if (ReadKey(state, 1, key))
        SetFromLua(state, 2, key, true);
    return 0;
}

int IsValueLocked(lua_State* state)
{
    uint32_t key = 0;
    UserConfiguration* user = User();
    // The tests run left to right, so a missing configuration or an unreadable key gives false,
    // and the script gets one boolean in each case.
    lua_pushboolean(state, user && ReadKey(state, 1, key) && user->IsValueLocked(key));
    return 1;
}

int SaveCheckpoint(lua_State*)
{
    if (UserConfiguration* user = User())
        user->SaveCheckpoint();
    return 0;
}

int RestoreCheckpoint(lua_State*)
{
    if (UserConfiguration* user = User())
        user->RestoreCheckpoint();
    return 0;
}

int CommitToOptions(lua_State*)
{
    UserConfiguration* user = User();
    AppHost::Config* store = UserConfiguration::GetOptionsStore();
    if (user && store)
        user->CommitToOptions(*store);
    return 0;
}

// Get picks the overload from the getter's return type. An int32_t getter would convert equally
// well to bool, uint32_t and float and so not compile; it would need its own overload here.
void PushResult(lua_State* state, bool value)
{
    lua_pushboolean(state, value);
}
void PushResult(lua_State* state, uint32_t value)
{
    // The bits are read as signed: 0xFFFFFFFF reaches the script as -1, the same signed reading
    // SetFromLua uses for integer options.
    lua_pushnumber(state, int32_t(value));
}
void PushResult(lua_State* state, float value)
{
    lua_pushnumber(state, double(value));
}
void PushResult(lua_State* state, const char* value)
{
    if (value)
        lua_pushstring(state, value);
    else
        lua_pushnil(state);
}

// The getter is a template argument, so each instance is a plain lua_CFunction that needs no
// upvalue to know which member to call.
template <auto Getter> int Get(lua_State* state)
{
    UserConfiguration* user = User();
    if (!user)
        return 0;
    PushResult(state, (user->*Getter)());
    return 1;
}

// With an argument: sets the option (unlocked path), no result; without: the getter.
template <uint32_t Key, auto Getter> int GetOrSet(lua_State* state)
{
    // The argument count decides, not the value: an explicit nil counts, so SetFromLua refuses it
    // and the script gets no result instead of the current setting.
    if (lua_gettop(state) >= 1)
    {
        SetFromLua(state, 1, Key, false);
        return 0;
    }
    return Get<Getter>(state);
}

// These setters bypass SetFromLua, so its kind check, its comparison with the old value and its
// UserOptionChanged event do not apply to them.
template <auto Setter> int SetFlag(lua_State* state)
{
    const bool value = ReadFlag(state, 1);
    if (UserConfiguration* user = User())
        (user->*Setter)(value);
    return 0;
}
template <auto Setter> int SetInteger(lua_State* state)
{
    const int32_t value = ReadInteger(state, 1);
    if (UserConfiguration* user = User())
        (user->*Setter)(value);
    return 0;
}
template <auto Setter> int SetText(lua_State* state)
{
    const char* value = Lua::ToStringAt(state, 1);
    if (UserConfiguration* user = User())
        (user->*Setter)(value);
    return 0;
}

struct LibraryFunction
{
    const char* name;
    lua_CFunction function;
};

using LuaSystem::Guarded;
using U = UserConfiguration;

// Each entry is wrapped in Guarded, and a new one should be too. Names bound to GetOrSet write
// when given an argument; those bound to Get, such as IsQuickCombat, ignore arguments.
constexpr LibraryFunction kFunctions[] = {
    {"GetValue", &Guarded<GetValue>},
    {"SetValue", &Guarded<SetValue>},
    {"LockValue", &Guarded<LockValue>},
    {"SetLockedValue", &Guarded<SetLockedValue>},
    {"IsValueLocked", &Guarded<IsValueLocked>},
    {"SaveCheckpoint", &Guarded<SaveCheckpoint>},
    {"RestoreCheckpoint", &Guarded<RestoreCheckpoint>},
    {"NoBasicHelp", &Guarded<GetOrSet<ConfigKey::NoBasicHelp, &U::NoBasicHelp>>},
    {"IsAutoUnitCycle", &Guarded<GetOrSet<ConfigKey::AutoUnitCycle, &U::IsAutoUnitCycle>>},
    {"ShowMapResources", &Guarded<GetOrSet<ConfigKey::ShowMapResources, &U::ShowMapResources>>},
    {"ShowMapYield", &Guarded<GetOrSet<ConfigKey::ShowMapYield, &U::ShowMapYield>>},
    {"IsQuickCombat", &Guarded<Get<&U::IsQuickCombat>>},
    {"IsQuickMovement", &Guarded<Get<&U::IsQuickMovement>>},
    {"IsEdgePanEnabled", &Guarded<Get<&U::IsEdgePanEnabled>>},
    {"GetClockFormat", &Guarded<Get<&U::GetClockFormat>>},
    {"GetPlotTooltipDelay", &Guarded<Get<&U::GetPlotTooltipDelay>>},
    {"GetShowCivicsTreeKey", &Guarded<Get<&U::GetShowCivicsTreeKey>>},
    {"SetShowCivicsTreeKey", &Guarded<SetFlag<&U::SetShowCivicsTreeKey>>},
    {"GetShowCivicsTreeGovernment", &Guarded<Get<&U::GetShowCivicsTreeGovernment>>},
    {"SetShowCivicsTreeGovernment", &Guarded<SetFlag<&U::SetShowCivicsTreeGovernment>>},
    {"GetCivicsTreeFilterIndex", &Guarded<Get<&U::GetCivicsTreeFilterIndex>>},
    {"SetCivicsTreeFilterIndex", &Guarded<SetInteger<&U::SetCivicsTreeFilterIndex>>},
    {"GetCivicsTreeSearchString", &Guarded<Get<&U::GetCivicsTreeSearchString>>},
    {"SetCivicsTreeSearchString", &Guarded<SetText<&U::SetCivicsTreeSearchString>>},
    {"GetShowTechTreeKey", &Guarded<Get<&U::GetShowTechTreeKey>>},
    {"SetShowTechTreeKey", &Guarded<SetFlag<&U::SetShowTechTreeKey>>},
    {"GetTechTreeFilterIndex", &Guarded<Get<&U::GetTechTreeFilterIndex>>},
    {"SetTechTreeFilterIndex", &Guarded<SetInteger<&U::SetTechTreeFilterIndex>>},
    {"GetTechTreeSearchString", &Guarded<Get<&U::GetTechTreeSearchString>>},
    {"SetTechTreeSearchString", &Guarded<SetText<&U::SetTechTreeSearchString>>},
    {"IsAutoEndTurn", &Guarded<GetOrSet<ConfigKey::AutoEndTurn, &U::IsAutoEndTurn>>},
    {"CommitToOptions", &Guarded<CommitToOptions>},
    {"TutorialLevel", &Guarded<GetOrSet<ConfigKey::TutorialLevel, &U::GetTutorialLevel>>},
};
static_assert(std::size(kFunctions) == 33);
} // namespace

namespace GameCore
{
void FillUserConfigurationTable(lua_State* state)
{
    for (const LibraryFunction& row : kFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        // The closure now sits on top with the table below it at -2; setfield pops the closure, so
        // the table is back on top for the next row.
        lua_setfield(state, -2, row.name);
    }
}
} // namespace GameCore
