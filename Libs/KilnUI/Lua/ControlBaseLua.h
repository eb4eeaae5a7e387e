#pragma once
// ControlBase in Lua: its type name, instance push and the registration of its type (run
// once from the start-up registration list, before the VM starts).
struct lua_State;

namespace KilnUI
{
class ControlBase;

inline constexpr const char* kControlBaseTypeName = "ControlBase";

void PushControlBase(lua_State* state, ControlBase* control);
// Names the type and fills its method entries; later calls do nothing.
void RegisterControlBaseLuaType();
} // namespace KilnUI
