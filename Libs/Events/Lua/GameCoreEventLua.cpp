#include "Events/Lua/GameCoreEventLua.h"

#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"

#include <cmath>

namespace Events
{

namespace
{

constexpr const char* kReferenceName = "ReferenceCurrentGameCoreEvent";
constexpr const char* kReleaseName = "ReleaseGameCoreEvent";

// A script number as a sequence number: NaN, negatives and values past 2^32 - 1 give 0.
uint32_t ToSequence(lua_Number value)
{
    if (!(value >= 0) || value > 4294967295.0)
        return 0;
    return static_cast<uint32_t>(std::floor(value));
}

int PushSignature(lua_State* state, const char* text)
{
    lua_pushstring(state, text);
    return 1;
}

} // namespace

int LuaReferenceCurrentGameCoreEvent(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count != 0)
    {
        LuaSystem::ReportError("%s could not be called: takes no arguments but received %i.", kReferenceName, count);
        return 0;
    }
    lua_pushnumber(state, static_cast<lua_Number>(HoldCurrentGameCoreEvent()));
    return 1;
}

int LuaReleaseGameCoreEvent(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count != 1)
    {
        LuaSystem::ReportError("%s could not be called: requires 1 argument but received %i.", kReleaseName, count);
        return 0;
    }
    const uint32_t sequence = ToSequence(lua_tonumber(state, 1));
    if (sequence != 0)
        ReleaseGameCoreEvent(sequence);
    return 0;
}

int LuaReferenceCurrentGameCoreEventSignature(lua_State* state)
{
    char text[256];
    Platform::snprintf(text, sizeof text, "%s%s %s( void )", "int", "", kReferenceName);
    return PushSignature(state, text);
}

int LuaReleaseGameCoreEventSignature(lua_State* state)
{
    char text[256];
    Platform::snprintf(text, sizeof text, "%s%s %s( %s%s )", "void", "", kReleaseName, "uint", "");
    return PushSignature(state, text);
}

bool RegisterGameCoreLuaFunctions()
{
    // Each addition to a full table is ignored.
    const bool reference = TypeExposures::AddGlobalFunction(kReferenceName, &LuaReferenceCurrentGameCoreEvent,
                                                        &LuaReferenceCurrentGameCoreEventSignature);
    const bool release =
        TypeExposures::AddGlobalFunction(kReleaseName, &LuaReleaseGameCoreEvent, &LuaReleaseGameCoreEventSignature);
    return reference && release;
}

} // namespace Events
