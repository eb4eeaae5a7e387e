// The PullDownControl Lua type, based on "ControlBase".
#include "KilnUI/Controls/PullDown/PullDownControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
int LuaPullDownBuildEntry(lua_State* state)
{
    // Fewer than self, name and table: nothing happens, nothing is said.
    if (lua_gettop(state) < 3)
        return 0;
    PullDownControl* self = TypeExposures::ToObject<PullDownControl>(state, 1);
    if (!self)
    {
        TypeExposures::ReportNullObject("PullDownControl::BuildEntry");
        return 0;
    }
    const char* name = lua_tostring(state, 2);
    const Lua::Table table(state, 3);
    ControlBase* built = self->BuildEntry(name, table);
    if (!built)
    {
        lua_pushnil(state);
        return 1;
    }
    TypeExposures::PushInstance<ControlBase>(state, built);
    return 1;
}

int LuaPullDownGetButton(lua_State* state)
{
    if (lua_gettop(state) != 1)
    {
        TypeExposures::ReportArgumentCount("PullDownControl::GetButton", lua_gettop(state), 0);
        return 0;
    }
    PullDownControl* self = TypeExposures::ToObject<PullDownControl>(state, 1);
    if (!self)
    {
        TypeExposures::ReportNullObject("PullDownControl::GetButton");
        return 0;
    }
    ControlBase* button = self->GetButtonControl();
    if (!button)
        return 0;
    // Typed as the button's own class.
    button->PushSelf(state);
    return 1;
}

namespace PullDownRows
{
using VoidVoid = void (PullDownControl::*)();
using GridVoid = GridControl* (PullDownControl::*)();
using PanelVoid = ScrollPanelControl* (PullDownControl::*)();
using StackVoid = StackControl* (PullDownControl::*)();
using BoolVoid = bool (PullDownControl::*)();
using VoidFunction = void (PullDownControl::*)(const Lua::Function&);
using VoidBool = void (PullDownControl::*)(bool);
#define PULLDOWN_METHOD(luaName, member, kind, constness)                                                    \
    KILN_TYPE_ROW(PullDownControl, luaName, member, kind, constness)
#define PULLDOWN_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/PullDownControl.methods.def"
#undef PULLDOWN_METHOD
#undef PULLDOWN_RAW
} // namespace PullDownRows

void RegisterPullDownLuaType()
{
    using Exposed = TypeExposures::ExposedClass<PullDownControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("PullDownControl");
#define PULLDOWN_METHOD(luaName, member, kind, constness)                                                    \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<PullDownRows::Row_##luaName>());
#define PULLDOWN_RAW(luaName, function)                                                                      \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<PullDownRows::Row_##luaName>());
#include "KilnUI/Lua/PullDownControl.methods.def"
#undef PULLDOWN_METHOD
#undef PULLDOWN_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
