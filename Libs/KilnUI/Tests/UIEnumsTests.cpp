// The UI's constants for scripts.
#include "KilnUI/Lua/UIEnums.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <string>

namespace UIEnumsTests
{
// Fills a bare Lua state with the UI's enum tables and compares sample entries, the number of key
// names and a second fill. Field needs the library table on top of the stack and pops the two
// values it pushes, so calls can follow one another. An entry that is missing or not a number
// comes back as -999, which none of the expected values equals.
double Field(lua_State* state, const char* table, const char* name)
{
    lua_getfield(state, -1, table);
    lua_getfield(state, -1, name);
    const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -999.0;
    lua_pop(state, 2);
    return value;
}

TEST(UIEnums, LibraryTablesAndKeys)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(KilnUI::UIEnumsLibraryName(), "UIEnumsLibrary");
    lua_newtable(state);
    KilnUI::FillUIEnums(state);
    // The fill writes into the table on top of the stack and has to leave just that table there,
    // since the reads below use index -1.
    EXPECT_EQ(lua_gettop(state), 1);

    // Two names may share a number: VK_ALT and VK_MENU are both 108, VK_SLEEP and VK_OEM_5 both
    // 95.
    const struct
    {
        const char* table;
        const char* name;
        double value;
    } cases[] = {
        {"ButtonStates", "eSelectedDown", 6},
        {"Mouse", "eDblTap", 7},
        {"Drag", "eDrop", 2},
        {"KeyEvents", "KeyUp", 1},
        {"MouseEvents", "MouseFirst", 12},
        {"MouseEvents", "MouseMove", 12},
        {"MouseEvents", "MouseLast", 23},
        {"MouseEvents", "PointerUpdate", 28},
        {"Gestures", "Any", 288},
        {"Keys", "A", 1},
        {"Keys", "Z", 26},
        {"Keys", "0", 27},
        {"Keys", "9", 36},
        {"Keys", "VK_SPACE", 100},
        {"Keys", "VK_ALT", 108},
        {"Keys", "VK_MENU", 108},
        {"Keys", "VK_NUMPAD9", 46},
        {"Keys", "VK_F24", 76},
        {"Keys", "VK_SLEEP", 95},
        {"Keys", "VK_OEM_5", 95},
        {"Keys", "VK_OEM_CLEAR", 254},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Field(state, c.table, c.name), c.value) << c.table << "." << c.name;

    // 187 assignments, VK_SPACE twice: 186 names.
    EXPECT_EQ(KilnUI::KeyAssignmentCount(), 187);
    lua_getfield(state, -1, "Keys");
    int names = 0;
    lua_pushnil(state);
    while (lua_next(state, -2))
    {
        ++names;
        // Pops the value and keeps the key, which lua_next needs to find the next pair. After the
        // last pair nothing is pushed, so the Keys table is on top again.
        lua_pop(state, 1);
    }
    EXPECT_EQ(names, 186);
    lua_pop(state, 1);

    // Filling again keeps the sub-tables (and what a script added to them).
    lua_getfield(state, -1, "Keys");
    const void* keys = lua_topointer(state, -1);
    lua_pushinteger(state, 5);
    lua_setfield(state, -2, "Mine");
    lua_pop(state, 1);
    KilnUI::FillUIEnums(state);
    lua_getfield(state, -1, "Keys");
    EXPECT_EQ(lua_topointer(state, -1), keys);
    lua_getfield(state, -1, "Mine");
    EXPECT_EQ(lua_tointeger(state, -1), 5);
    lua_close(state);
}
} // namespace UIEnumsTests
