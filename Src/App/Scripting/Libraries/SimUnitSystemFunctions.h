#pragma once
// The "SimUnitSystem" table: scripts read and change how a unit is shown (formation, heading,
// its members' animation, pose, damage and art) through the unit simulation. Argument 1 is
// always the unit; a value that is not a unit makes setters do nothing and getters answer 0 or
// nothing. No function raises an error of its own.
struct lua_State;

namespace SimUnitSystem
{
// Fills the table on top of the stack.
void RegisterLuaFunctions(lua_State* state);
} // namespace SimUnitSystem
