#pragma once
// Lua 5.1's pattern matcher recurses once per quantified pattern item without any limit, so
// a long pattern overflows the C stack. string.find, match, gmatch and gsub of the main
// state (which every thread and the string metatable reach) are wrapped: a pattern with more
// than kMaxPatternQuantifiers of '?', '*', '+' and '-' raises "pattern too complex" before
// the original runs. find with `plain` true is not checked.
struct lua_State;

namespace LuaSystem
{
constexpr int kMaxPatternQuantifiers = 5000;
void InstallPatternGuard(lua_State* mainState);
} // namespace LuaSystem
