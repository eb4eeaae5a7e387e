// Squeezing removed entries out of an event object's handler table, and releasing the
// handle's native listener when no handler is left.
#include "LuaSystem/Events/EventHandlers.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/Tests/LuaTestSupport.h"

#include <cstring>
#include <string>

namespace
{
struct CompactionTestBlock
{
    uint8_t subscribed;
};
int g_CompactionReleases = 0;

void CompactionTestRelease(void* block)
{
    auto* handle = static_cast<CompactionTestBlock*>(block);
    if (handle->subscribed)
        ++g_CompactionReleases;
    handle->subscribed = 0;
}

// Compact(t): compacts t in place, over the block t.event_handle holds (or none).
int CompactionTestCompact(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int top = lua_gettop(state);
    void* block = LuaSystem::LuaEvent::FindHandleBlock(state, 1);
    LuaSystem::LuaEvent::CompactHandlers(state, 1, block, &CompactionTestRelease);
    lua_pushboolean(state, lua_gettop(state) == top);
    return 1;
}

// NewHandle(subscribed, dispatching, dirty): a handle block as the table's "event_handle",
// of the size every handle block has at least.
int CompactionTestHandle(lua_State* state)
{
    void* memory = lua_newuserdata(state, LuaSystem::kMinimumHandleBlockSize);
    std::memset(memory, 0, LuaSystem::kMinimumHandleBlockSize);
    static_cast<CompactionTestBlock*>(memory)->subscribed = lua_toboolean(state, 1) ? 1 : 0;
    LuaSystem::FlagsOf(memory)->dispatching = static_cast<uint8_t>(luaL_optnumber(state, 2, 0));
    LuaSystem::FlagsOf(memory)->dirty = static_cast<uint8_t>(luaL_optnumber(state, 3, 0));
    return 1;
}

int CompactionTestSubscribed(lua_State* state)
{
    lua_pushboolean(state, static_cast<CompactionTestBlock*>(lua_touserdata(state, 1))->subscribed != 0);
    return 1;
}

// SmallBlock(): a userdata too small to hold the flags.
int CompactionTestSmallBlock(lua_State* state)
{
    std::memset(lua_newuserdata(state, 3), 0, 3);
    return 1;
}

// Flags(h): "dispatching|dirty" of a handle block.
int CompactionTestFlags(lua_State* state)
{
    const LuaSystem::DispatchFlags* flags = LuaSystem::FlagsOf(lua_touserdata(state, 1));
    lua_pushfstring(state, "%d|%d", int(flags->dispatching), int(flags->dirty));
    return 1;
}

// Renders positions 1..6 (a, b, c for the three functions, {a,2} for a counted one), the
// length and the flags of the table's handle block.
constexpr const char* kCompactionHelpers = R"(
a = function() end b = function() end c = function() end
function Show(t)
  local out = {}
  for i = 1, 6 do
    local v = rawget(t, i)
    if v == a then out[i] = 'a' elseif v == b then out[i] = 'b' elseif v == c then out[i] = 'c'
    elseif type(v) == 'table' then out[i] = '{' .. (v[1] == a and 'a' or '?') .. ',' .. tostring(v[2]) .. '}'
    else out[i] = tostring(v) end
  end
  return table.concat(out, ' ') .. '|' .. #t .. '|' .. (t.event_handle and Flags(t.event_handle) or 'none')
end
)";

class EventCompaction : public LuaTest::ScriptSystemTest
{
protected:
    void SetUp() override
    {
        ScriptSystemTest::SetUp();
        {
            LuaSystem::ScopedLock lock;
            lua_register(Main(), "Compact", &LuaSystem::Guarded<CompactionTestCompact>);
            lua_register(Main(), "NewHandle", &LuaSystem::Guarded<CompactionTestHandle>);
            lua_register(Main(), "IsSubscribed", &LuaSystem::Guarded<CompactionTestSubscribed>);
            lua_register(Main(), "Flags", &LuaSystem::Guarded<CompactionTestFlags>);
            lua_register(Main(), "SmallBlock", &LuaSystem::Guarded<CompactionTestSmallBlock>);
        }
        ASSERT_TRUE(Run(kCompactionHelpers));
    }
};

TEST_F(EventCompaction, RemovedEntriesLeaveInOrderAndAnEmptyTableReleasesItsHandle)
{
    struct Case
    {
        const char* name;
        const char* table; // Lua constructor; the handle is subscribed
        const char* flags; // dispatching, dirty
        const char* expected;
        int releases;
    };
    const Case cases[] = {
        {"dirty flag 0: nothing moves", "{a, false, b}", "0, 0", "a false b nil nil nil|3|0|0", 0},
        {"dispatch running: nothing moves, stays dirty, stays subscribed", "{false, false}", "1, 1",
         "false false nil nil nil nil|2|1|1", 0},
        {"removed entries squeezed out in order", "{a, false, b, false, c}", "0, 1", "a b c nil nil nil|3|0|0", 0},
        {"a leading removed entry", "{false, a}", "0, 1", "a nil nil nil nil nil|1|0|0", 0},
        {"a counted entry is live and moves", "{false, {a, 2}, b}", "0, 1", "{a,2} b nil nil nil nil|2|0|0", 0},
        {"no removed entry: unchanged, flag cleared", "{a, b}", "0, 1", "a b nil nil nil nil|2|0|0", 0},
        {"every entry removed: empty and released", "{false, false, false}", "0, 1", "nil nil nil nil nil nil|0|0|0",
         1},
    };
    for (const Case& c : cases)
    {
        g_CompactionReleases = 0;
        const std::string script = std::string("t = ") + c.table + " h = NewHandle(true, " + c.flags +
                                   ") t.event_handle = h kept = Compact(t) "
                                   "shown = Show(t) subscribed = IsSubscribed(h)";
        ASSERT_TRUE(Run(script.c_str())) << c.name << AllReports();
        EXPECT_EQ(Global("shown"), c.expected) << c.name;
        EXPECT_EQ(Global("kept"), "true") << c.name;
        EXPECT_EQ(g_CompactionReleases, c.releases) << c.name;
        EXPECT_EQ(Global("subscribed"), c.releases ? "false" : "true") << c.name;
    }

    // A table that never had a handler releases a handle that was never subscribed: nothing
    // to take off. Without a handle block (none, or a userdata too small to hold the flags)
    // nothing moves and nothing is released; the table never holds a flag of its own.
    g_CompactionReleases = 0;
    ASSERT_TRUE(Run("t = {} t.event_handle = NewHandle(false, 0, 1) Compact(t) u = {false, a} Compact(u) "
                    "v = {false, a} v.event_handle = SmallBlock() Compact(v) "
                    "shown = Show(t) .. ';' .. Show(u) .. ';' .. tostring(v[1]) .. #v "
                    "keys = tostring(rawget(t, -1)) .. tostring(rawget(t, -2))"));
    EXPECT_EQ(Global("shown"), "nil nil nil nil nil nil|0|0|0;false a nil nil nil nil|2|none;false2");
    EXPECT_EQ(Global("keys"), "nilnil");
    EXPECT_EQ(g_CompactionReleases, 0);
}
} // namespace
