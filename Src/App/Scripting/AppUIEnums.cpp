/*
 * Expands AppUIEnums.def through two macros, one for plain values and one for hashed names, into a
 * constant row table, and writes the rows into the Lua table on top of the stack.
 */
#include "App/Scripting/AppUIEnums.h"

#include "GameCore/GameCore_Hash.h"
#include "LuaSystem/EnumTables.h"

#include <cstdint>
#include <iterator>

namespace App
{
namespace
{
constexpr double HashedName(const char* text)
{
    // Hashes with the top bit set turn negative: 2247073624 becomes -2047893672, the CURSOR_NORMAL
    // value asserted below.
    return static_cast<double>(static_cast<int32_t>(GameCore::MakeHashConstexpr(text)));
}

constexpr LuaSystem::EnumRow kRows[] = {
#define ENUM_VALUE(table, field, value) {#table, field, static_cast<double>(value)},
#define ENUM_HASH(table, prefix, field) {#table, field, HashedName(prefix field)},
#include "App/Scripting/AppUIEnums.def"
#undef ENUM_VALUE
#undef ENUM_HASH
};
// The cursor code identifies cursors by these numbers.
static_assert(HashedName("CURSOR_NORMAL") == -2047893672.0 && HashedName("CURSOR_WAIT") == 547071007.0 &&
              HashedName("CURSOR_RANGE_ATTACK") == -46722710.0);
} // namespace

const char* AppUIEnumsLibraryName()
{
    return "AppUIEnumsLibrary";
}

void FillAppUIEnums(lua_State* state)
{
    LuaSystem::FillEnumTables(state, -1, kRows, std::size(kRows));
}
} // namespace App
