// The `Events` tables of script contexts: the bound-event catalogue, factories, event
// objects with their handles and callback threads, installation failures and memory.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/LuaEvents/InstallEvents.h"
#include "App/Scripting/LuaEvents/LuaEventCatalogue.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "Events/Core/ListenerList.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCoreSupport/GameCoreTestSupport.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Events/EventObject.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace LuaEventTablesTests
{
using Context = std::unique_ptr<LuaSystem::LuaThread>;

using EventReports = ScriptTestSupport::ErrorCapture;

// Script contexts do not get rawget and rawequal; the tests give theirs these two.
int TestRawGet(lua_State* state)
{
    // Truncating or padding to two slots turns a missing key into nil and puts the key on top,
    // where lua_rawget replaces it with the stored value, so exactly one result is left to return.
    lua_settop(state, 2);
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_rawget(state, 1);
    return 1;
}
int TestRawEqual(lua_State* state)
{
    lua_pushboolean(state, lua_rawequal(state, 1, 2));
    return 1;
}

// The context comes back with `Events` already installed by InitializeContext. The two helpers are
// plain globals of this one context, so a context made any other way cannot evaluate the
// expressions below that use them.
Context MakeEventsContext(App::AppLuaScriptSystem* system)
{
    Context context(system->CreateContext(0));
    system->InitializeContext(context.get());
    LuaSystem::ScopedLock lock;
    lua_pushcfunction(context->GetThread(), &TestRawGet);
    lua_setglobal(context->GetThread(), "rawget");
    lua_pushcfunction(context->GetThread(), &TestRawEqual);
    lua_setglobal(context->GetThread(), "rawequal");
    return context;
}

// The value of a Lua expression in the thread, as text ("<error>" when it raised).
constexpr auto& EvalIn = ScriptTestSupport::EvalToString;

// Pushes the handler table of the event object held in the global `name` of the thread.
void PushHandlerTable(lua_State* thread, const char* name)
{
    // The handler table is reachable only as the first upvalue of the object's methods, and Count
    // serves as the way in. The stack goes [object] to [object, Count, handlers], then lua_replace
    // drops the handlers into the object's slot and the pop removes Count, so the net effect is
    // one pushed value.
    lua_getglobal(thread, name);
    lua_getfield(thread, -1, "Count");
    lua_getupvalue(thread, -1, 1);
    lua_replace(thread, -3);
    lua_pop(thread, 1);
}

// Counters wrapped around a factory-table entry and around the indexer itself.
int g_iFactoryRuns = 0;
int g_iIndexerRuns = 0;
// Upvalue 1 is the factory being wrapped. It is called with no arguments and its single result is
// passed on, so the wrapped name behaves as before apart from the count.
int CountingFactory(lua_State* state)
{
    ++g_iFactoryRuns;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_call(state, 0, 1);
    return 1;
}
int CountingIndexer(lua_State* state)
{
    ++g_iIndexerRuns;
    // The original indexer has to sit below its arguments for lua_call. A read of `Events.X`
    // arrives as [table, key] and becomes [indexer, table, key], so gettop - 1 gives 2 arguments.
    // The call consumes all three, which makes the final gettop the number of results.
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}
// Wraps the indexer of the thread's `Events` metatable and the factory of one name in it
// (shared by every context installed with the same key).
void WrapFactory(lua_State* thread, const char* name)
{
    LuaSystem::ScopedLock lock;
    lua_getglobal(thread, "Events");
    ASSERT_TRUE(lua_getmetatable(thread, -1)); // the C API sees past __metatable
    lua_getfield(thread, -1, "__index");
    // The indexer's first upvalue is the factory table. This holds only until the indexer is
    // wrapped below, because then the first upvalue is the old indexer itself; so the factory is
    // replaced first, and the function can be used once per metatable.
    ASSERT_NE(lua_getupvalue(thread, -1, 1), nullptr);
    lua_getfield(thread, -1, name);
    // lua_pushcclosure takes the original factory off the stack and keeps it as the upvalue,
    // leaving the new closure directly above the factory table for lua_setfield.
    lua_pushcclosure(thread, &CountingFactory, 1);
    lua_setfield(thread, -2, name);
    lua_pop(thread, 1);
    lua_pushcclosure(thread, &CountingIndexer, 1);
    lua_setfield(thread, -2, "__index");
    lua_pop(thread, 2);
}

// Fixture that creates the script system before each test and deletes it afterwards, so tables
// wrapped or damaged by one test do not reach the next.
class LuaEventTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        // The counters are globals of the whole process, so they are cleared here for exact
        // comparisons such as "one factory run" to hold in whichever order the tests run.
        g_iFactoryRuns = 0;
        g_iIndexerRuns = 0;
    }
    // Contexts are locals of the test bodies, so their destructors have run by the time the system
    // is deleted here. A context stored in the fixture would outlive the system.
    void TearDown() override { App::AppLuaScriptSystem::Delete(); }
    lua_State* Main() const { return m_pSystem->GetLuaState(); }
    App::AppLuaScriptSystem* m_pSystem = nullptr;
};

TEST(LuaEventCatalogue, RowsAgreeWithTheEventTablesAndTheChecker)
{
    const LuaSystem::LuaEventRow* endTurn = LuaSystem::FindLuaEventRow("EndTurnDirty");
    const LuaSystem::LuaEventRow* selection = LuaSystem::FindLuaEventRow("UnitSelectionChanged");
    ASSERT_TRUE(endTurn && selection);
    EXPECT_STREQ(endTurn->factoryName,
                 "(LuaSystem::LuaEvent<GameCoreEvent::EndTurnDirty, AppLuaEventBaseHandle>::lCreate)");
    EXPECT_EQ(endTurn->id, 1u);
    // Two different names both carry id 1, so an id does not identify a row by itself; that is why
    // the dump below writes the system beside it.
    EXPECT_EQ(selection->id, 1u);
    EXPECT_EQ(selection->system, LuaSystem::BoundEventSystem::Serial);
    const LuaSystem::LuaEventRow* drag = LuaSystem::FindLuaEventRow("DragCamera");
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->system, LuaSystem::BoundEventSystem::UI);
    EXPECT_EQ(drag->id, 16u);
    // Some event names are deliberately expected to have no row; the lookup then gives a null
    // pointer, which is why the rows above are asserted before they are dereferenced.
    EXPECT_EQ(LuaSystem::FindLuaEventRow("DemoExit"), nullptr);
    EXPECT_EQ(LuaSystem::FindLuaEventRow("AppUpdate"), nullptr);

    // The Python checker reads the .def files itself and compares the program's rows.
    std::string dump;
    // Indexed by the numeric value of row.system, so the order must follow BoundEventSystem, and a
    // new enumerator needs an entry here or the loop reads past the array.
    const char* systems[] = {"GameCore", "LocalMachine", "Serial", "Sequence", "UI"};
    for (size_t i = 0; i < LuaSystem::LuaEventRowCount(); ++i)
    {
        const LuaSystem::LuaEventRow& row = LuaSystem::GetLuaEventRow(i);
        // One line per row: system, name, id and signature separated by spaces.
        // UnitSelectionChanged, for example, starts as "Serial UnitSelectionChanged 1".
        dump += std::string(systems[int(row.system)]) + " " + row.luaName + " " + std::to_string(row.id) + " " +
                std::to_string(row.signature) + "\n";
    }
    // The process id keeps test processes running at the same time from overwriting each other's
    // dump.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lua-event-rows-" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the checker opens the file.
    std::ofstream(file) << dump;
    const std::string checker = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/check_catalogue.py";
    // EXPECT rather than ASSERT, so that a mismatch still lets the following line delete the dump.
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(checker) + " " + GameCoreTest::Quote(AUREVANT_SOURCE_DIR) +
                                      " " + GameCoreTest::Quote(file.string())),
              0);
    std::filesystem::remove(file);
}

TEST_F(LuaEventTables, RegistrarsStoreEveryBoundNameOnceWithItsFactoryName)
{
    lua_State* state = Main();
    LuaSystem::ScopedLock lock;
    lua_newtable(state);
    const int table = lua_gettop(state);
    size_t stored = 0;
    for (auto registrar : {&LuaSystem::RegisterLocalMachineAndSequenceEvents, &LuaSystem::RegisterSerialEvents,
                           &LuaSystem::RegisterLocalMachineAndUIEvents, &LuaSystem::RegisterGameCoreEvents,
                           &LuaSystem::RegisterLuaOnlyEventFactory})
    {
        registrar(state);
        // Each registrar has to leave the target table on top, since the next one is called with
        // the same stack.
        EXPECT_EQ(lua_gettop(state), table);
    }
    std::set<std::string> names;
    lua_pushnil(state);
    while (lua_next(state, table))
    {
        ++stored;
        // lua_tostring converts a number in place, which would confuse lua_next when applied to a
        // key. It is harmless here because the keys are event names, already strings.
        names.insert(lua_tostring(state, -2));
        EXPECT_EQ(lua_type(state, -1), LUA_TFUNCTION);
        lua_pop(state, 1);
    }
    EXPECT_EQ(LuaSystem::LuaEventRowCount(), 302u);
    // The 302 catalogue rows plus the `LuaEvent` entry. A name registered twice would overwrite
    // its own entry and bring the count below 303, so this also shows that the registrars do not
    // overlap.
    EXPECT_EQ(stored, 302u + 1);
    EXPECT_EQ(names.size(), stored);
    EXPECT_TRUE(names.count("LuaEvent"));
    EXPECT_TRUE(names.count("DragCamera") && names.count("SystemUpdateUI"));
    lua_getfield(state, table, "EndTurnDirty");
    EXPECT_STREQ(LuaVM::GetClosureName(state, -1),
                 "(LuaSystem::LuaEvent<GameCoreEvent::EndTurnDirty, AppLuaEventBaseHandle>::lCreate)");
    lua_getfield(state, table, "LuaEvent");
    EXPECT_STREQ(LuaVM::GetClosureName(state, -1), "LuaSystem::LuaOnlyEvent::lCreate");
    lua_settop(state, table - 1);
}

TEST_F(LuaEventTables, EventsTablesMakeOneObjectPerNameAndContext)
{
    Context a = MakeEventsContext(m_pSystem);
    Context b = MakeEventsContext(m_pSystem);
    lua_State* ta = a->GetThread();
    lua_State* tb = b->GetThread();
    // Done through the first context, but the second has the same key and therefore the same
    // metatable, so its reads are counted as well.
    WrapFactory(ta, "TurnBegin");

    struct Case
    {
        lua_State* thread;
        const char* expression;
        const char* value;
    };
    // The order matters: the first read of TurnBegin creates the object that the later rawget
    // finds, A1 is kept for the comparison between contexts, and UnitMoved is assigned before it
    // is ever read. The `false` from getmetatable is the value of the __metatable field, which
    // also makes setmetatable raise.
    const Case cases[] = {
        {ta, "type(Events.TurnBegin)", "table"},
        {ta, "rawequal(Events.TurnBegin, Events.TurnBegin)", "true"},
        {ta, "(function() A1 = Events.TurnBegin return 1 end)()", "1"},
        {ta, "Events.NotAnEvent", "nil"},
        {ta, "rawget(Events, 'NotAnEvent')", "nil"},
        {ta, "Events.turnBegin", "nil"},
        {ta, "Events['GameCoreEvent::TurnBegin']", "nil"},
        {ta, "Events.AppUpdate", "nil"},
        {ta, "Events.DemoExit", "nil"},
        {ta, "Events[1]", "nil"},
        {ta, "Events[true]", "nil"},
        {ta, "getmetatable(Events)", "false"},
        {ta, "pcall(setmetatable, Events, {})", "false"},
        {ta, "(function() Events.UnitMoved = 5 return Events.UnitMoved end)()", "5"},
        {ta, "type(rawget(Events, 'TurnBegin'))", "table"},
        {ta, "type(Events.LuaEvent)", "table"},
        {ta, "rawequal(Events.LuaEvent, Events.LuaEvent)", "true"},
        {ta, "type(Events.BeginGameView) .. type(Events.AppInitComplete) .. type(Events.UnitSelectionChanged)",
         "tabletabletable"},
        {ta, "type(Events.DragCamera) .. type(Events.SystemUpdateUI)", "tabletable"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalIn(c.thread, c.expression), c.value) << c.expression;
    // TurnBegin was read several times, yet only the first read reached the factory; the object
    // was then stored in `Events` as a plain field, which bypasses __index.
    EXPECT_EQ(g_iFactoryRuns, 1);
    const int indexerRuns = g_iIndexerRuns;
    EXPECT_EQ(EvalIn(ta, "Events.NotAnEvent"), "nil");
    EXPECT_EQ(g_iIndexerRuns, indexerRuns + 1); // nothing was cached for it
    EXPECT_EQ(EvalIn(ta, "Events.UnitMoved"), "5");
    EXPECT_EQ(g_iIndexerRuns, indexerRuns + 1); // the assigned value is a plain field

    EXPECT_EQ(EvalIn(tb, "(function() B1 = Events.TurnBegin return 1 end)()"), "1");
    EXPECT_EQ(g_iFactoryRuns, 2);
    // The 5 assigned to UnitMoved went into the first context's own table, so the second context
    // still gets an event object.
    EXPECT_EQ(EvalIn(tb, "type(Events.UnitMoved)"), "table");
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(ta, "A1");
        lua_getglobal(tb, "B1");
        // lua_rawequal compares two slots of one stack, so the second object is moved over first.
        // The move is allowed because both threads belong to the same Lua state.
        lua_xmove(tb, ta, 1);
        EXPECT_FALSE(lua_rawequal(ta, -1, -2));
        lua_pop(ta, 2);
    }

    // A handler added to the Lua-only entry in one context runs on Call from the other.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Heard = 0 Events.LuaEvent.Add(function(n) Heard = Heard + n end)"));
    ASSERT_TRUE(LuaSystem::RunString(tb, "Events.LuaEvent.Call(4)"));
    EXPECT_EQ(EvalIn(ta, "Heard"), "4");

    // Installing again replaces `Events`; an object read from the old table still works.
    ASSERT_TRUE(LuaSystem::RunString(ta, "Old = Events"));
    // Only the `Events` global is replaced. The new table starts empty, so TurnBegin is absent
    // under rawget and the next normal read makes an object distinct from the one the old table
    // holds.
    EXPECT_TRUE(LuaSystem::InstallEvents(ta, LuaSystem::kAppEventsKey));
    EXPECT_EQ(EvalIn(ta, "rawequal(Old, Events)"), "false");
    EXPECT_EQ(EvalIn(ta, "rawget(Events, 'TurnBegin')"), "nil");
    EXPECT_EQ(EvalIn(ta, "Old.TurnBegin.Count()"), "0");
    EXPECT_EQ(EvalIn(ta, "rawequal(Old.TurnBegin, Events.TurnBegin)"), "false");
}

TEST_F(LuaEventTables, KeysGetTheirOwnMetatablesAndFactoryTables)
{
    Context a = MakeEventsContext(m_pSystem);
    Context b = MakeEventsContext(m_pSystem);
    // The second context was already installed with the application key; this gives it a new
    // `Events` under key 7, so three installations leave two entries in EventFactories.
    ASSERT_TRUE(LuaSystem::InstallEvents(b->GetThread(), 7));
    lua_State* main = Main();
    LuaSystem::ScopedLock lock;
    lua_getglobal(main, "EventFactories");
    ASSERT_TRUE(lua_istable(main, -1));
    int keys = 0;
    lua_pushnil(main);
    while (lua_next(main, -2))
    {
        ++keys;
        lua_pop(main, 1);
    }
    EXPECT_EQ(keys, 2);
    lua_rawgeti(main, -1, int(LuaSystem::kAppEventsKey));
    lua_rawgeti(main, -2, 7);
    ASSERT_TRUE(lua_istable(main, -1) && lua_istable(main, -2));
    EXPECT_FALSE(lua_rawequal(main, -1, -2));
    // From here the stack grows to [app metatable, metatable 7, app indexer, app factories,
    // indexer 7, factories 7]. The -3 used for the second __index is metatable 7, and the final
    // comparison at -1 and -3 is between the two factory tables.
    lua_getfield(main, -2, "__index");
    lua_getupvalue(main, -1, 1);
    lua_getfield(main, -3, "__index");
    lua_getupvalue(main, -1, 1);
    EXPECT_FALSE(lua_rawequal(main, -1, -3)); // separate factory tables...
    lua_getfield(main, -1, "TurnBegin");
    // With one function pushed on top, -4 is the application key's factory table. The C function
    // pointers are compared because each table holds closures of its own.
    lua_getfield(main, -4, "TurnBegin");
    EXPECT_EQ(lua_tocfunction(main, -1), lua_tocfunction(main, -2)); // ...holding the same functions
    lua_settop(main, 0);

    // A third context of the first key reuses its metatable.
    Context c = MakeEventsContext(m_pSystem);
    lua_getglobal(a->GetThread(), "Events");
    lua_getmetatable(a->GetThread(), -1);
    lua_getglobal(c->GetThread(), "Events");
    lua_getmetatable(c->GetThread(), -1);
    lua_xmove(c->GetThread(), a->GetThread(), 1);
    EXPECT_TRUE(lua_rawequal(a->GetThread(), -1, -2));
    lua_settop(c->GetThread(), 0);
    lua_settop(a->GetThread(), 0);
}

TEST_F(LuaEventTables, EventObjectsHaveSevenMethodsAndAHiddenCallableMetatable)
{
    Context a = MakeEventsContext(m_pSystem);
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "E = Events.EndTurnDirty F = Events.TurnBegin"));
    struct Case
    {
        const char* expression;
        const char* value;
    };
    // Run in order on shared globals. One case sets E to nil to show that a method works without
    // its object, since its state is in the upvalue, and the next case reads E back from `Events`.
    // pcall(E, 1) yields one value, a bare true, because a failure would add a message. Replacing
    // D.Call does not change what calling D does.
    const Case cases[] = {
        {"(function() local n = 0 for k, v in pairs(E) do n = n + (type(v) == 'function' and 1 or 0) end "
         "return n end)()",
         "7"},
        {"E.Count()", "0"},
        {"E:Count()", "0"},
        {"E.Count(1, 2, 3)", "0"},
        {"rawequal(E.Count, F.Count)", "false"},
        {"(function() local c = E.Count E = nil return c() end)()", "0"},
        {"(function() E = Events.EndTurnDirty return type(getmetatable(E)) end)()", "table"},
        {"next(getmetatable(E))", "nil"},
        {"rawequal(getmetatable(E), getmetatable(F))", "false"},
        {"pcall(setmetatable, E, {})", "false"},
        {"select(2, pcall(setmetatable, E, {}))", "cannot change a protected metatable"},
        {"(function() E.Extra = 3 return E.Extra end)()", "3"},
        {"E.Absent", "nil"},
        {"select('#', pcall(E, 1))", "1"},
        {"select(2, pcall(Events.DragCamera, 1))", "Don't call this"},
        {"(function() local D = Events.DragCamera D.Call = function() return 9 end "
         "return select(2, pcall(D, 1)) end)()",
         "Don't call this"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalIn(ta, c.expression), c.value) << c.expression;

    LuaSystem::ScopedLock lock;
    lua_getglobal(ta, "F");
    const int object = lua_gettop(ta);
    for (const char* name : {"Add", "Call", "CallImmediate", "Count", "Dispatch", "Remove", "RemoveAll"})
    {
        lua_getfield(ta, object, name);
        EXPECT_STREQ(LuaVM::GetClosureName(ta, -1), "func") << name;
        // A found upvalue is pushed, which moves the method to -2 for the next query. A missing
        // one pushes nothing, so popping two values restores the stack in the expected case.
        EXPECT_NE(lua_getupvalue(ta, -1, 1), nullptr);
        EXPECT_EQ(lua_getupvalue(ta, -2, 2), nullptr) << name << " has one upvalue";
        lua_pop(ta, 2);
    }
    lua_settop(ta, 0);
}

TEST_F(LuaEventTables, HandleAndCallbackThread)
{
    Context a = MakeEventsContext(m_pSystem);
    lua_State* ta = a->GetThread();
    a->SetStateName("Alpha");
    // The list pointer may be null when nobody listens, hence the guarded reads of the count.
    const Events::ListenerList* listeners = g_EventSystemLocalMachine.Descriptors()[2].m_pListeners;
    const uint32_t listenersBefore = listeners ? listeners->m_uCount : 0;
    ASSERT_TRUE(LuaSystem::RunString(ta, "G = Events.BeginGameView"));
    // Reading an event from `Events` builds the object and its handle but does not subscribe:
    // neither the list nor its count changes, and m_bSubscribed below is still 0.
    EXPECT_EQ(g_EventSystemLocalMachine.Descriptors()[2].m_pListeners, listeners);
    EXPECT_EQ(listeners ? listeners->m_uCount : 0, listenersBefore);

    LuaSystem::ScopedLock lock;
    PushHandlerTable(ta, "G");
    const int handlers = lua_gettop(ta);
    lua_getfield(ta, handlers, "event_handle");
    ASSERT_EQ(lua_type(ta, -1), LUA_TUSERDATA);
    ASSERT_EQ(lua_objlen(ta, -1), sizeof(AppLuaEventBaseHandle));
    const auto* handle = static_cast<const AppLuaEventBaseHandle*>(lua_touserdata(ta, -1));
    EXPECT_EQ(handle->m_bSubscribed, 0);
    EXPECT_STREQ(LuaSystem::GetLuaEventRow(handle->m_uRow).luaName, "BeginGameView");
    lua_getmetatable(ta, -1);
    lua_getfield(ta, -1, "__gc");
    EXPECT_STREQ(LuaVM::GetClosureName(ta, -1), "Handle::lDestroy");
    // Called with anything but a handle block it touches nothing.
    for (int i = 0; i < 2; ++i)
    {
        // lua_pcall consumes the function, so a copy is called and __gc stays on top for the
        // second round. The arguments are a number, then a userdata of 3 bytes, too small to be a
        // handle.
        lua_pushvalue(ta, -1);
        if (i == 0)
            lua_pushnumber(ta, 5);
        else
            lua_newuserdata(ta, 3);
        EXPECT_EQ(lua_pcall(ta, 1, 0, 0), 0);
    }
    lua_getfield(ta, handlers, "callback_thread");
    ASSERT_EQ(lua_type(ta, -1), LUA_TTHREAD);
    lua_State* callback = lua_tothread(ta, -1);
    // The handle keeps a raw pointer to the callback thread, so it must be the very thread stored
    // in the handler table, which is what keeps it from being collected here.
    EXPECT_EQ(handle->m_pThread, callback);
    lua_settop(ta, 0);

    // In the callback thread, _Event is the object; other globals are the context's.
    const char* chunk = "Seen = (rawequal(_Event, G) and 'same' or 'other') .. ' ' .. StateName; NewGlobal = 1";
    // Loaded in the callback thread, so the chunk's globals go through that thread's own globals
    // table. Reading `Seen` and `NewGlobal` from the context afterwards shows that writes pass
    // through as well as reads.
    ASSERT_EQ(LuaVM::LoadText(callback, chunk, std::strlen(chunk), "callback"), 0);
    ASSERT_EQ(lua_pcall(callback, 0, 0, 0), 0) << lua_tostring(callback, -1);
    lua_getglobal(ta, "Seen");
    EXPECT_STREQ(lua_tostring(ta, -1), "same Alpha");
    lua_getglobal(ta, "NewGlobal");
    EXPECT_EQ(lua_tonumber(ta, -1), 1);
    lua_settop(ta, 0);
    lua_getfenv(callback, LUA_GLOBALSINDEX);
    lua_pushvalue(callback, LUA_GLOBALSINDEX);
    lua_pushnil(callback);
    int own = 0;
    // lua_next ignores metatables, so it lists only what is really stored in the callback's table;
    // NewGlobal would appear here if the write had stayed local.
    while (lua_next(callback, -2))
    {
        ++own;
        lua_pop(callback, 1);
    }
    EXPECT_EQ(own, 1); // only _Event
    lua_settop(callback, 0);
}

TEST_F(LuaEventTables, CreateHandleAndSetEventMetatableKeepTheStack)
{
    lua_State* main = Main();
    LuaSystem::ScopedLock lock;
    lua_settop(main, 0);
    // Puts the object at index 2, so a function that confused the object's index with the bottom
    // of the stack would disturb this value, which is checked again at the end.
    lua_pushinteger(main, 11); // something below the frame's object
    lua_newtable(main);
    const int object = lua_gettop(main);
    LuaSystem::LuaEvent::CreateHandle(main, object, LuaSystem::AppEventHandleKind(), 0);
    // CreateHandle leaves one new value, the handler table, above the object. AddMethods works
    // with it on top and keeps the height; it has to be popped before SetEventMetatable, which
    // expects the object on top.
    EXPECT_EQ(lua_gettop(main), object + 1);
    EXPECT_TRUE(lua_istable(main, -1));
    LuaSystem::LuaEvent::AddMethods(main, LuaSystem::LuaEvent::PendingEventMethods());
    EXPECT_EQ(lua_gettop(main), object + 1);
    lua_pop(main, 1);
    LuaSystem::SetEventMetatable(main);
    EXPECT_EQ(lua_gettop(main), object);
    EXPECT_TRUE(lua_rawequal(main, -1, object));
    EXPECT_EQ(lua_tointeger(main, 1), 11);
    lua_settop(main, 0);
}

TEST_F(LuaEventTables, InstallationFailuresAndTheThreadAnchor)
{
    lua_State* main = Main();
    {
        EventReports reports;
        lua_State* stray = nullptr;
        {
            LuaSystem::ScopedLock lock;
            stray = lua_newthread(main);
            // The registry entry keeps the thread from being collected once it is off the main
            // stack. It is a bare Lua thread with no LuaThread behind it, which is the case
            // InstallEvents must refuse.
            lua_setfield(main, LUA_REGISTRYINDEX, "StrayThread");
        }
        EXPECT_FALSE(LuaSystem::InstallEvents(stray, LuaSystem::kAppEventsKey));
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_NE(reports.lines[0].find("Events: no script context for this thread"), std::string::npos);
        LuaSystem::ScopedLock lock;
        lua_getglobal(stray, "Events");
        EXPECT_TRUE(lua_isnil(stray, -1));
        lua_settop(stray, 0);
    }
    {
        EventReports reports;
        Context a = MakeEventsContext(m_pSystem);
        {
            LuaSystem::ScopedLock lock;
            // Plants a number where the metatable for key 9 would be, so the installation meets an
            // entry of the wrong type and must fail with a single report.
            lua_getglobal(main, "EventFactories");
            lua_pushnumber(main, 9);
            lua_pushnumber(main, 1);
            lua_rawset(main, -3);
            lua_pop(main, 1);
        }
        EXPECT_FALSE(LuaSystem::InstallEvents(a->GetThread(), 9));
        EXPECT_EQ(reports.lines.size(), 1u);
        // A global EventFactories that is not a table is refused, not written into.
        LuaSystem::ScopedLock lock;
        // The real table stays on the main stack while the global is 5. The later lua_setglobal
        // pops it back into place, after which installation works again.
        lua_getglobal(main, "EventFactories");
        lua_pushnumber(main, 5);
        lua_setglobal(main, "EventFactories");
        EXPECT_FALSE(LuaSystem::InstallEvents(a->GetThread(), LuaSystem::kAppEventsKey));
        EXPECT_EQ(reports.lines.size(), 2u);
        lua_setglobal(main, "EventFactories");
        EXPECT_TRUE(LuaSystem::InstallEvents(a->GetThread(), LuaSystem::kAppEventsKey));
    }

    // With the handle alone held, the callback thread stays alive until the handle's __gc ran.
    Context a = MakeEventsContext(m_pSystem);
    lua_State* ta = a->GetThread();
    ASSERT_TRUE(LuaSystem::RunString(ta, "H = Events.UnitMoved"));
    LuaSystem::ScopedLock lock;
    PushHandlerTable(ta, "H");
    lua_getfield(ta, -1, "event_handle");
    // luaL_ref pops the handle and holds it strongly in the registry, leaving the handler table on
    // top for the probe to be built above it.
    const int handleRef = luaL_ref(ta, LUA_REGISTRYINDEX);
    lua_newtable(ta); // the probe: weak values
    lua_createtable(ta, 0, 1);
    lua_pushliteral(ta, "v");
    lua_setfield(ta, -2, "__mode");
    // Weak values let the probe observe the thread without keeping it alive: slot 1 becomes nil
    // once the thread is collected.
    lua_setmetatable(ta, -2);
    lua_getfield(ta, -2, "callback_thread");
    lua_rawseti(ta, -2, 1);
    const int probeRef = luaL_ref(ta, LUA_REGISTRYINDEX);
    lua_settop(ta, 0);
    // Both the global and the field cached in `Events` refer to the object, so both must go before
    // the handle is the only thing left to keep the thread alive.
    lua_pushnil(ta);
    lua_setglobal(ta, "H");
    lua_getglobal(ta, "Events");
    lua_pushnil(ta);
    lua_setfield(ta, -2, "UnitMoved");
    lua_settop(ta, 0);

    auto probeHoldsThread = [&] {
        lua_rawgeti(ta, LUA_REGISTRYINDEX, probeRef);
        lua_rawgeti(ta, -1, 1);
        const bool held = lua_type(ta, -1) == LUA_TTHREAD;
        lua_pop(ta, 2);
        return held;
    };
    lua_gc(main, LUA_GCCOLLECT, 0);
    EXPECT_TRUE(probeHoldsThread());
    // Two collections are needed because Lua keeps a userdata with a __gc, and whatever it refers
    // to, through the cycle that calls the finalizer; the memory goes in a later cycle.
    luaL_unref(ta, LUA_REGISTRYINDEX, handleRef);
    lua_gc(main, LUA_GCCOLLECT, 0); // runs the handle's __gc
    lua_gc(main, LUA_GCCOLLECT, 0); // frees the block and the thread
    EXPECT_FALSE(probeHoldsThread());
    luaL_unref(ta, LUA_REGISTRYINDEX, probeRef);
}

TEST_F(LuaEventTables, OutOfMemoryWhileMakingAnObjectStoresNothing)
{
    Context a = MakeEventsContext(m_pSystem);
    lua_State* ta = a->GetThread();
    // Compiled while memory is plentiful, so the call under the low ceiling has nothing to
    // allocate but the event object and its parts.
    ASSERT_TRUE(LuaSystem::RunString(ta, "function Read() return Events.TurnBegin end"));
    const uint64_t previous = LuaSystem::GetMemoryCeiling();
    LuaSystem::ScopedLock lock;
    // A full collection first makes the usage figure free of garbage; stopping the collector then
    // keeps automatic steps from releasing memory and making room for the object.
    lua_gc(Main(), LUA_GCCOLLECT, 0);
    lua_gc(Main(), LUA_GCSTOP, 0);
    // Fill up to just below the smallest ceiling, so that the object cannot be made.
    const uint64_t floor = uint64_t(1) << 20;
    const uint64_t used = LuaSystem::GetUsableBytes();
    // The 4096 margin keeps the filler length positive. With 600000 bytes used, 1048576 - 600000 -
    // 2048 gives a string of 446528 bytes, which brings usage to roughly 2 KiB under the floor.
    if (used + 4096 < floor)
    {
        std::string filler(size_t(floor - used - 2048), 'x');
        lua_pushlstring(ta, filler.data(), filler.size());
        lua_setglobal(ta, "Filler");
    }
    LuaSystem::SetMemoryCeiling(LuaSystem::GetUsableBytes() + 256);
    // This runs outside a protected call, so it must not allocate: the string "Read" already
    // exists as the name of the global.
    lua_getglobal(ta, "Read");
    EXPECT_EQ(lua_pcall(ta, 0, 1, 0), LUA_ERRMEM);
    lua_settop(ta, 0);
    // The ceiling is raised before anything else is pushed, since an allocation failure outside
    // lua_pcall would not be caught.
    LuaSystem::SetMemoryCeiling(previous);
    lua_pushnil(ta);
    lua_setglobal(ta, "Filler");
    lua_gc(Main(), LUA_GCRESTART, 0);
    lua_gc(Main(), LUA_GCCOLLECT, 0);

    lua_getglobal(ta, "Events");
    lua_pushliteral(ta, "TurnBegin");
    // A raw read, because an ordinary one would go through the indexer and create the object whose
    // absence is being checked.
    lua_rawget(ta, -2);
    EXPECT_TRUE(lua_isnil(ta, -1)) << "nothing stored";
    lua_pop(ta, 1);
    lua_getglobal(ta, "Read");
    ASSERT_EQ(lua_pcall(ta, 0, 1, 0), 0);
    EXPECT_TRUE(lua_istable(ta, -1)) << "a fresh object";
    lua_settop(ta, 0);
}

TEST_F(LuaEventTables, EveryNameAndManyContexts)
{
    Context a = MakeEventsContext(m_pSystem);
    std::string all = "local n = 0 for _, name in ipairs({";
    std::vector<std::string> names;
    for (size_t i = 0; i < LuaSystem::LuaEventRowCount(); ++i)
        names.push_back(LuaSystem::GetLuaEventRow(i).luaName);
    for (const std::string& name : names)
        all += "'" + name + "',";
    // The chunk counts names whose new object reports no handlers, so Made equals the catalogue
    // size only if each name gives a working object.
    all += "}) do if Events[name].Count() == 0 then n = n + 1 end end Made = n";
    ASSERT_TRUE(LuaSystem::RunString(a->GetThread(), all.c_str()));
    EXPECT_EQ(EvalIn(a->GetThread(), "Made"), std::to_string(names.size()));
    // Destroyed before the baseline is taken, so that its thread is not part of threadsBefore.
    a.reset();

    // Collects first, so that only threads still in use are counted in the main state's `Threads`
    // table. When lua_next ends it has popped the last key, leaving just the table to pop.
    auto threadCount = [&] {
        LuaSystem::ScopedLock lock;
        lua_gc(Main(), LUA_GCCOLLECT, 0);
        lua_getglobal(Main(), "Threads");
        int count = 0;
        lua_pushnil(Main());
        while (lua_next(Main(), -2))
        {
            ++count;
            lua_pop(Main(), 1);
        }
        lua_pop(Main(), 1);
        return count;
    };
    std::string reads = "local e = Events";
    // A stride of 13 spreads the 20 reads over the catalogue; the highest index is 19 * 13 = 247,
    // within the 302 rows.
    for (size_t i = 0; i < 20; ++i)
        reads += " local v" + std::to_string(i) + " = e." + names[i * 13];
    const int threadsBefore = threadCount();
    uint64_t afterFirst = 0;
    for (int round = 0; round < 1000; ++round)
    {
        Context c = MakeEventsContext(m_pSystem);
        ASSERT_TRUE(LuaSystem::RunString(c->GetThread(), reads.c_str()));
        c.reset();
        if (round == 0)
        {
            // Called for its full collection, not its result. Measuring after the first round
            // leaves one-time allocations out of the comparison.
            threadCount();
            afterFirst = LuaSystem::GetUsableBytes();
        }
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    const uint64_t last = LuaSystem::GetUsableBytes();
    // The threadCount call above has just collected, so both figures are taken in the same
    // condition. Over the 999 further rounds, 16384 bytes allow about 16 bytes a round; a leak of
    // 17 would add 16983 and fail.
    EXPECT_LT(last, afterFirst + 16 * 1024) << afterFirst << " -> " << last;
}
} // namespace LuaEventTablesTests
