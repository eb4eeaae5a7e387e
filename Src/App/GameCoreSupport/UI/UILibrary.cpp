/*
 * UI.functions.def is expanded twice: into rows of name and guarded function, which Create turns
 * into closures in a new Lua table, and into the plain name list FunctionNames hands out. Both
 * come from the same list, so their order and length agree.
 */
#include "App/GameCoreSupport/UI/UILibrary.h"

#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"

#include <iterator>

namespace App::UILibrary
{
namespace
{
struct Row
{
    const char* name;
    lua_CFunction function;
};

constexpr Row kRows[] = {
#define UI_FUNCTION(name, function, group) {#name, &LuaSystem::Guarded<UIFunctions::function>},
#include "App/GameCoreSupport/UI/UI.functions.def"
#undef UI_FUNCTION
};

constexpr const char* kNames[] = {
#define UI_FUNCTION(name, function, group) #name,
#include "App/GameCoreSupport/UI/UI.functions.def"
#undef UI_FUNCTION
};
} // namespace

int Create(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kRows)));
    for (const Row& row : kRows)
    {
        // The closure is on top and the table below it at -2; lua_setfield pops the closure.
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        lua_setfield(state, -2, row.name);
    }
    return 1;
}

const char* const* FunctionNames(int& count)
{
    count = static_cast<int>(std::size(kNames));
    return kNames;
}
} // namespace App::UILibrary
