// Reading the script arguments of game-core event calls: every reader, short and hostile
// argument lists, and the fixed-point movement values.
#include "App/GameCoreSupport/Host/Lua/LuaEventArgReaders.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace LuaEventArgReaderTests
{
// One Lua state serves all cases of a test, so Read has to clear whatever the previous chunk left
// on the stack.
struct ReaderState
{
    lua_State* state = luaL_newstate();
    ~ReaderState() { lua_close(state); }

    // Runs a chunk that returns the arguments and reads them as the event's reader does.
    std::vector<int32_t> Read(const char* eventName, const std::string& chunk)
    {
        Lua::EventArgReader reader{};
        EXPECT_TRUE(Lua::FindEventArgReader(eventName, reader)) << eventName;
        // Emptying the stack puts the chunk's first result at index 1, which is where
        // ReadEventArgs is told to start.
        lua_settop(state, 0);
        EXPECT_EQ(luaL_dostring(state, chunk.c_str()), 0) << chunk;
        const int top = lua_gettop(state);
        const Lua::EventArgValues values = Lua::ReadEventArgs(state, 1, reader);
        // The reader must leave the stack height as it found it, even for missing or odd
        // arguments.
        EXPECT_EQ(lua_gettop(state), top);
        // Only the first count entries are compared, so an event with two fields yields a vector
        // of two whatever the chunk returned.
        return {values.values, values.values + values.count};
    }
};

TEST(EventArgReaders, EveryReaderWithShortLongAndOddArguments)
{
    struct Case
    {
        const char* event;
        const char* chunk;
        std::vector<int32_t> expected;
    };
    // Missing arguments read as 0 and surplus ones are ignored. Fractions are cut toward zero:
    // -7.9 gives -7. A 16-bit field wraps: 65537 becomes 1 and -32769 becomes 32767, while a
    // 32-bit field keeps 65537. Movement values are scaled by 256 and cut: 2.5 gives 640, and 0.1
    // gives 25 from 25.6. Flags collapse to 0 or 1, so 7 reads as 1.
    const Case cases[] = {
        {"UnitMoveComplete", "return 0, 65537, 3, 4", {0, 65537, 3, 4}},
        {"UnitMoveComplete", "return 65537, 0", {1, 0, 0, 0}},
        {"UnitMoveComplete", "return 0, 0", {0, 0, 0, 0}},
        {"UnitMoveComplete", "return", {0, 0, 0, 0}},
        {"BuildingAddedToMap", "return 1, 2, 3, 4, 5, 7", {1, 2, 3, 4, 5, 1}},
        {"BuildingAddedToMap", "return 1, 2, 3, 4, 5, 0", {1, 2, 3, 4, 5, 0}},
        {"WonderCompleted", "return 1, 2, 3, 4, 5, true", {1, 2, 3, 4, 5, 1}},
        {"CityFocusChanged", "return 40000, -7.9", {40000 - 65536, -7}},
        {"RouteChanged", "return -1.5, 2.99", {-1, 2}},
        {"UnitMovementPointsChanged", "return 1, 2, 2.5", {1, 2, 640}},
        {"UnitMovementPointsRestored", "return 1, 2, -2.5", {1, 2, -640}},
        {"UnitMovementPointsChanged", "return 1, 2, 0.1", {1, 2, 25}},
        {"UnitMovementPointsChanged", "return 1, 2, 0/0", {1, 2, 0}},
        {"UnitPromoted", "return -32769, 3, 4", {32767, 3, 4}},
        {"UnitKilledInCombat", "return 1, 10, 2, 20", {1, 10, 2, 20}},
        {"UnitKilledInCombat", "return 1, 10, 2, 20, 99, 100", {1, 10, 2, 20}},
        // NaN and values beyond 32 bits read as INT32_MIN; the int16 field keeps its low bits.
        {"RouteAddedToMap", "return 0/0, 1e300", {INT_MIN, INT_MIN}},
        {"UnitTeleported", "return 0/0, 4294967295, -1e300, 2^31", {0, -1, INT_MIN, INT_MIN}},
        // Non-number arguments read as 0; numeric strings are not numbers here.
        {"UnitMoveComplete", "return nil, {}, print, '7'", {0, 0, 0, 0}},
        {"UnitMoveComplete",
         "return io and io.stdout or coroutine.create(print), string.rep('9', 1048576), 5",
         {0, 0, 5, 0}},
        {"BuildingChanged", "return {}, {}, {}, {}, {}, {}", {0, 0, 0, 0, 0, 0}},
    };
    ReaderState lua;
    // The chunks use print, io, coroutine and string; without the libraries those names would be
    // nil and some chunks would fail to run.
    luaL_openlibs(lua.state);
    for (const Case& c : cases)
    {
        EXPECT_EQ(lua.Read(c.event, c.chunk), c.expected) << c.event << " " << c.chunk;
    }
}

TEST(EventArgReaders, TableNamesEveryEventOnceWithItsKinds)
{
    // One letter per argument, in order, so the string's length is also the argument count. The f
    // is the movement value scaled by 256, and the b is a flag read as 0 or 1.
    const struct
    {
        const char* event;
        const char* kinds;
    } rows[] = {
        {"WonderCompleted", "iiiiib"},    {"UnitRemovedFromMap", "si"},          {"DiplomacyStatement", "ii"},
        {"CityInitialized", "siii"},      {"UnitMovementPointsRestored", "sif"}, {"UnitUpgraded", "sii"},
        {"UnitFormationChanged", "sisi"},
    };
    for (const auto& row : rows)
    {
        Lua::EventArgReader reader{};
        ASSERT_TRUE(Lua::FindEventArgReader(row.event, reader)) << row.event;
        EXPECT_STREQ(Lua::EventArgReaderKinds(reader), row.kinds) << row.event;
    }
    Lua::EventArgReader reader{};
    // An unknown name is reported by the return value, so callers must test it before using the
    // reader.
    EXPECT_FALSE(Lua::FindEventArgReader("Combat", reader));
    EXPECT_FALSE(Lua::FindEventArgReader("", reader));
    // Count is one past the last reader; it must give an empty string, not an entry beyond the
    // table.
    EXPECT_STREQ(Lua::EventArgReaderKinds(Lua::EventArgReader::Count), "");
}
} // namespace LuaEventArgReaderTests
