// The blocks seen from a C plugin, the Lua entry points and the statement readers.
#include "EventsTestSupport.h"

#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Lua/GameCoreEventLua.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaVM/LuaVM.h"

#include <dlfcn.h>

#include <string>

// Calls into a library loaded at run time through two functions looked up by name. One copies five
// words about the last game core event into a buffer; the other writes local machine records with
// a chosen number and two sizes. Both sides must agree on the layout of the blocks for the values
// below to match.
TEST(LayoutPlugin, ReachesTheBlocksThroughTheExports)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    void* plugin = ::dlopen(EVENTS_LAYOUT_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto readLast = reinterpret_cast<int (*)(uint32_t*)>(::dlsym(plugin, "plugin_read_last_gamecore"));
    auto writeLocal =
        reinterpret_cast<int (*)(uint32_t, uint32_t, uint32_t)>(::dlsym(plugin, "plugin_write_localmachine"));
    ASSERT_TRUE(readLast && writeLocal);

    GameCoreEventKey key = GameCoreEventKey::Default();
    key.m_uOrderFlags = GameCoreEventKey::ORDER_STOP_BEHIND;
    key.m_iHoldCount = 3;
    // Copied out of the inner scope because `posted` is gone by the time the plugin reads the
    // record.
    uint32_t sequence;
    {
        GameCoreEventQueue::Posted<GameCoreEvent::TurnBegin> posted(g_EventSystemGameCore.m_Queue,
                                                                    GameCoreEvent::TurnBegin::Data(), &key);
        sequence = posted->m_uSequence;
    }
    uint32_t out[5] = {};
    ASSERT_EQ(readLast(out), 1);
    EXPECT_EQ(out[0], GameCoreEvent::TurnBegin::kNumber);
    EXPECT_EQ(out[1], sequence);
    EXPECT_EQ(out[2], sequence);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[4], 8u);
    EventSystem_GameCore::Publish();

    // Records written by layout: one of a free number and one with size 0 around real ones.
    struct Counter
    {
        int m_iCount = 0;
        void OnEvent(const void*) { ++m_iCount; }
    } counter;
    Events::Subscribe<LocalMachineEvent::BeginGameView, &Counter::OnEvent>(&counter);
    ASSERT_EQ(writeLocal(LocalMachineEvent::BeginGameView::kNumber, 128, 128), 1);
    ASSERT_EQ(writeLocal(36, 128, 128), 1);
    ASSERT_EQ(writeLocal(LocalMachineEvent::BeginGameView::kNumber, 128, 128), 1);
    ASSERT_EQ(writeLocal(LocalMachineEvent::BeginGameView::kNumber, 0, 128), 1);
    ASSERT_EQ(writeLocal(LocalMachineEvent::BeginGameView::kNumber, 128, 128), 1);
    EventSystem_LocalMachine::Publish();
    // Of the five writes, the first and third are counted. Number 36 is skipped, and the size 0
    // record ends the walk, so the intact record behind it is not delivered: 2, not 3.
    EXPECT_EQ(counter.m_iCount, 2);
    // The counter is a local, so it has to be unsubscribed before the test returns. The delegate
    // is built again from the same method and object, which is enough to match the subscribed one.
    Events::Unsubscribe<LocalMachineEvent::BeginGameView>(Events::ListenerDelegate::Bind<&Counter::OnEvent>(&counter));
    ::dlclose(plugin);
}

namespace
{

struct LuaState
{
    // The standard libraries are opened with the state because the scripts below use `select`.
    lua_State* m_pState = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        return state;
    }();
    ~LuaState() { lua_close(m_pState); }
    // Runs a chunk; returns its error text or "".
    std::string Run(const char* chunk)
    {
        // On failure Lua leaves the message on top of the stack. It is copied into a string before
        // the pop, since a popped Lua string may be collected.
        if (luaL_dostring(m_pState, chunk) != 0)
        {
            std::string error = lua_tostring(m_pState, -1);
            lua_pop(m_pState, 1);
            return error;
        }
        return "";
    }
    // Reads a global as a number and leaves the stack as it was. A nil or other value that is no
    // number reads as 0.
    double Global(const char* name)
    {
        lua_getglobal(m_pState, name);
        const double value = lua_tonumber(m_pState, -1);
        lua_pop(m_pState, 1);
        return value;
    }
};

// File-level because the listener that writes it is a plain function without captures. 0 stands
// for no event held yet.
uint32_t s_uScriptHeld = 0;

} // namespace

TEST(GameCoreLua, HoldAndReleaseFromScripts)
{
    EventsTest::EnsureRegistered();
    EventsTest::DrainAll();
    TypeExposures::GlobalRegistry& table = TypeExposures::GetGlobalRegistry();
    // The shared table may hold entries from elsewhere, so the two new ones are found relative to
    // this count, at `before` and `before + 1`.
    const uint64_t before = table.m_uEntryCount;
    ASSERT_TRUE(Events::RegisterGameCoreLuaFunctions());
    ASSERT_EQ(table.m_uEntryCount, before + 2);
    EXPECT_EQ(table.m_aEntries[before].m_iIndex, -1);

    LuaState lua;
    TypeExposures::InstallGlobalFunctions(lua.m_pState);
    for (const auto& [index, expected] : {std::pair{before, "int ReferenceCurrentGameCoreEvent( void )"},
                                          std::pair{before + 1, "void ReleaseGameCoreEvent( uint )"}})
    {
        // The description is pushed onto the Lua stack. It is compared before the pop because the
        // pointer is good only while the string stays there.
        table.m_aEntries[index].m_pfnDescribe(lua.m_pState);
        EXPECT_STREQ(lua_tostring(lua.m_pState, -1), expected);
        lua_pop(lua.m_pState, 1);
    }

    // Wrong argument counts: the messages, no value, nothing changes.
    {
        EventsTest::LogCapture log(u"Lua.log");
        // `select('#', ...)` counts results, so 0 means the refused call returned nothing at all;
        // a returned nil would count as 1.
        EXPECT_EQ(lua.Run("r = select('#', ReferenceCurrentGameCoreEvent(1))"), "");
        EXPECT_EQ(lua.Global("r"), 0);
        // Both calls share one chunk, so the second runs only because the first logs its message
        // without raising a Lua error.
        EXPECT_EQ(lua.Run("ReleaseGameCoreEvent(1, 2) ReleaseGameCoreEvent()"), "");
        EXPECT_EQ(log.CountContaining(
                      "ReferenceCurrentGameCoreEvent could not be called: takes no arguments but received 1."),
                  1u);
        EXPECT_EQ(log.CountContaining("ReleaseGameCoreEvent could not be called: requires 1 argument but received 2."),
                  1u);
        EXPECT_EQ(log.CountContaining("ReleaseGameCoreEvent could not be called: requires 1 argument but received 0."),
                  1u);
    }
    EXPECT_EQ(lua.Run("outside = ReferenceCurrentGameCoreEvent()"), "");
    EXPECT_EQ(lua.Global("outside"), 0);

    // A listener that holds through the script function.
    static lua_State* s_pState = nullptr;
    s_pState = lua.m_pState;
    // The unary plus turns the lambda into a plain function pointer. That works only without
    // captures, so the Lua state and the result go through statics.
    const Events::ListenerDelegate listener(+[](const void*) {
        luaL_dostring(s_pState, "held = ReferenceCurrentGameCoreEvent()");
        lua_getglobal(s_pState, "held");
        s_uScriptHeld = uint32_t(lua_tonumber(s_pState, -1));
        lua_pop(s_pState, 1);
    });
    Events::Subscribe<GameCoreEvent::PhaseBegin>(listener);
    g_EventSystemGameCore.m_Queue.PostPhaseBegin(GameCoreEvent::PhaseBegin::Data());
    g_EventSystemGameCore.m_Queue.Unlock();
    EventSystem_GameCore::Publish();
    ASSERT_NE(s_uScriptHeld, 0u);
    // The event can still be found by its sequence number after the publish, with the one hold the
    // script took inside the listener.
    GameCoreEventKey* key = GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, s_uScriptHeld);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_iHoldCount, 1);
    EXPECT_EQ(lua.Run("ReleaseGameCoreEvent(held)"), "");
    EXPECT_EQ(key->m_iHoldCount, 0);
    // Removed while the Lua state is still open, because the listener would otherwise run its
    // chunk through a pointer to a closed state.
    Events::Unsubscribe<GameCoreEvent::PhaseBegin>(listener);
    EventSystem_GameCore::Publish();

    // A full table adds nothing.
    const uint64_t count = table.m_uEntryCount;
    // Only the count is raised, so the registry looks full without being filled. It is put back at
    // the end because the table is shared by the whole process.
    table.m_uEntryCount = TypeExposures::GlobalRegistry::kCapacity;
    EXPECT_FALSE(Events::RegisterGameCoreLuaFunctions());
    EXPECT_EQ(table.m_uEntryCount, TypeExposures::GlobalRegistry::kCapacity);
    table.m_uEntryCount = count;
}

TEST(DiplomacyStatement, Readers)
{
    GameCoreEvent::DiplomacyStatement::Data payload;
    const GameCoreEvent::DiplomacyStatementData& statement = payload.m_Statement;
    // Without a map the readers fall back to fixed values: -1 for A, B and the kind, 0 for C, and
    // false for the flag. An empty map gives A a different answer, 0.
    EXPECT_EQ(statement.m_pValues, nullptr);
    EXPECT_EQ(statement.GetValueA(), -1);
    EXPECT_EQ(statement.GetValueB(), -1);
    EXPECT_EQ(statement.GetValueC(), 0);
    EXPECT_FALSE(statement.GetFlag());
    EXPECT_EQ(statement.GetStatementKind(), -1);

    Data::TypedVariantMap map;
    payload.m_Statement.m_pValues = &map;
    EXPECT_EQ(statement.GetValueA(), 0); // missing values read 0
    EXPECT_FALSE(statement.GetFlag());
    map.SetInt(0x9c594aff, 7);
    map.SetUInt64(0x18383f56, 0x100000009ull);
    map.SetFloat(0x9ec5f4e8, 2.5f); // not an integer kind
    map.SetInt(0x27035944, 4);
    map.SetInt(0xbaef29be, 0x1234);
    EXPECT_EQ(statement.GetValueA(), 7);
    // The stored number is 2^32 + 9, and the reader keeps its low 32 bits, which are 9.
    EXPECT_EQ(statement.GetValueB(), 9);
    // The map holds the float 2.5 under this key. It is not rounded to 2 but reads like a missing
    // value.
    EXPECT_EQ(statement.GetValueC(), 0);
    EXPECT_TRUE(statement.GetFlag());
    EXPECT_EQ(statement.GetStatementKind(), 0x1234);
    // The low 32 bits of 2^40 are zero, so a true flag shows that the value is tested at its full
    // width and not cut to 32 bits first.
    map.SetInt64(0x27035944, int64_t(1) << 40);
    EXPECT_TRUE(statement.GetFlag());
    map.SetBool(0x27035944, false);
    EXPECT_FALSE(statement.GetFlag());
}
