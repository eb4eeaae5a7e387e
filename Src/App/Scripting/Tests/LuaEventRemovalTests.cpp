// Remove and RemoveAll on bound events: argument checks, marking, compaction of the handler
// table, and the native listener leaving once no handler is left, in and out of deliveries.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/LuaEvents/AppLuaEventBaseHandle.h"
#include "App/Scripting/ScriptExposures.h"
#include "Events/Core/ListenerList.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace LuaEventRemovalTests
{
size_t LiveTurnBeginListeners()
{
    const Events::ListenerList* list = Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners;
    size_t count = 0;
    for (uint32_t i = list ? list->m_uHead : Events::ListenerList::END; i != Events::ListenerList::END;
         i = list->m_pSlots[i].m_uNext)
        count += list->m_pSlots[i].IsEmptied() ? 0 : 1;
    return count;
}

void RaiseTurn(int32_t turn)
{
    GameCoreEvent::TurnBegin::Data payload;
    payload.m_uSequence = 0;
    payload.m_iValue = turn;
    Events::Raise<GameCoreEvent::TurnBegin>(payload);
}

// From a handler: raises TurnBegin again at once.
int RaiseAgain(lua_State* state)
{
    RaiseTurn(static_cast<int32_t>(lua_tonumber(state, 1)));
    return 0;
}

std::vector<std::string> g_RemovalReports;
void NoteReport(void*, const char* text)
{
    g_RemovalReports.emplace_back(text);
}

// Flags(block): the dirty and dispatching flags of a handle block.
int HandleFlags(lua_State* state)
{
    const auto* handle = static_cast<const AppLuaEventBaseHandle*>(lua_touserdata(state, 1));
    if (!handle || lua_objlen(state, 1) != sizeof(AppLuaEventBaseHandle))
        return luaL_error(state, "not a handle block");
    lua_pushnumber(state, handle->m_uDirty);
    lua_pushnumber(state, handle->m_uDispatching);
    return 2;
}

AppLuaEventBaseHandle* g_pWatchedHandle = nullptr;
int WatchedSubscribed(lua_State* state)
{
    lua_pushboolean(state, g_pWatchedHandle && g_pWatchedHandle->m_bSubscribed);
    return 1;
}

std::string ModelFixture(const char* name)
{
    // Shared with the delivery tests of the application.
    const std::string path = __FILE__;
    return path.substr(0, path.rfind("/Scripting/Tests/")) + "/Tests/Fixtures/" + name;
}

// Notes, from inside the delivery, how many listeners the system still links.
struct CountingListener
{
    void OnEvent(const void*) { ++calls; }
    int calls = 0;
};

// SetUp registers the event systems when one of them looks unregistered, which, after other
// cases in the same process, registers the rest again over live lists: each case of this suite
// and of LuaGameCoreReferences runs in a process of its own (cmake/TestMain.cpp).
AUREVANT_OWN_PROCESS_SUITE(LuaEventRemoval);
AUREVANT_OWN_PROCESS_SUITE(LuaGameCoreReferences);

class LuaEventRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        g_RemovalReports.clear();
        m_previousSink = LuaSystem::SetErrorSink({nullptr, &NoteReport});
        m_context.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_context.get());
        m_pThread = m_context->GetThread();
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(m_pThread, &RaiseAgain);
        lua_setglobal(m_pThread, "RaiseAgain");
        lua_pushcfunction(m_pThread, &HandleFlags);
        lua_setglobal(m_pThread, "Flags");
        // Scripts see the object as E and its handler table as H.
        lua_getglobal(m_pThread, "Events");
        lua_getfield(m_pThread, -1, "TurnBegin");
        lua_pushvalue(m_pThread, -1);
        lua_setglobal(m_pThread, "E");
        lua_getfield(m_pThread, -1, "Count");
        lua_getupvalue(m_pThread, -1, 1);
        lua_setglobal(m_pThread, "H");
        lua_pop(m_pThread, 3);
    }
    void TearDown() override
    {
        m_context.reset();
        if (m_pSystem)
            App::AppLuaScriptSystem::Delete();
        LuaSystem::RestoreErrorSink(m_previousSink);
    }
    // Runs the chunk, then returns tostring of the expression.
    std::string Eval(const std::string& chunk, const char* expression)
    {
        const std::string text = chunk + "\n__result = tostring(" + expression + ")";
        if (!LuaSystem::RunString(m_pThread, text.c_str()))
            return "<failed> " + (g_RemovalReports.empty() ? std::string() : g_RemovalReports.back());
        LuaSystem::ScopedLock lock;
        lua_getglobal(m_pThread, "__result");
        std::string value = lua_isstring(m_pThread, -1) ? lua_tostring(m_pThread, -1) : "<none>";
        lua_pop(m_pThread, 1);
        return value;
    }
    AppLuaEventBaseHandle* Handle()
    {
        LuaSystem::ScopedLock lock;
        const int top = lua_gettop(m_pThread);
        lua_getglobal(m_pThread, "Events");
        lua_getfield(m_pThread, -1, "TurnBegin");
        lua_getfield(m_pThread, -1, "Count");
        lua_getupvalue(m_pThread, -1, 1);
        lua_getfield(m_pThread, -1, "event_handle");
        auto* handle = static_cast<AppLuaEventBaseHandle*>(lua_touserdata(m_pThread, -1));
        lua_settop(m_pThread, top);
        return handle;
    }
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    LuaSystem::ErrorSink m_previousSink;
    std::unique_ptr<LuaSystem::LuaThread> m_context;
    lua_State* m_pThread = nullptr;
};

// H has no metatable, so plain indexing is raw. show() lists its entries 1..5 ("f" function,
// "c" counted, "x" false, "-" nil), its length and the handle block's flags, and " KEYS"
// should the table itself hold a value at key -1 or -2.
constexpr const char* kSetup = R"(
function show()
  local s = ''
  for i = 1, 5 do
    local v = H[i]
    s = s .. (type(v) == 'function' and 'f' or type(v) == 'table' and 'c' or v == false and 'x' or '-')
  end
  local dirty, dispatching = Flags(H.event_handle)
  local keys = (H[-1] ~= nil or H[-2] ~= nil) and ' KEYS' or ''
  return s .. ' n' .. #H .. ' d' .. dirty .. ' s' .. dispatching .. keys
end
function err(f, ...) return select(2, pcall(f, ...)) end
)";

TEST_F(LuaEventRemoval, BadArgumentsRaiseBeforeAnythingChanges)
{
    ASSERT_EQ(Eval(kSetup, "E.Add(print) and show()"), "f---- n1 d0 s0");
    struct Case
    {
        const char* expression;
        const char* error;
    };
    const Case cases[] = {
        {"err(E.Remove)", "Invalid number of arguments. Remove(function)"},
        {"err(E.Remove, print, print)", "Invalid number of arguments. Remove(function)"},
        {"err(function() E:Remove(print) end)", "Invalid number of arguments. Remove(function)"},
        {"err(E.Remove, nil)", "bad argument #1"},
        {"err(E.Remove, 'x')", "bad argument #1"},
    };
    for (const Case& c : cases)
    {
        const std::string message = Eval("", c.expression);
        EXPECT_NE(message.find(c.error), std::string::npos) << c.expression << ": " << message;
        EXPECT_EQ(Eval("", "show()"), "f---- n1 d0 s0") << c.expression;
    }
    EXPECT_EQ(Handle()->m_bSubscribed, 1);
}

TEST_F(LuaEventRemoval, RemoveMarksEveryPlainCopyAndCompactsOutsideADispatch)
{
    ASSERT_EQ(Eval(kSetup, "show()"), "----- n0 d0 s0");
    struct Case
    {
        const char* chunk;
        const char* shown;
        int subscribed;
    };
    // Each case runs on from the one before.
    const Case cases[] = {
        // Nothing to remove: only the dirty flag changes, and compaction clears it again.
        {"E.RemoveAll() E.Remove(print)", "----- n0 d0 s0", 0},
        {"function f() end function g() end E.Add(f) E.Add(g) E.Add(f) E.Add(f, 2)", "fffc- n4 d0 s0", 1},
        // Both plain copies go; the counted entry stays in its place.
        {"E.Remove(f)", "fc--- n2 d0 s0", 1},
        // A function never added keeps every handler.
        {"E.Remove(function() end)", "fc--- n2 d0 s0", 1},
        {"E.Remove(g)", "c---- n1 d0 s0", 1},
        // RemoveAll ignores its arguments; the emptied table leaves the native event.
        {"E.RemoveAll(1, 2)", "----- n0 d0 s0", 0},
        {"E.Add(g)", "f---- n1 d0 s0", 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Eval(c.chunk, "show()"), c.shown) << c.chunk;
        EXPECT_EQ(Handle()->m_bSubscribed, c.subscribed) << c.chunk;
        EXPECT_EQ(LiveTurnBeginListeners(), static_cast<size_t>(c.subscribed)) << c.chunk;
    }
    EXPECT_EQ(Eval("", "E.Count()"), "1");
    RaiseTurn(1);
    EXPECT_TRUE(g_RemovalReports.empty());
}

TEST_F(LuaEventRemoval, RemovalsDuringADeliveryWaitForItsEnd)
{
    CountingListener after;
    struct Case
    {
        const char* handlers; // run on an emptied object; each handler appends to log
        int turn;             // raised once
        const char* log;      // what the delivery called
        const char* inside;   // show() seen by the last handler that ran, or ""
        const char* shown;    // show() after the delivery
        int subscribed;
    };
    const Case cases[] = {
        {"E.Add(function() log = log .. 'a' E.Remove(c) end) "
         "c = function() log = log .. 'c' end E.Add(function() log = log .. 'b' end) E.Add(c)",
         1, "ab", "", "ff--- n2 d0 s0", 1},
        {"a = function() log = log .. 'a' E.Remove(a) inside = show() end E.Add(a) "
         "E.Add(function() log = log .. 'b' end)",
         1, "ab", "xf--- n2 d1 s1", "f---- n1 d0 s0", 1},
        {"E.Add(function() log = log .. 'a' E.RemoveAll() inside = show() end) "
         "E.Add(function() log = log .. 'b' end)",
         1, "a", "xx--- n2 d1 s1", "----- n0 d0 s0", 0},
        {"E.Add(function() log = log .. 'a' E.RemoveAll() E.Add(function() log = log .. 'g' end) end) "
         "E.Add(function() log = log .. 'b' end)",
         1, "a", "", "f---- n1 d0 s0", 1},
        // The only handler removes itself: Count keeps the false entry until the end.
        {"a = function() log = log .. 'a' E.Remove(a) inside = show() .. ' #' .. E.Count() end E.Add(a)", 1, "a",
         "x---- n1 d1 s1 #1", "----- n0 d0 s0", 0},
        // Inside a nested delivery of the same event (turn 1 raises turn 2 at once).
        {"E.Add(function(t) log = log .. 'a' .. t if t == 1 then RaiseAgain(2) end end) "
         "c = function(t) log = log .. 'c' .. t E.Remove(c) inside = show() end E.Add(c) "
         "E.Add(function(t) log = log .. 'd' .. t end)",
         1, "a1a2c2d2d1", "fxf-- n3 d1 s1", "ff--- n2 d0 s0", 1},
        {"E.Add(function(t) log = log .. 'a' .. t if t == 1 then RaiseAgain(2) end E.RemoveAll() end)", 1, "a1a2", "",
         "----- n0 d0 s0", 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Eval(std::string(kSetup) + "E.RemoveAll() log = '' inside = '' " + c.handlers, "show()").substr(0, 1),
                  "f")
            << c.handlers;
        Events::Subscribe<GameCoreEvent::TurnBegin, &CountingListener::OnEvent>(&after);
        after.calls = 0;
        RaiseTurn(c.turn);
        EXPECT_EQ(Eval("", "log"), c.log) << c.handlers;
        if (*c.inside)
        {
            EXPECT_EQ(Eval("", "inside"), c.inside) << c.handlers;
        }
        EXPECT_EQ(Eval("", "show()"), c.shown) << c.handlers;
        EXPECT_EQ(Handle()->m_bSubscribed, c.subscribed) << c.handlers;
        // The system's own walk went on to the native listener after Lua's, and the
        // emptied slot was unlinked at its end.
        EXPECT_GE(after.calls, 1) << c.handlers;
        EXPECT_EQ(LiveTurnBeginListeners(), static_cast<size_t>(c.subscribed) + 1) << c.handlers;
        EXPECT_EQ(Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners->m_uCount,
                  static_cast<uint32_t>(c.subscribed) + 1)
            << c.handlers;
        Events::Unsubscribe<GameCoreEvent::TurnBegin>(
            Events::ListenerDelegate::Bind<&CountingListener::OnEvent>(&after));
    }
    EXPECT_TRUE(g_RemovalReports.empty());
}

TEST_F(LuaEventRemoval, AfterAHandlerErrorRemoveStillCompactsAndUnsubscribes)
{
    ASSERT_EQ(Eval(std::string(kSetup) + "function f(t) inside = show() error('stop') end E.Add(f)", "show()"),
              "f---- n1 d0 s0");
    RaiseTurn(1);
    ASSERT_EQ(g_RemovalReports.size(), 1u);
    // The failed delivery put its dispatching flag back.
    EXPECT_EQ(Eval("", "inside"), "f---- n1 d0 s1");
    EXPECT_EQ(Eval("", "show()"), "f---- n1 d0 s0");
    EXPECT_EQ(Eval("E.Remove(f)", "show()"), "----- n0 d0 s0");
    EXPECT_EQ(Handle()->m_bSubscribed, 0);
    EXPECT_EQ(LiveTurnBeginListeners(), 0u);
}

TEST_F(LuaEventRemoval, ARandomRunFollowsThePlainLuaModel)
{
    // The same seeded run over the bound event and the plain-Lua model (in this VM and under
    // a stock lua5.1): calls, Count, entries and flags agree step by step, no entry below the
    // border is nil, and the object is subscribed exactly when it has entries.
    std::string model, sequence;
    for (auto [name, text] : {std::pair{"event_model.lua", &model}, std::pair{"event_sequence.lua", &sequence}})
    {
        std::ifstream file(ModelFixture(name));
        std::ostringstream read;
        read << file.rdbuf();
        *text = read.str();
        ASSERT_FALSE(text->empty()) << name;
    }
    ASSERT_TRUE(LuaSystem::RunString(m_pThread, model.c_str()));
    ASSERT_TRUE(LuaSystem::RunString(m_pThread, sequence.c_str()));
    g_pWatchedHandle = Handle();
    {
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(m_pThread, &WatchedSubscribed);
        lua_setglobal(m_pThread, "Subscribed");
    }
    const std::string run = "local out = {} RunRandomRemovalSequence(E, H, out, 7, 200, Subscribed, "
                            "function() return Flags(H.event_handle) end) "
                            "bound = table.concat(out, '\\n') "
                            "local M, MH, MF = NewModelEvent() out = {} "
                            "RunRandomRemovalSequence(M, MH, out, 7, 200, function() return #MH > 0 end, MF) "
                            "modelled = table.concat(out, '\\n')";
    const std::string bound = Eval(run, "bound");
    g_pWatchedHandle = nullptr;
    EXPECT_EQ(bound.find("HOLE"), std::string::npos) << bound;
    EXPECT_EQ(bound.find("SUBSCRIPTION"), std::string::npos) << bound;
    EXPECT_EQ(bound.find("KEYS"), std::string::npos) << bound;
    // The run reaches every road: nesting, failures, self-removal and RemoveAll in a handler.
    for (const char* seen : {"[nn", "fail", "s]", "z"})
        EXPECT_NE(bound.find(seen), std::string::npos) << seen;
    EXPECT_EQ(bound, Eval("", "modelled"));

    const std::string command = "lua5.1 -e \"dofile('" + ModelFixture("event_model.lua") + "') dofile('" +
                                ModelFixture("event_sequence.lua") +
                                "') local out = {} local M, MH, MF = NewModelEvent() "
                                "RunRandomRemovalSequence(M, MH, out, 7, 200, function() return #MH > 0 end, MF) "
                                "io.write(table.concat(out, '\\n'))\" 2>/dev/null";
    std::string stock;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            stock.append(buffer, n);
        if (pclose(pipe) != 0)
            stock.clear();
    }
    if (stock.empty())
        GTEST_SKIP() << "lua5.1 is not available";
    EXPECT_EQ(bound, stock);
}

// Game-core handlers hold the record they handle through the two global functions.
class LuaGameCoreReferences : public LuaEventRemoval
{
protected:
    void SetUp() override
    {
        App::RegisterScriptExposures();
        if (!Events::LocalMachineSystem::Get().Descriptors()[2].m_pListeners)
            LocalMachineEventSystem::RegisterEvents();
        if (!Events::SerialSystem::Get().Descriptors()[1].m_pListeners)
            SerialEventSystem::RegisterEvents();
        LuaEventRemoval::SetUp();
    }
    // Posts a TurnBegin record natively and publishes it; returns its sequence number.
    static uint32_t PostAndPublishTurn()
    {
        uint32_t sequence = 0;
        {
            GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(g_EventSystemGameCore.m_Queue,
                                                                        GameCoreEvent::TurnBegin::Data());
            sequence = posted->m_uSequence;
        }
        EventSystem_GameCore::Publish();
        return sequence;
    }
    static int32_t HoldOf(uint32_t sequence)
    {
        const GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, sequence);
        return key ? key->m_iHoldCount : -1000; // -1000: the record has left the queue
    }
};

TEST_F(LuaGameCoreReferences, HandlersHoldAndScriptsReleaseBySequence)
{
    EventSystem_GameCore::Publish();
    ASSERT_EQ(Eval("held = {} holds = 1 "
                   "E.Add(function() for i = 1, holds do held[#held + 1] = ReferenceCurrentGameCoreEvent() end end) "
                   "Events.ExitToMainMenu.Add(function() local r = ReferenceCurrentGameCoreEvent() lm = r end) "
                   "Events.AllUnitsDeselected.Add(function() local r = ReferenceCurrentGameCoreEvent() se = r end)",
                   "ReferenceCurrentGameCoreEvent()"),
              "0");

    // Held: the record stays after its publish and leaves at the next one after the release.
    const uint32_t first = PostAndPublishTurn();
    EXPECT_EQ(Eval("", "held[1]"), std::to_string(first));
    EXPECT_EQ(HoldOf(first), 1);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(first), 1);
    EXPECT_EQ(Eval("ReleaseGameCoreEvent(held[1])", "#held"), "1");
    EXPECT_EQ(HoldOf(first), 0);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(first), -1000);

    // Two references need two releases; a numeric string releases; other values find nothing.
    const uint32_t second = (Eval("holds = 2", "holds"), PostAndPublishTurn());
    EXPECT_EQ(Eval("", "held[2] .. ',' .. held[3]"), std::to_string(second) + "," + std::to_string(second));
    EXPECT_EQ(HoldOf(second), 2);
    Eval("ReleaseGameCoreEvent(held[2]) ReleaseGameCoreEvent({}) ReleaseGameCoreEvent('x') "
         "ReleaseGameCoreEvent(nil) ReleaseGameCoreEvent(0)",
         "nil");
    EXPECT_EQ(HoldOf(second), 1);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(second), 1);
    Eval("ReleaseGameCoreEvent(tostring(held[3]))", "nil");
    EXPECT_EQ(HoldOf(second), 0);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(second), -1000);

    // More releases than references leave the count at 0 and the record free.
    const uint32_t third = (Eval("holds = 1", "holds"), PostAndPublishTurn());
    Eval("ReleaseGameCoreEvent(held[4]) ReleaseGameCoreEvent(held[4]) ReleaseGameCoreEvent(held[4])", "nil");
    EXPECT_EQ(HoldOf(third), 0);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(third), -1000);

    // Past 2^31 scripts receive the sequence read as signed, and both that form and the
    // unsigned one release the record.
    {
        g_EventSystemGameCore.m_Queue.Lock();
        g_EventSystemGameCore.m_Queue.m_uSequenceCounter = 0x80000005u;
        g_EventSystemGameCore.m_Queue.Unlock();
    }
    const uint32_t high = PostAndPublishTurn();
    ASSERT_EQ(high, 0x80000006u);
    EXPECT_EQ(Eval("", "held[5]"), std::to_string(static_cast<int32_t>(high)));
    EXPECT_EQ(HoldOf(high), 1);
    Eval("ReleaseGameCoreEvent(held[5])", "nil");
    EXPECT_EQ(HoldOf(high), 0);
    EventSystem_GameCore::Publish();
    EXPECT_EQ(HoldOf(high), -1000);
    const uint32_t higher = PostAndPublishTurn();
    EXPECT_EQ(HoldOf(higher), 1);
    Eval("ReleaseGameCoreEvent(held[6] + 2^32)", "nil");
    EXPECT_EQ(HoldOf(higher), 0);
    EventSystem_GameCore::Publish();

    // Outside the GameCore publish nothing is current.
    Events::Queue<LocalMachineEvent::ExitToMainMenu>();
    EventSystem_LocalMachine::Publish();
    Events::Queue<SerialEvent::AllUnitsDeselected>();
    EventSystem_Serial::Publish();
    EXPECT_EQ(Eval("", "tostring(lm) .. ',' .. tostring(se) .. ',' .. ReferenceCurrentGameCoreEvent()"), "0,0,0");
    EXPECT_TRUE(g_RemovalReports.empty());

    // Wrong argument counts: reported with the name and the count; no value returned.
    EXPECT_EQ(Eval("", "select('#', ReferenceCurrentGameCoreEvent(1)) .. select('#', ReleaseGameCoreEvent()) .. "
                       "select('#', ReleaseGameCoreEvent(1, 2))"),
              "000");
    ASSERT_EQ(g_RemovalReports.size(), 3u);
    EXPECT_EQ(g_RemovalReports[0],
              "ReferenceCurrentGameCoreEvent could not be called: takes no arguments but received 1.");
    EXPECT_EQ(g_RemovalReports[1], "ReleaseGameCoreEvent could not be called: requires 1 argument but received 0.");
    EXPECT_EQ(g_RemovalReports[2], "ReleaseGameCoreEvent could not be called: requires 1 argument but received 2.");
}
} // namespace LuaEventRemovalTests
