// The "Input" library: one table of {field, C function} over App::InputBindings. Indices,
// slots and positions are accepted only from 0 up to their count: a negative one is "no such".
#include "App/Scripting/Libraries/LuaInputLibrary.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Input/InputBindings.h"
#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <cstdint>
#include <iterator>

namespace
{
// Null until the application object exists. Each function here tests the result before using it,
// and the ones that take checked arguments read those first, so a bad argument raises its error
// even while there is no application.
App::InputBindings* Bindings()
{
    App::ApplicationServices* app = App::ApplicationServices::Get();
    return app ? &app->GetInputBindings() : nullptr;
}

// A missing or non-numeric argument raises a Lua error and does not return to the caller. As usual
// in Lua, a string that reads as a number is accepted too.
int32_t CheckInt(lua_State* state, int index)
{
    return Platform::WrapToInt32(luaL_checknumber(state, index));
}

// Low half, then an optional high half (default 0).
uint64_t CheckMask(lua_State* state, int index)
{
    // The cast to 32 unsigned bits comes before the widening, so a negative half does not fill the
    // upper half with sign bits. The script values (-1, 1) give low 0xFFFFFFFF and high 1, so the
    // mask is 0x1FFFFFFFF.
    const uint64_t low = static_cast<uint32_t>(CheckInt(state, index));
    // The high half sits in the argument right after the low one, so a function that takes a mask
    // must keep both positions free for it.
    const uint64_t high = lua_isnoneornil(state, index + 1) ? 0u : static_cast<uint32_t>(CheckInt(state, index + 1));
    return (high << 32) | low;
}

// The reverse of CheckMask: low half first, each as a signed 32-bit value. The mask 0x180000000 is
// pushed as -2147483648 and 1, and passing those two numbers back gives the same mask. The
// returned 2 is the result count that the callers hand on to Lua.
int PushMask(lua_State* state, uint64_t mask)
{
    lua_pushinteger(state, static_cast<int32_t>(static_cast<uint32_t>(mask)));
    lua_pushinteger(state, static_cast<int32_t>(static_cast<uint32_t>(mask >> 32)));
    return 2;
}

// The sign is tested before the cast, so the unsigned comparison only sees values from 0 up.
// Callers must ask this before they cast a slot themselves.
bool IsSlot(int32_t slot)
{
    return slot >= 0 && static_cast<uint32_t>(slot) < App::InputBindings::kNewActionSlots;
}

// Pushes one value in either case, so a script sees an explicit nil for a missing text, but no
// value at all when the application is absent. Lua copies the string, so the pointer need not
// outlive the call.
int PushTextOrNil(lua_State* state, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
    return 1;
}

int BeginRecordingGestures(lua_State* state)
{
    App::InputBindings* bindings = Bindings();
    // A missing or nil argument means true. The separate test is needed because lua_toboolean
    // alone would read nil as false. An explicit false is passed on, and the number 0 counts as
    // true, as in Lua generally.
    if (bindings)
        bindings->BeginRecordingGestures(lua_isnoneornil(state, 1) ? true : lua_toboolean(state, 1) != 0);
    return 0;
}

// Binds a recorded gesture to a slot of an action. The arguments are action id, slot and the
// zero-based index of the recorded gesture, and the result is a boolean.
int BindAction(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    const int32_t slot = CheckInt(state, 2);
    const int32_t index = CheckInt(state, 3);
    App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    // Stays false when the index or slot is out of range or the recorded gesture is null, so the
    // script gets false instead of an error.
    bool bound = false;
    // With two recorded gestures only the indices 0 and 1 pass. The count is read on each call, so
    // an index kept by a script can fall out of range once the recorded list gets shorter.
    if (index >= 0 && static_cast<uint32_t>(index) < bindings->GetRecordedGestureCount() && IsSlot(slot))
        if (auto gesture = bindings->GetRecordedGesture(static_cast<uint32_t>(index)))
            bound = bindings->BindGesture(id, static_cast<uint32_t>(slot), gesture);
    lua_pushboolean(state, bound);
    return 1;
}

// A slot out of range is ignored without an error, and the script gets no result that would tell
// it so.
int ClearGesture(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    const int32_t slot = CheckInt(state, 2);
    App::InputBindings* bindings = Bindings();
    if (bindings && IsSlot(slot))
        bindings->ClearGesture(id, static_cast<uint32_t>(slot));
    return 0;
}

int ClearGestures(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    if (App::InputBindings* bindings = Bindings())
        bindings->ClearGestures(id);
    return 0;
}

int ClearRecordedGestures(lua_State*)
{
    if (App::InputBindings* bindings = Bindings())
        bindings->ClearRecordedGestures();
    return 0;
}

// One body for the getters that turn an action id into text. The member function is a template
// parameter, not a runtime value, so each instantiation is a plain C function that needs no
// upvalue and can itself be an argument of Guarded.
template <const char* (App::InputBindings::*Text)(int32_t) const> int ActionText(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    const App::InputBindings* bindings = Bindings();
    return bindings ? PushTextOrNil(state, (bindings->*Text)(id)) : 0;
}

int GetActionContext(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    const App::InputBindings* bindings = Bindings();
    return bindings ? PushMask(state, bindings->GetActionContexts(id)) : 0;
}

int GetActionCount(lua_State* state)
{
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    lua_pushinteger(state, static_cast<lua_Integer>(bindings->GetActionCount()));
    return 1;
}

// Finds an action id by zero-based position or by identifier text. Unlike the functions built on
// CheckInt it raises no error for an argument of another type: that simply gives no value, as does
// a failed search.
int GetActionId(lua_State* state)
{
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    int32_t id = 0;
    bool found = false;
    // The exact Lua type decides, not whether the value converts: the string "5" is searched as an
    // identifier, while the number 5 is a position.
    if (lua_type(state, 1) == LUA_TNUMBER)
    {
        const int32_t position = Platform::WrapToInt32(lua_tonumber(state, 1));
        found = position >= 0 && bindings->GetActionIdByIndex(static_cast<uint32_t>(position), id);
    }
    else if (lua_type(state, 1) == LUA_TSTRING)
    {
        found = bindings->GetActionIdByIdentifier(lua_tostring(state, 1), id);
    }
    if (!found)
        return 0;
    lua_pushinteger(state, id);
    return 1;
}

int GetActiveContext(lua_State* state)
{
    const App::InputBindings* bindings = Bindings();
    return bindings ? PushMask(state, bindings->GetActiveContext()) : 0;
}

int GetGestureDisplayString(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    const int32_t slot = CheckInt(state, 2);
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    // A slot out of range gives nil, the same as a null text from the bindings.
    return PushTextOrNil(state,
                         IsSlot(slot) ? bindings->GetGestureDisplayString(id, static_cast<uint32_t>(slot)) : nullptr);
}

int GetRecordedGestureCount(lua_State* state)
{
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    lua_pushinteger(state, static_cast<lua_Integer>(bindings->GetRecordedGestureCount()));
    return 1;
}

// One argument: any slot; two: that slot; other counts: false.
int HasGesture(lua_State* state)
{
    // The count includes an explicit nil, so (id, nil) takes the two-argument path and raises an
    // error for the slot.
    const int count = lua_gettop(state);
    const int32_t id = CheckInt(state, 1);
    // The slot is checked only when exactly two arguments came. With three or more it is not read,
    // and the result is false whatever the values. With none, the id check above has already
    // raised.
    const int32_t slot = count == 2 ? CheckInt(state, 2) : 0;
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    bool has = false;
    if (count == 1)
        has = bindings->HasAnyGesture(id);
    else if (count == 2)
        has = IsSlot(slot) && bindings->HasGesture(id, static_cast<uint32_t>(slot));
    lua_pushboolean(state, has);
    return 1;
}

int IsRecordingGestures(lua_State* state)
{
    const App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    lua_pushboolean(state, bindings->IsRecordingGestures());
    return 1;
}

int PopContext(lua_State* state)
{
    App::InputBindings* bindings = Bindings();
    if (!bindings)
        return 0;
    lua_pushboolean(state, bindings->PopActiveContext());
    return 1;
}

// The mask may be given as its low half alone, so PushActiveContext(4) pushes the mask 4.
int PushActiveContext(lua_State* state)
{
    const uint64_t mask = CheckMask(state, 1);
    if (App::InputBindings* bindings = Bindings())
        bindings->PushActiveContext(mask);
    return 0;
}

int SetActionContext(lua_State* state)
{
    const int32_t id = CheckInt(state, 1);
    // The id takes the first position, so the halves of the mask are arguments 2 and 3.
    const uint64_t mask = CheckMask(state, 2);
    if (App::InputBindings* bindings = Bindings())
        bindings->SetActionContexts(id, mask);
    return 0;
}

int SetActiveContext(lua_State* state)
{
    const uint64_t mask = CheckMask(state, 1);
    if (App::InputBindings* bindings = Bindings())
        bindings->SetActiveContext(mask);
    return 0;
}

int StopRecordingGestures(lua_State*)
{
    if (App::InputBindings* bindings = Bindings())
        bindings->StopRecordingGestures();
    return 0;
}

// One entry of the library: the key that scripts use in the table, the name handed over with the
// closure, and the C function.
struct InputRow
{
    const char* field;
    const char* name;
    lua_CFunction function;
};

// A function is reachable from scripts only through a row here. The three text getters share
// ActionText and differ only in the member function they name.
constexpr InputRow kInputFunctions[] = {
    {"BeginRecordingGestures", "lBeginRecordingGestures", &LuaSystem::Guarded<BeginRecordingGestures>},
    {"BindAction", "lBindAction", &LuaSystem::Guarded<BindAction>},
    {"ClearGesture", "lClearGesture", &LuaSystem::Guarded<ClearGesture>},
    {"ClearGestures", "lClearGestures", &LuaSystem::Guarded<ClearGestures>},
    {"ClearRecordedGestures", "lClearRecordedGestures", &LuaSystem::Guarded<ClearRecordedGestures>},
    {"GetActionCategory", "lGetActionCategory",
     &LuaSystem::Guarded<ActionText<&App::InputBindings::GetActionCategory>>},
    {"GetActionContext", "lGetActionContext", &LuaSystem::Guarded<GetActionContext>},
    {"GetActionCount", "lGetActionCount", &LuaSystem::Guarded<GetActionCount>},
    {"GetActionDescription", "lGetActionDescription",
     &LuaSystem::Guarded<ActionText<&App::InputBindings::GetActionDescription>>},
    {"GetActionId", "lGetActionId", &LuaSystem::Guarded<GetActionId>},
    {"GetActionName", "lGetActionName", &LuaSystem::Guarded<ActionText<&App::InputBindings::GetActionName>>},
    {"GetActiveContext", "lGetActiveContext", &LuaSystem::Guarded<GetActiveContext>},
    {"GetGestureDisplayString", "lGetGestureDisplayString", &LuaSystem::Guarded<GetGestureDisplayString>},
    {"GetRecordedGestureCount", "lGetRecordedGestureCount", &LuaSystem::Guarded<GetRecordedGestureCount>},
    {"HasGesture", "lHasGesture", &LuaSystem::Guarded<HasGesture>},
    {"IsRecordingGestures", "lIsRecordingGestures", &LuaSystem::Guarded<IsRecordingGestures>},
    {"PopContext", "lPopContext", &LuaSystem::Guarded<PopContext>},
    {"PushActiveContext", "lPushActiveContext", &LuaSystem::Guarded<PushActiveContext>},
    {"SetActionContext", "lSetActionContext", &LuaSystem::Guarded<SetActionContext>},
    {"SetActiveContext", "lSetActiveContext", &LuaSystem::Guarded<SetActiveContext>},
    {"StopRecordingGestures", "lStopRecordingGestures", &LuaSystem::Guarded<StopRecordingGestures>},
};

int OpenBody(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kInputFunctions)));
    for (const InputRow& row : kInputFunctions)
    {
        // The new closure lies on top of the library table, which is why the table is at -2.
        // lua_setfield pops the closure, so each pass leaves the stack as it found it and the
        // table is on top at the end.
        LuaVM::PushNamedCClosure(state, row.function, row.name, 0);
        lua_setfield(state, -2, row.field);
    }
    return 1;
}
} // namespace

namespace LuaInputLibrary
{
void Register(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Input", &Open);
}

// Builds the table through the same guard as the functions in it, and leaves the table as the
// single result.
int Open(lua_State* state)
{
    return LuaSystem::Guarded<OpenBody>(state);
}
} // namespace LuaInputLibrary
