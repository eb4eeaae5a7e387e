// Pushing game-core payloads as Lua handler arguments: every row against payloads that an
// independent writer packs from the event table's field text, the combat and diplomacy maps,
// and plot arguments given as x, y or one value.
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/Lua/LuaEventArgPushers.h"
#include "App/GameCoreSupport/Host/Lua/LuaPlotArgument.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace LuaEventArgPusherTests
{
// Checks how event payloads and plot arguments cross the Lua stack. The first test lets a Python
// script write a payload file and a line of expected values per event, pushes each payload and
// compares the stack as text. The second builds payloads by hand for maps, null or short records
// and unterminated text. The third runs small Lua chunks and reads plot coordinates from what they
// return. Each test owns its state through PusherState, whose Format produces the text the two
// push tests compare.
const std::string kSource = AUREVANT_SOURCE_DIR;

// Owns one Lua state for the length of a test. luaL_newstate opens no standard libraries, so
// chunks run here can use just literals and operators.
struct PusherState
{
    lua_State* state = luaL_newstate();
    ~PusherState() { lua_close(state); }

    // The values above base as one line; fractions (kind f) with 9 digits.
    std::string Format(int base, const char* args) const
    {
        std::string line;
        for (int index = base + 1; index <= lua_gettop(state); ++index)
        {
            // The args text holds one space-separated token per stack slot, and a token's first
            // letter is its kind. When args runs out, kind is the terminator and a number takes
            // the %.10g format.
            while (*args == ' ')
                ++args;
            const char kind = *args;
            while (*args != '\0' && *args != ' ')
                ++args;
            char text[64];
            std::string value;
            switch (lua_type(state, index))
            {
            case LUA_TNUMBER:
                // Ten digits print any 32-bit integer in full, such as 2021161080, and nine are
                // enough to tell any two floats apart.
                std::snprintf(text, sizeof text, kind == 'f' ? "%.9g" : "%.10g", lua_tonumber(state, index));
                break;
            case LUA_TBOOLEAN:
                std::snprintf(text, sizeof text, "%s", lua_toboolean(state, index) ? "true" : "false");
                break;
            case LUA_TSTRING:
                // Strings bypass the 64-byte buffer, because one case below pushes 268 characters.
                value = lua_tostring(state, index);
                break;
            default:
                std::snprintf(text, sizeof text, "%s", lua_typename(state, lua_type(state, index)));
                break;
            }
            if (lua_type(state, index) != LUA_TSTRING)
                value = text;
            line += (line.empty() ? "" : " ") + value;
        }
        return line;
    }
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, not an error, which is why the payload
    // is asserted to be non-empty after loading.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EventArgPushers, EveryRowGivesWhatThePayloadFieldTextHolds)
{
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/event_args_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string expectedPath = folder + "/expected.txt";
    // The script gets the two definition files and the output folder, and its standard output
    // becomes expected.txt. A non-zero exit ends the test before any row is read.
    ASSERT_EQ(GameCoreTest::RunPython(
                  GameCoreTest::Quote(kSource + "/Src/App/Tests/Fixtures/event_args_oracle.py") + " " +
                  GameCoreTest::Quote(kSource + "/Src/App/GameCoreSupport/Host/Lua/GameCoreEventArgs.def") + " " +
                  GameCoreTest::Quote(kSource + "/Libs/Events/Systems/GameCoreEvents.def") + " " +
                  GameCoreTest::Quote(folder) + " > " + GameCoreTest::Quote(expectedPath)),
              0)
        << ReadFile(expectedPath).size();

    PusherState lua;
    std::ifstream expected(expectedPath);
    int rows = 0;
    for (std::string line; std::getline(expected, line);)
    {
        const std::string event = line.substr(0, line.find(' '));
        // A line is the event name, one space, then the arguments. The space must be there even
        // for an event without arguments, since substr throws when its start lies past the end.
        const std::string arguments = line.substr(event.size() + 1);
        Lua::EventArgLayout layout{};
        ASSERT_TRUE(Lua::FindEventArgLayout(event, layout)) << event;
        const std::vector<uint8_t> payload = ReadFile(folder + "/" + event + ".bin");
        ASSERT_FALSE(payload.empty()) << event;
        // With the stack emptied first, its height afterwards must equal the count that
        // PushEventArgs returns.
        lua_settop(lua.state, 0);
        const int pushed = Lua::PushEventArgs(lua.state, layout, payload.data(), payload.size());
        EXPECT_EQ(pushed, lua_gettop(lua.state)) << event;
        EXPECT_EQ(lua.Format(0, Lua::EventArgLayoutArgs(layout)), arguments) << event;
        // Payloads are deleted as they are used, because rmdir at the end removes only an empty
        // folder.
        std::remove((folder + "/" + event + ".bin").c_str());
        ++rows;
    }
    // Empty script output would skip the loop and pass without testing anything.
    EXPECT_GT(rows, 0);
    std::remove(expectedPath.c_str());
    rmdir(folder.c_str());
}

TEST(EventArgPushers, MapsShortAndMissingPayloadsAndUnknownEvents)
{
    PusherState lua;
    Lua::EventArgLayout combat{}, diplomacy{}, turn{}, world{};
    ASSERT_TRUE(Lua::FindEventArgLayout("Combat", combat));
    ASSERT_TRUE(Lua::FindEventArgLayout("DiplomacyStatement", diplomacy));
    ASSERT_TRUE(Lua::FindEventArgLayout("TurnBegin", turn));
    ASSERT_TRUE(Lua::FindEventArgLayout("WorldTextMessage", world));
    Lua::EventArgLayout unused{};
    EXPECT_FALSE(Lua::FindEventArgLayout("NoSuchEvent", unused));
    EXPECT_FALSE(Lua::FindEventArgLayout("", unused));
    EXPECT_STREQ(Lua::EventArgLayoutArgs(Lua::EventArgLayout::Count), "");

    Data::TypedVariantMap combatData;
    combatData.SetInt(5, 42);
    // The payload carries this id, not the map itself, so the entry has to stay in the store until
    // the last combat push below.
    const uint32_t combatId = TypedVariantMapStore::Add(&combatData);
    Data::TypedVariantMap filled;
    filled.SetInt(9, 7);
    Data::TypedVariantMap unfilled;

    // Builds a zeroed 48-byte record with the map id in bytes 40 to 43.
    auto combatPayload = [](uint32_t id) {
        std::vector<uint8_t> bytes(48, 0);
        std::memcpy(bytes.data() + 40, &id, 4);
        return bytes;
    };
    // Puts two integers at bytes 8 and 12 and the map's address at byte 24, where an 8-byte
    // pointer exactly fills the 32 bytes. Only the address is stored, so the maps must outlive the
    // pushes.
    auto diplomacyPayload = [](const Data::TypedVariantMap* map) {
        std::vector<uint8_t> bytes(32, 0);
        const int32_t a = 3, b = -4;
        std::memcpy(bytes.data() + 8, &a, 4);
        std::memcpy(bytes.data() + 12, &b, 4);
        std::memcpy(bytes.data() + 24, &map, sizeof map);
        return bytes;
    };
    std::vector<uint8_t> text(288, 'x'); // no terminator: the text ends with the payload
    struct Case
    {
        const char* what;
        Lua::EventArgLayout layout;
        std::vector<uint8_t> payload;
        bool nullPayload;
        std::string expected;
    };
    // An unfilled map still takes a slot as nil, while a null map pointer pushes no third value.
    // In the text case four 'x' bytes, 0x78787878, read as 2021161080 or as the float
    // 2.01583284e+34. The 268 characters expected from 288 bytes mean the text starts at byte 20.
    const Case cases[] = {
        {"combat with stored data", combat, combatPayload(combatId), false, "table"},
        {"combat without", combat, combatPayload(combatId + 1000), false, ""},
        {"diplomacy, filled map", diplomacy, diplomacyPayload(&filled), false, "3 -4 table"},
        {"diplomacy, unfilled map", diplomacy, diplomacyPayload(&unfilled), false, "3 -4 nil"},
        {"diplomacy, no map", diplomacy, diplomacyPayload(nullptr), false, "3 -4"},
        {"missing record", world, {}, true, "nil nil nil nil nil"},
        {"record too short", turn, std::vector<uint8_t>(6, 1), false, "nil"},
        {"text to the payload's end", world, text, false,
         "2021161080 2.01583284e+34 2021161080 2021161080 " + std::string(268, 'x')},
    };
    for (const Case& c : cases)
    {
        lua_settop(lua.state, 0);
        // A value already on the stack shows that pushing works above whatever is there; hence the
        // minus one below and Format's base of 1.
        lua_pushstring(lua.state, "below");
        // data() of an empty vector need not be null, so the missing record passes nullptr
        // explicitly.
        const int pushed =
            Lua::PushEventArgs(lua.state, c.layout, c.nullPayload ? nullptr : c.payload.data(), c.payload.size());
        EXPECT_EQ(pushed, lua_gettop(lua.state) - 1) << c.what;
        EXPECT_EQ(lua.Format(1, Lua::EventArgLayoutArgs(c.layout)), c.expected) << c.what;
    }

    // The combat map's entries reach the script.
    lua_settop(lua.state, 0);
    const std::vector<uint8_t> payload = combatPayload(combatId);
    ASSERT_EQ(Lua::PushEventArgs(lua.state, combat, payload.data(), payload.size()), 1);
    // Key 5 was set to 42 in combatData, so finding it here shows the pushed table has the stored
    // entries, not just the right type.
    lua_rawgeti(lua.state, 1, 5);
    EXPECT_EQ(lua_tonumber(lua.state, -1), 42);
    lua_settop(lua.state, 0);
    TypedVariantMapStore::ReleaseById(combatId);
}

class PlotArgumentTest : public GameCoreTest::GameCoreFixture
{
};

// One value is taken as a plot index and two as x and y; any other count is refused. The count
// runs from first to the top of the stack, less the trailing values.
TEST_F(PlotArgumentTest, TwoValuesOneIndexOrAnyOtherCount)
{
    PusherState lua;
    int32_t x = -1, y = -1;
    int next = 0;
    // Without a map cached an index gives (0, 0).
    lua_pushnumber(lua.state, 165);
    EXPECT_TRUE(Lua::ReadPlotArgument(lua.state, 1, 0, x, y, next));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    GameCore::GameContext* context = LoadSample();
    ASSERT_NE(context, nullptr);
    GameCore::SetGameInterfaces(context);
    // The expected coordinates are computed from the constant, so the loaded map has to have that
    // same width.
    ASSERT_EQ(GameCore::GetMapWidth(), GameCoreSample::kDefaultMapWidth);
    constexpr int32_t kWidth = GameCoreSample::kDefaultMapWidth;
    struct Case
    {
        const char* what;
        const char* chunk;
        int first;
        int trailing;
        bool read;
        int32_t x, y;
        int next;
    };
    // For "return 3.9, -4, true" with one trailing value, two remain: 3.9 is cut to 3, and next is
    // 3, the index of the trailing value. An index splits into remainder and quotient by the
    // width. A refused read leaves next equal to first.
    const Case cases[] = {
        {"x and y", "return 'skip', 3, 4", 2, 0, true, 3, 4, 4},
        {"x and y, a trailing value", "return 3.9, -4, true", 1, 1, true, 3, -4, 3},
        {"a plot index", "return 165", 1, 0, true, 165 % kWidth, 165 / kWidth, 2},
        {"a plot index, a trailing value", "return 81, 'name'", 1, 1, true, 81 % kWidth, 81 / kWidth, 2},
        {"a table is no plot object", "return {}", 1, 0, true, 0, 0, 2},
        {"NaN and huge", "return 0/0, 1e300", 1, 0, true, 0, -1, 3},
        {"nothing", "return", 1, 0, false, -7, -7, 1},
        {"three values", "return 1, 2, 3", 1, 0, false, -7, -7, 1},
        {"only the trailing value", "return 1", 1, 1, false, -7, -7, 1},
        {"past the top", "return 1, 2", 4, 0, false, -7, -7, 4},
    };
    for (const Case& c : cases)
    {
        lua_settop(lua.state, 0);
        ASSERT_EQ(luaL_dostring(lua.state, c.chunk), 0) << c.what;
        const int top = lua_gettop(lua.state);
        // Values that no successful row expects keep a result left from the previous row from
        // passing as a new one.
        x = y = -7;
        next = -1;
        EXPECT_EQ(Lua::ReadPlotArgument(lua.state, c.first, c.trailing, x, y, next), c.read) << c.what;
        EXPECT_EQ(next, c.next) << c.what;
        // Reading must leave the stack height unchanged, whether or not it succeeds.
        EXPECT_EQ(lua_gettop(lua.state), top) << c.what;
        if (c.read)
        {
            EXPECT_EQ(x, c.x) << c.what;
            EXPECT_EQ(y, c.y) << c.what;
        }
    }
}
} // namespace LuaEventArgPusherTests
