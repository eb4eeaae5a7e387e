// The PullDownControl Lua type, based on "ControlBase".
#include "KilnUI/Controls/PullDown/SimplePullDownControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
// Backs BuildEntry(name, table) on a pull-down. The return count tells the script what happened: a
// bad call yields no values, a template that builds nothing yields one nil, and success yields the
// built control.
int LuaPullDownBuildEntry(lua_State* state)
{
    // Fewer than self, name and table: nothing happens, nothing is said.
    if (lua_gettop(state) < 3)
        return 0;
    PullDownControl* self = TypeExposures::ToObject<PullDownControl>(state, 1);
    if (!self)
    {
        TypeExposures::ReportNullObject(state, "PullDownControl::BuildEntry");
        return 0;
    }
    // lua_tostring gives null when argument 2 is neither a string nor a number, and turns a number
    // into a string in its stack slot.
    const char* name = lua_tostring(state, 2);
    const Lua::Table table(state, 3);
    ControlBase* built = self->BuildEntry(name, table);
    if (!built)
    {
        lua_pushnil(state);
        return 1;
    }
    // Pushed under the ControlBase type whatever class the template built, unlike GetButton, which
    // lets the control push itself.
    TypeExposures::PushInstance<ControlBase>(state, built);
    return 1;
}

// Takes self alone and returns the button, or no value when the argument count is wrong, self is
// null or the pull-down has no button.
int LuaPullDownGetButton(lua_State* state)
{
    if (lua_gettop(state) != 1)
    {
        TypeExposures::ReportArgumentCount("PullDownControl::GetButton", lua_gettop(state), 0);
        return 0;
    }
    // One function for both classes: a simple pull-down's Lua type does not derive from the
    // pull-down's.
    const bool simple =
        TypeExposures::IsTypeOf(state, 1, TypeExposures::ExposedClass<SimplePullDownControl>::s_pfnPlainPusher);
    // The conversion has to name the type the object was exposed as. Both branches end as a
    // PullDownControl pointer, so the code below is shared.
    PullDownControl* self = simple ? TypeExposures::ToObject<SimplePullDownControl>(state, 1)
                                   : TypeExposures::ToObject<PullDownControl>(state, 1);
    if (!self)
    {
        TypeExposures::ReportNullObject(state, "PullDownControl::GetButton");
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
// The .def list is expanded twice. Here each line becomes a Row_ item, with the aliases above
// naming the member-pointer kinds; RegisterPullDownLuaType then redefines the same two macros to
// turn each line into a descriptor entry. A method with a new signature needs a matching alias
// here first.
#define PULLDOWN_METHOD(luaName, member, kind, constness)                                                              \
    KILN_TYPE_ROW(PullDownControl, luaName, member, kind, constness)
#define PULLDOWN_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/PullDownControl.methods.def"
#undef PULLDOWN_METHOD
#undef PULLDOWN_RAW
} // namespace PullDownRows

// Fills the type's descriptor in the order of the .def list, then sets its base.
void RegisterPullDownLuaType()
{
    using Exposed = TypeExposures::ExposedClass<PullDownControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A descriptor that already has entries was filled by an earlier call. Going on would append
    // every row a second time.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("PullDownControl");
// Same macro name, second meaning: each line now adds the entry for the Row_ item made above. The
// #undef after each include is what allows the name to be defined again.
#define PULLDOWN_METHOD(luaName, member, kind, constness)                                                              \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<PullDownRows::Row_##luaName>());
#define PULLDOWN_RAW(luaName, function)                                                                                \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<PullDownRows::Row_##luaName>());
#include "KilnUI/Lua/PullDownControl.methods.def"
#undef PULLDOWN_METHOD
#undef PULLDOWN_RAW
    Exposed::SetBase<ControlBase>();
}

namespace SimplePullDownRows
{
using VoidVoid = void (SimplePullDownControl::*)();
using GridVoid = GridControl* (SimplePullDownControl::*)();
using PanelVoid = ScrollPanelControl* (SimplePullDownControl::*)();
using StackVoid = StackControl* (SimplePullDownControl::*)();
using TableVoid = Lua::Table (SimplePullDownControl::*)();
using UIntVoidConst = uint32_t (SimplePullDownControl::*)() const;
using BoolVoid = bool (SimplePullDownControl::*)();
using VoidBool = void (SimplePullDownControl::*)(bool);
using VoidTableUInt = void (SimplePullDownControl::*)(const Lua::Table&, uint32_t);
using VoidFunction = void (SimplePullDownControl::*)(const Lua::Function&);
using VoidUIntBool = void (SimplePullDownControl::*)(uint32_t, bool);
// Works like the pull-down's rows, but binds the members through SimplePullDownControl, so the
// aliases above are member pointers of that class.
#define SIMPLE_PULLDOWN_METHOD(luaName, member, kind, constness)                                                       \
    KILN_TYPE_ROW(SimplePullDownControl, luaName, member, kind, constness)
#define SIMPLE_PULLDOWN_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/SimplePullDownControl.methods.def"
#undef SIMPLE_PULLDOWN_METHOD
#undef SIMPLE_PULLDOWN_RAW
} // namespace SimplePullDownRows

// Same steps as RegisterPullDownLuaType, on a separate descriptor.
void RegisterSimplePullDownLuaType()
{
    using Exposed = TypeExposures::ExposedClass<SimplePullDownControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("SimplePullDownControl");
#define SIMPLE_PULLDOWN_METHOD(luaName, member, kind, constness)                                                       \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<SimplePullDownRows::Row_##luaName>());
#define SIMPLE_PULLDOWN_RAW(luaName, function)                                                                         \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<SimplePullDownRows::Row_##luaName>());
#include "KilnUI/Lua/SimplePullDownControl.methods.def"
#undef SIMPLE_PULLDOWN_METHOD
#undef SIMPLE_PULLDOWN_RAW
    // The base is ControlBase although the C++ class derives from PullDownControl. Pull-down
    // methods therefore reach this type only through its own .def list, and LuaPullDownGetButton
    // has to test for both types.
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
