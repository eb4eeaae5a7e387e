#include "Events/Lua/GameCoreEventLua.h"

#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"
#include "Platform/NumberConversion.h"

namespace Events
{

namespace
{

constexpr const char* kReferenceName = "ReferenceCurrentGameCoreEvent";
constexpr const char* kReleaseName = "ReleaseGameCoreEvent";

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
    // Scripts see the sequence read as a signed 32-bit value; a counter past 2^31 gives a
    // negative number, which the release below maps back to the same record.
    lua_pushnumber(state, static_cast<lua_Number>(static_cast<int32_t>(HoldCurrentGameCoreEvent())));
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
    // lua_tonumber reads numeric strings and gives 0 for anything else; the low 32 bits of
    // the truncated value are compared, so the signed and the unsigned form name one record.
    const uint32_t sequence = static_cast<uint32_t>(Platform::WrapToInt32(lua_tonumber(state, 1)));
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
