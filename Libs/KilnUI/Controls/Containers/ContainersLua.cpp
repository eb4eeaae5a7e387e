// The Lua types of the layout containers.
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"

#include "KilnUI/Lua/Binding.h"

namespace KilnUI
{
namespace StackRows
{
using VoidVoid = void (StackControl::*)();
using VoidInt = void (StackControl::*)(int32_t);
// Turns each line of the stack's method list into a Row_ type; RegisterContainerLuaTypes includes
// the same list again to enter those types in the Lua table. The namespace keeps them apart from
// the panel's rows, so both lists may use the same Lua name.
#define STACK_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(StackControl, luaName, member, kind, constness)
#include "KilnUI/Lua/StackControl.methods.def"
#undef STACK_METHOD
} // namespace StackRows

namespace ScrollPanelRows
{
using VoidVoid = void (ScrollPanelControl::*)();
using VoidBool = void (ScrollPanelControl::*)(bool);
using VoidFloat = void (ScrollPanelControl::*)(float);
using FloatVoid = float (ScrollPanelControl::*)();
using VoidFunction = void (ScrollPanelControl::*)(const Lua::Function&);
using ButtonVoid = ButtonControl* (ScrollPanelControl::*)();
using SliderVoid = SliderControl* (ScrollPanelControl::*)();
#define SCROLL_PANEL_METHOD(luaName, member, kind, constness)                                                          \
    KILN_TYPE_ROW(ScrollPanelControl, luaName, member, kind, constness)
#include "KilnUI/Lua/ScrollPanelControl.methods.def"
#undef SCROLL_PANEL_METHOD
} // namespace ScrollPanelRows

// Enters both container types, each as a name, its methods and then ControlBase as the base type.
void RegisterContainerLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<StackControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries already present mean the types are registered, and a second run would add them
    // twice. The stack's count stands for both types, so the panel must stay filled in the same
    // call.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("StackControl");
#define STACK_METHOD(luaName, member, kind, constness)                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<StackRows::Row_##luaName>());
#include "KilnUI/Lua/StackControl.methods.def"
#undef STACK_METHOD
    Exposed::SetBase<ControlBase>();

    using ExposedPanel = TypeExposures::ExposedClass<ScrollPanelControl>;
    TypeExposures::TypeDescriptor& panel = ExposedPanel::GetTypeDescriptor();
    ExposedPanel::SetName("ScrollPanelControl");
// The macro names `panel`, so this list fills the panel's table; with `descriptor` here its
// methods would land on StackControl.
#define SCROLL_PANEL_METHOD(luaName, member, kind, constness)                                                          \
    TypeExposures::AddEntry(panel, TypeExposures::MakeEntry<ScrollPanelRows::Row_##luaName>());
#include "KilnUI/Lua/ScrollPanelControl.methods.def"
#undef SCROLL_PANEL_METHOD
    ExposedPanel::SetBase<ControlBase>();
}
} // namespace KilnUI
