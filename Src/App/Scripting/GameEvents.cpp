/*
 * Keeps Lua handlers by event name and runs them when the event is raised from Lua or native code.
 * In each entry made by Create, Add, Count, Remove and RemoveAll share one handler list, while the
 * raise methods share the event's list of such lists, so a raise crosses contexts. Raise gathers
 * the lists, RunHandler calls each handler in a coroutine of its own, and FoldResult merges the
 * answers. Native raises carry a GameEventCallRecord through RaiseNatively to NativeRaiseBody,
 * which calls the same Lua methods on the main state's GameEvents.
 */
#include "App/Scripting/GameEvents.h"

#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "LuaSystem/EventFactory.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace GameEvents
{
namespace
{
using LuaSystem::Guarded;

// Handlers take their last argument, so Add and Remove work called with '.' or ':'.
int Add(lua_State* state)
{
    const int top = lua_gettop(state);
    if (top == 0)
    {
        lua_pushnil(state);
        return 1;
    }
    const int list = lua_upvalueindex(1);
    lua_pushvalue(state, top);
    // A handler added twice is stored twice and runs twice per raise; adding nil stores nothing.
    lua_rawseti(state, list, static_cast<int>(lua_objlen(state, list)) + 1);
    lua_pushvalue(state, top);
    return 1;
}

int Count(lua_State* state)
{
    lua_pushinteger(state, static_cast<lua_Integer>(lua_objlen(state, lua_upvalueindex(1))));
    return 1;
}

// Every occurrence goes; the others keep their order.
int Remove(lua_State* state)
{
    const int handler = lua_gettop(state);
    if (handler == 0 || lua_isnil(state, handler))
        return 0;
    const int list = lua_upvalueindex(1);
    for (int i = 1;;)
    {
        lua_rawgeti(state, list, i);
        if (lua_isnil(state, -1))
        {
            lua_pop(state, 1);
            return 0;
        }
        const bool match = lua_rawequal(state, -1, handler) != 0;
        lua_pop(state, 1);
        if (!match)
        {
            ++i;
            continue;
        }
        // Shifts the later handlers down by one, and the nil copied last shortens the list. i
        // stays put because the next handler now sits in its slot: removing A from {A, A, B} gives
        // {A, B}, then {B}, and then i moves past B to the end.
        for (int k = i;; ++k)
        {
            lua_rawgeti(state, list, k + 1);
            const bool end = lua_isnil(state, -1);
            lua_rawseti(state, list, k);
            if (end)
                break;
        }
    }
}

int RemoveAll(lua_State* state)
{
    const int list = lua_upvalueindex(1);
    const int length = static_cast<int>(lua_objlen(state, list));
    // The slots are emptied in place because the entry's other closures and the event's list of
    // lists hold this same table; a new table would leave them on the old one. The length is read
    // beforehand, since it changes as slots are cleared.
    for (int i = 1; i <= length; ++i)
    {
        lua_pushnil(state);
        lua_rawseti(state, list, i);
    }
    return 0;
}

enum class Fold
{
    AllTrue,
    AnyTrue,
    FloatSum,
    IntSum,
};

struct Folded
{
    bool ran = false;
    // Has no default: Raise starts it at true for AllTrue and at false otherwise, so the first
    // handler's answer decides.
    bool flag;
    float sum = 0.0f;
    uint32_t intSum = 0; // wraps as 32-bit arithmetic does
};

void FoldResult(Fold fold, lua_State* handlerState, Folded& folded)
{
    switch (fold)
    {
    case Fold::AllTrue:
        // A handler that returns nothing leaves nil here, which counts as false and turns the
        // whole answer false. The short circuit skips just this conversion: the handler has
        // already run, and the later ones still will.
        folded.flag = folded.flag && lua_toboolean(handlerState, -1);
        break;
    case Fold::AnyTrue:
        folded.flag = folded.flag || lua_toboolean(handlerState, -1);
        break;
    case Fold::FloatSum:
        folded.sum += Platform::NarrowToFloat(lua_tonumber(handlerState, -1));
        break;
    case Fold::IntSum:
        // Each result becomes an integer before the addition, so the fractions of several handlers
        // never add up to a whole.
        folded.intSum += static_cast<uint32_t>(Platform::TruncateToInt32(lua_tonumber(handlerState, -1)));
        break;
    }
}

// Runs handler i of the list at `list` in a new coroutine with the environment of the
// handler, passing arguments 1..count. A failed call (reported) is not folded.
void RunHandler(lua_State* state, int list, int i, int count, Fold fold, Folded& folded)
{
    // The coroutine keeps its slot on this stack until the end, so that it is not collected while
    // the handler runs.
    lua_State* coroutine = lua_newthread(state);
    const int coroutineSlot = lua_gettop(state);
    lua_rawgeti(state, list, i);
    if (lua_isfunction(state, -1))
    {
        // A new thread starts with the globals of the state that made it, so the handler's own
        // environment is set on the coroutine as well.
        lua_getfenv(state, -1);
        if (lua_istable(state, -1))
            lua_setfenv(state, coroutineSlot);
        else
            lua_pop(state, 1);
    }
    if (!lua_checkstack(coroutine, count + 2))
    {
        lua_settop(state, coroutineSlot - 1);
        return;
    }
    // The function crosses first, then copies of the arguments above it, as a call expects. The
    // originals stay at 1..count for the next handler.
    lua_xmove(state, coroutine, 1);
    for (int k = 1; k <= count; ++k)
        lua_pushvalue(state, k);
    lua_xmove(state, coroutine, count);
    if (LuaSystem::ProtectedCall(coroutine, count, 1))
    {
        FoldResult(fold, coroutine, folded);
        lua_settop(coroutine, 0);
    }
    lua_settop(state, coroutineSlot - 1);
}

template <Fold kFold> int Raise(lua_State* state)
{
    const int count = lua_gettop(state);
    luaL_checkstack(state, count + 8, "GameEvents arguments");
    // The handler lists are gathered first: a handler may index new entries of this name,
    // and a table must not gain keys while it is traversed.
    const int lists = lua_upvalueindex(1);
    lua_pushnil(state);
    while (lua_next(state, lists))
    {
        // Every list that is kept takes one more slot for the rest of the raise, so room is asked
        // for on each turn.
        if (lua_istable(state, -1) && lua_checkstack(state, 8))
        {
            lua_insert(state, -2); // the list stays below the key
            continue;
        }
        lua_pop(state, 1);
    }
    // The arguments hold slots 1..count and the lists the slots above them: with 2 arguments and 3
    // lists, the lists are at 3 to 5 and last is 5.
    const int last = lua_gettop(state);
    Folded folded;
    folded.flag = kFold == Fold::AllTrue;
    for (int list = count + 1; list <= last; ++list)
    {
        // Read once, before the handlers of this list run: one that is added to the same list
        // during the raise waits for the next raise.
        const int handlers = static_cast<int>(lua_objlen(state, list));
        // Set by the presence of a handler, not by its success. If every call fails, AllTrue still
        // answers true and the sums answer 0; nil is kept for an event without handlers.
        if (handlers >= 1)
            folded.ran = true;
        for (int i = 1; i <= handlers; ++i)
            RunHandler(state, list, i, count, kFold, folded);
    }
    lua_settop(state, count);
    if (!folded.ran)
        lua_pushnil(state);
    else if (kFold == Fold::FloatSum)
        lua_pushnumber(state, folded.sum);
    else if (kFold == Fold::IntSum)
        lua_pushinteger(state, static_cast<int32_t>(folded.intSum));
    else
        lua_pushboolean(state, folded.flag);
    return 1;
}

// Upvalue: the event's list of handler lists L. Makes one entry with a new handler list.
int Create(lua_State* state)
{
    lua_newtable(state); // the entry
    const int entry = lua_gettop(state);
    lua_newtable(state); // its handler list
    const int list = lua_gettop(state);
    const int lists = lua_upvalueindex(1);
    lua_pushvalue(state, list);
    lua_rawseti(state, lists, static_cast<int>(lua_objlen(state, lists)) + 1);

    struct Method
    {
        const char* name;
        lua_CFunction function;
        // Chooses the closure's upvalue: the event's list of lists for the raises, this entry's
        // own handler list for the rest. The functions read upvalue 1 without checking which it
        // is, so a new method needs the matching value.
        bool onLists;
    };
    static constexpr Method kMethods[] = {
        {"Add", &Guarded<Add>, false},
        {"Count", &Guarded<Count>, false},
        {"Remove", &Guarded<Remove>, false},
        {"RemoveAll", &Guarded<RemoveAll>, false},
        {"Call", &Guarded<Raise<Fold::AllTrue>>, true},
        {"Accumulate", &Guarded<Raise<Fold::FloatSum>>, true},
        {"AccumulateINT", &Guarded<Raise<Fold::IntSum>>, true},
        {"TestAny", &Guarded<Raise<Fold::AnyTrue>>, true},
        {"TestAll", &Guarded<Raise<Fold::AllTrue>>, true},
    };
    for (const Method& method : kMethods)
    {
        lua_pushvalue(state, method.onLists ? lists : list);
        LuaVM::PushNamedCClosure(state, method.function, method.name, 1);
        lua_setfield(state, entry, method.name);
    }
    // With a __metatable field, getmetatable gives scripts that empty table and setmetatable
    // raises an error, so the entry's metatable stays out of their reach.
    lua_createtable(state, 0, 1);
    lua_newtable(state);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, entry);
    lua_settop(state, entry);
    return 1;
}

int FactoryIndexer(lua_State* state)
{
    static constexpr LuaSystem::EventIndexer kIndexer{"GameEvents names must not be nil or NaN.", true,
                                                      &Guarded<Create>, "GameEvent::lCreate"};
    return LuaSystem::IndexEventFactory(state, kIndexer);
}

void PushFactory(lua_State* state)
{
    LuaSystem::PushEventFactory(state, "GameEventFactory", "GameEvents", &Guarded<FactoryIndexer>);
}

int InstallBody(lua_State* state, void* data)
{
    PushFactory(state);
    const int factory = lua_gettop(state);
    if (!lua_istable(state, factory))
        return luaL_error(state, "GameEventFactory is not a table.");
    if (!LuaSystem::PushThreadEnvironment(state, static_cast<lua_State*>(data)))
        return luaL_error(state, "No environment for the thread of GameEvents.");
    // The factory serves as the metatable of every context's table, which is how separate tables
    // reach the same events. Installing again replaces the table in that environment.
    lua_newtable(state);
    lua_pushvalue(state, factory);
    lua_setmetatable(state, -2);
    lua_setfield(state, -2, "GameEvents");
    lua_settop(state, factory - 1);
    return 0;
}

// Carries a native raise into the protected call and its answer back out. The answer fields start
// at zero, so each early return of NativeRaiseBody reads as no result.
struct GameEventCallRecord
{
    const char* eventName;
    const char* methodName;
    TypedDataVariantParameters* parameters;
    uint8_t hasResult;
    uint8_t boolResult;
    int32_t intResult;
    float floatResult;
};

int NativeRaiseBody(lua_State* state)
{
    if (!lua_islightuserdata(state, 1))
        return 0;
    auto* record = static_cast<GameEventCallRecord*>(lua_touserdata(state, 1));
    lua_getglobal(state, "GameEvents");
    if (!record || !lua_istable(state, -1))
        return 0;
    if (record->eventName)
        lua_pushstring(state, record->eventName);
    else
        lua_pushnil(state);
    // A plain get, not a raw one, so that the metatable of GameEvents can supply an entry the
    // table does not hold yet.
    lua_gettable(state, -2);
    if (!lua_istable(state, -1))
        return 0;
    lua_getfield(state, -1, record->methodName);
    if (!lua_isfunction(state, -1))
        return 0;
    const int count = record->parameters ? record->parameters->PushValues(state) : 0;
    // The entry itself is not passed, since Raise hands all its arguments on to the handlers.
    lua_call(state, count, 1);
    // The answer is stored in every form and each wrapper reads the one that suits its method; a
    // true answer gives boolResult 1 but intResult 0.
    const double number = lua_tonumber(state, -1);
    record->hasResult = !lua_isnil(state, -1);
    record->boolResult = lua_toboolean(state, -1) ? 1 : 0;
    record->intResult = Platform::TruncateToInt32(number);
    record->floatResult = Platform::NarrowToFloat(number);
    return 0;
}

// Fills the record and runs the raise on the main state; false when it did not run.
bool RaiseNatively(const char* name, const char* method, TypedDataVariantParameters* arguments,
                   GameEventCallRecord& record)
{
    record = {name, method, arguments, 0, 0, 0, 0.0f};
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if (!system || !system->GetMainState())
        return false;
    // The flag from taking the UI lock goes back to the release. The outcome is held in ran so
    // that the release also happens after a failed raise.
    const bool ui = TakeUILockForScripts();
    const bool ran = LuaSystem::CProtectedCall(system->GetMainState(), &Guarded<NativeRaiseBody>, &record);
    ReleaseUILockForScripts(ui);
    return ran;
}

// True when the raise ran and the handlers left a result in the record.
bool RaiseForResult(const char* name, const char* method, TypedDataVariantParameters* arguments,
                    GameEventCallRecord& record)
{
    return RaiseNatively(name, method, arguments, record) && record.hasResult;
}

bool RaiseForBool(const char* name, const char* method, TypedDataVariantParameters* arguments, bool* result)
{
    GameEventCallRecord record;
    const bool ran = RaiseForResult(name, method, arguments, record);
    if (ran && result)
        *result = record.boolResult != 0;
    return ran;
}
} // namespace

bool Install(lua_State* thread)
{
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if (!system || !system->GetMainState() || !thread)
        return false;
    LuaSystem::ScopedLock lock;
    return LuaSystem::CallNative(system->GetMainState(), &InstallBody, thread, 0, 0);
}

void InstallInContext(lua_State*, LuaSystem::LuaThread* thread)
{
    Install(thread->GetThread());
}

bool Call(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    if (result)
        *result = false;
    return RaiseForBool(name, "Call", arguments, result);
}

bool CallTestAll(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    return RaiseForBool(name, "TestAll", arguments, result);
}

bool CallTestAny(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    return RaiseForBool(name, "TestAny", arguments, result);
}

bool CallAccumulate(const char* name, TypedDataVariantParameters* arguments, float* result)
{
    GameEventCallRecord record;
    const bool ran = RaiseForResult(name, "Accumulate", arguments, record);
    // Adds to what the caller passed in, so *result must be initialised: 2.0 with handlers
    // answering 1.5 and 0.5 becomes 4.0.
    if (ran && result)
        *result += record.floatResult;
    return ran;
}

bool CallAccumulateINT(const char* name, TypedDataVariantParameters* arguments, int32_t* result)
{
    GameEventCallRecord record;
    const bool ran = RaiseForResult(name, "AccumulateINT", arguments, record);
    // Added as unsigned because signed overflow is undefined in C++: 2147483647 plus 1 wraps to
    // -2147483648.
    if (ran && result)
        *result = static_cast<int32_t>(static_cast<uint32_t>(*result) + static_cast<uint32_t>(record.intResult));
    return ran;
}
} // namespace GameEvents
