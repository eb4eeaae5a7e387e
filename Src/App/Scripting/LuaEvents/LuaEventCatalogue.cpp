/*
 * Turns the event list of LuaEventCatalogue.def into compile-time checks, a constant table of rows
 * and a set of guarded C functions per row. The row index ties these together: it selects the
 * description in kRows, the counter in g_SlowCalls, the dispatcher and the factory, and
 * RaiseEvent.cpp counts the same list in the same order for Call and CallImmediate. Registrars
 * place the factories in a factory table under their Lua names; a factory, once run, creates an
 * event object with the methods of its row.
 */
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"

#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/LuaEvents/EventReaders.h"
#include "App/Scripting/LuaEvents/RaiseEvent.h"
#include "App/Scripting/LuaEvents/Subscription.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/GameCoreEvents.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "LuaSystem/Events/EventHandlers.h"
#include "LuaSystem/Events/EventObject.h"
#include "LuaSystem/LuaOnlyEvents.h"
#include "LuaSystem/NativeGuard.h"

#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

namespace LuaSystem
{
namespace
{
// Every row names an event of its system's table, and (outside GameCore and UI, whose tables
// mark nothing hidden) one marked Exposed there.
#define LUA_EVENT(system, name, signature) LUA_EVENT_CHECK_##system(name, signature)
// Signatures fall into two bands, 31 to 79 for GameCore and below 31 for the other systems. A
// Serial row with signature 31, for example, stops the build with the event's name in the message.
#define LUA_EVENT_CHECK_GameCore(name, signature)                                                                      \
    static_assert(GameCoreEvent::name::kNumber > 0 && (signature) >= 31 && (signature) < 80, #name);
#define LUA_EVENT_CHECK_LocalMachine(name, signature)                                                                  \
    static_assert(LocalMachineEvent::name::kExposed && (signature) < 31, #name " is Exposed");
#define LUA_EVENT_CHECK_Serial(name, signature)                                                                        \
    static_assert(SerialEvent::name::kExposed && (signature) < 31, #name " is Exposed");
#define LUA_EVENT_CHECK_Sequence(name, signature)                                                                      \
    static_assert(SequenceEvent::name::kExposed && (signature) < 31, #name " is Exposed");
#define LUA_EVENT_CHECK_UI(name, signature) static_assert(UIEvent::name::kNumber > 0 && (signature) < 31, #name);
#include "App/Scripting/LuaEvents/LuaEventCatalogue.def"
#undef LUA_EVENT

#define LUA_EVENT_FACTORY_NAME(prefix, name)                                                                           \
    "(LuaSystem::LuaEvent<" prefix "::" #name ", AppLuaEventBaseHandle>::lCreate)"
// Token pasting finds the native type, so Serial looks in SerialEvent. An empty payload struct
// still has a sizeof of at least 1, hence the explicit 0 for events that carry no data.
#define LUA_EVENT_BOUND_ROW(system, prefix, name, signature)                                                           \
    {#name,                                                                                                            \
     prefix "::" #name,                                                                                                \
     LUA_EVENT_FACTORY_NAME(prefix, name),                                                                             \
     BoundEventSystem::system,                                                                                         \
     system##Event::name::kNumber,                                                                                     \
     system##Event::name::kRecordSize,                                                                                 \
     signature,                                                                                                        \
     std::is_empty_v<system##Event::name::Data> ? 0u : uint32_t(sizeof(system##Event::name::Data)),                    \
     uint8_t(LuaEvent::FindEventReader(BoundEventSystem::system, #name))},
#define LUA_EVENT(system, name, signature) LUA_EVENT_ROW_##system(name, signature)
#define LUA_EVENT_ROW_GameCore(name, signature) LUA_EVENT_BOUND_ROW(GameCore, "GameCoreEvent", name, signature)
#define LUA_EVENT_ROW_LocalMachine(name, signature)                                                                    \
    LUA_EVENT_BOUND_ROW(LocalMachine, "LocalMachineEvent", name, signature)
#define LUA_EVENT_ROW_Serial(name, signature) LUA_EVENT_BOUND_ROW(Serial, "SerialEvent", name, signature)
#define LUA_EVENT_ROW_Sequence(name, signature) LUA_EVENT_BOUND_ROW(Sequence, "SequenceEvent", name, signature)
#define LUA_EVENT_ROW_UI(name, signature) LUA_EVENT_BOUND_ROW(UI, "UIEvent", name, signature)

constexpr LuaEventRow kRows[] = {
#include "App/Scripting/LuaEvents/LuaEventCatalogue.def"
};
#undef LUA_EVENT
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
// The groups below address rows by position, so adding or removing a row shifts the ranges after
// it. The fixed total makes such a change stop the build until the numbers here are looked at.
static_assert(kRowCount == 302);

// The registrars' shares of the table, in order.
struct Group
{
    // Half-open: {11, 53} covers rows 11 to 52, which is 42 rows. Each range starts where the
    // previous one ends, so the four together cover 0 to 301 without overlap.
    size_t first;
    size_t end;
};
constexpr Group kLocalMachineAndSequence = {0, 11};
constexpr Group kSerial = {11, 53};
constexpr Group kLocalMachineAndUI = {53, 121};
constexpr Group kGameCore = {121, 302};

// Evaluated at compile time by the assertions below. A group with one system passes it twice.
constexpr bool GroupHolds(Group group, BoundEventSystem a, BoundEventSystem b)
{
    for (size_t i = group.first; i < group.end; ++i)
        if (kRows[i].system != a && kRows[i].system != b)
            return false;
    return true;
}
static_assert(GroupHolds(kLocalMachineAndSequence, BoundEventSystem::LocalMachine, BoundEventSystem::Sequence));
static_assert(GroupHolds(kSerial, BoundEventSystem::Serial, BoundEventSystem::Serial));
static_assert(GroupHolds(kLocalMachineAndUI, BoundEventSystem::LocalMachine, BoundEventSystem::UI));
static_assert(GroupHolds(kGameCore, BoundEventSystem::GameCore, BoundEventSystem::GameCore));

// Slow handler calls per row, shared by every state's objects of the row.
std::atomic<uint64_t> g_SlowCalls[kRowCount];

// A table left without handlers takes its handle off the native event; the next Add
// subscribes it again.
void CompactRowHandlers(lua_State* state, int handlerTable, void* handleBlock)
{
    LuaEvent::CompactHandlers(state, handlerTable, handleBlock, &LuaEvent::UnsubscribeHandle);
}

// SubscribeHandle is the counterpart of the UnsubscribeHandle in CompactRowHandlers; the two must
// stay a pair, or a handle taken off its native event could not be put back by the next Add.
template <size_t Row> int AddRow(lua_State* state)
{
    return LuaEvent::Add(state, &LuaEvent::SubscribeHandle);
}
template <size_t Row> int DispatchRow(lua_State* state)
{
    return LuaEvent::Dispatch(state, &g_SlowCalls[Row], &CompactRowHandlers);
}

// The pack expands in index order, so element i is the guarded DispatchRow<i> and lines up with
// kRows[i].
template <size_t... Rows>
constexpr std::array<lua_CFunction, sizeof...(Rows)> MakeDispatchers(std::index_sequence<Rows...>)
{
    return {&Guarded<&DispatchRow<Rows>>...};
}
constexpr std::array<lua_CFunction, kRowCount> kDispatchers = MakeDispatchers(std::make_index_sequence<kRowCount>());

// Removal passes the same compaction callback as dispatch, so both give up the native subscription
// in the same way.
template <size_t Row> int RemoveRow(lua_State* state)
{
    return LuaEvent::Remove(state, &CompactRowHandlers);
}
template <size_t Row> int RemoveAllRow(lua_State* state)
{
    return LuaEvent::RemoveAll(state, &CompactRowHandlers);
}

// One factory entry point per row, made from the row's index.
template <size_t Row> int CreateRow(lua_State* state)
{
    // Starts from the pending set and replaces the entries that depend on the row; an entry not
    // assigned here keeps its pending value.
    EventMethods methods = LuaEvent::PendingEventMethods();
    methods.add = &Guarded<&AddRow<Row>>;
    methods.call = LuaEvent::CallFunction(Row);
    methods.callImmediate = LuaEvent::CallImmediateFunction(Row);
    methods.dispatch = kDispatchers[Row];
    methods.remove = &Guarded<&RemoveRow<Row>>;
    methods.removeAll = &Guarded<&RemoveAllRow<Row>>;
    return LuaEvent::Create(state, AppEventHandleKind(), Row, methods);
}
template <size_t... Rows>
constexpr std::array<lua_CFunction, sizeof...(Rows)> MakeFactories(std::index_sequence<Rows...>)
{
    return {&Guarded<&CreateRow<Rows>>...};
}
constexpr std::array<lua_CFunction, kRowCount> kFactories = MakeFactories(std::make_index_sequence<kRowCount>());

// Row 11, the first Serial row, is stored under its Lua name with the factory CreateRow<11>. The
// closures need no upvalues because the index is compiled into each function. lua_rawset pops key
// and closure, so the stack depth is the same at the start of each pass.
void RegisterGroup(lua_State* state, Group group)
{
    luaL_checkstack(state, 3, "event registration");
    const int table = lua_gettop(state);
    for (size_t i = group.first; i < group.end; ++i)
    {
        const LuaEventRow& row = kRows[i];
        lua_pushstring(state, row.luaName);
        LuaVM::PushNamedCClosure(state, kFactories[i], row.factoryName, 0);
        lua_rawset(state, table);
    }
}
} // namespace

size_t LuaEventRowCount()
{
    return kRowCount;
}

uint64_t LuaEventSlowCalls(size_t index)
{
    // Relaxed order is enough for a statistic that guards no other data.
    return index < kRowCount ? g_SlowCalls[index].load(std::memory_order_relaxed) : 0;
}

DispatchFunction LuaEventDispatchFunction(size_t index)
{
    return index < kRowCount ? kDispatchers[index] : nullptr;
}

int DispatchLuaEventRow(lua_State* state, size_t index, int handlers, int first, void* handleBlock)
{
    // The index only chooses the counter; the handlers come from the caller. An index past the
    // end, such as 302, is counted on row 0.
    return LuaEvent::DispatchOver(state, handlers, first, handleBlock, &g_SlowCalls[index < kRowCount ? index : 0],
                                  &CompactRowHandlers);
}

const LuaEventRow& GetLuaEventRow(size_t index)
{
    // An index past the end gives row 0 rather than an error, so a caller that must tell the
    // difference has to compare with LuaEventRowCount first.
    return kRows[index < kRowCount ? index : 0];
}

const LuaEventRow* FindLuaEventRow(const char* luaName)
{
    if (!luaName)
        return nullptr;
    // A linear, case-sensitive search by name alone: the system is not compared, and the first
    // match in table order wins. The result points into the constant table and is not to be freed.
    for (const LuaEventRow& row : kRows)
        if (std::strcmp(row.luaName, luaName) == 0)
            return &row;
    return nullptr;
}

void RegisterLocalMachineAndSequenceEvents(lua_State* state)
{
    RegisterGroup(state, kLocalMachineAndSequence);
}

void RegisterSerialEvents(lua_State* state)
{
    RegisterGroup(state, kSerial);
}

void RegisterLocalMachineAndUIEvents(lua_State* state)
{
    RegisterGroup(state, kLocalMachineAndUI);
}

void RegisterGameCoreEvents(lua_State* state)
{
    RegisterGroup(state, kGameCore);
}

// At its deepest the stack holds four values above the factory table: the name, the instance list,
// the list's metatable and the mode string.
void RegisterLuaOnlyEventFactory(lua_State* state)
{
    luaL_checkstack(state, 5, "event registration");
    const int table = lua_gettop(state);
    lua_pushliteral(state, "LuaEvent");
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    // Weak values keep the list from holding its instances alive, so one that nothing else refers
    // to can still be collected.
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    // This call has to replace the list on top with the factory, because lua_rawset takes the top
    // two slots as key and value. A list left in between would be used as the key in place of the
    // name.
    PushLuaOnlyEventFactory(state);
    lua_rawset(state, table);
}
} // namespace LuaSystem
