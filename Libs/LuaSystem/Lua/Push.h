#pragma once
// Putting handles back on a Lua stack. A handle made in another thread of the same VM is
// fetched from the shared registry; one of another VM (or from before the VM is ready) is
// reported and pushed as nil.
struct lua_State;

namespace Lua
{
class Object;

void PushObject(lua_State* state, const Object& object);
// As PushObject; in the same state a handle that does not hold a table pushes nil.
void PushTable(lua_State* state, const Object& table);
// As PushObject; in the same state a handle that does not hold a function pushes nil.
void PushFunction(lua_State* state, const Object& function);
// A string or number as it is, anything else as the empty string; from another state the
// handle's text.
void PushString(lua_State* state, const Object& object);
} // namespace Lua
