/*
 * Joins the enum and key lists into one constant table at compile time and writes it into a Lua
 * library table on request.
 */
#include "KilnUI/Lua/UIEnums.h"

#include "LuaSystem/EnumTables.h"

#include <iterator>

namespace KilnUI
{
namespace
{
constexpr LuaSystem::EnumRow kRows[] = {
#define UI_ENUM(table, name, value) {#table, name, value},
#include "KilnUI/Lua/UIEnums.def"
#undef UI_ENUM
#define KEY(name, value) {"Keys", name, value},
#include "KilnUI/Lua/Keys.def"
#undef KEY
};

// Counts the key rows alone, since kRows also holds the other tables.
constexpr int kKeyRows = 0
#define KEY(name, value) +1
#include "KilnUI/Lua/Keys.def"
#undef KEY
    ;
} // namespace

const char* UIEnumsLibraryName()
{
    return "UIEnumsLibrary";
}

void FillUIEnums(lua_State* state)
{
    LuaSystem::FillEnumTables(state, -1, kRows, std::size(kRows));
}

int KeyAssignmentCount()
{
    return kKeyRows;
}
} // namespace KilnUI
