// The ListBoxControlBase Lua type, based on "ControlBase", and the ListBoxControl type on it.
#include "KilnUI/Controls/ListBox/ListBoxControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace ListBoxBaseRows
{
using VoidVoid = void (ListBoxControlBase::*)();
using VoidFunction = void (ListBoxControlBase::*)(const Lua::Function&);
// The method list is included twice, each time under another meaning of this macro. Here a row
// declares its Row_ type in this namespace; in RegisterListBoxBaseLuaType the same row adds that
// type to the descriptor, so one line in the .def serves both steps.
#define LISTBOX_BASE_METHOD(luaName, member, kind, constness)                                                          \
    KILN_TYPE_ROW(ListBoxControlBase, luaName, member, kind, constness)
#include "KilnUI/Lua/ListBoxControlBase.methods.def"
#undef LISTBOX_BASE_METHOD
} // namespace ListBoxBaseRows

void RegisterListBoxBaseLuaType()
{
    using Exposed = TypeExposures::ExposedClass<ListBoxControlBase>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A descriptor that already holds entries marks the type as registered, so a repeated call
    // leaves before any row could be added twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ListBoxControlBase");
#define LISTBOX_BASE_METHOD(luaName, member, kind, constness)                                                          \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<ListBoxBaseRows::Row_##luaName>());
#include "KilnUI/Lua/ListBoxControlBase.methods.def"
#undef LISTBOX_BASE_METHOD
    Exposed::SetBase<ControlBase>();
}

namespace ListBoxRows
{
using TableVoid = Lua::Table (ListBoxControl::*)();
using UIntVoidConst = uint32_t (ListBoxControl::*)() const;
using VoidTableUInt = void (ListBoxControl::*)(const Lua::Table&, uint32_t);
using VoidUIntBool = void (ListBoxControl::*)(uint32_t, bool);
#define LISTBOX_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ListBoxControl, luaName, member, kind, constness)
#include "KilnUI/Lua/ListBoxControl.methods.def"
#undef LISTBOX_METHOD
} // namespace ListBoxRows

void RegisterListBoxLuaType()
{
    // The base type is registered first, so it has its name and rows by the time SetBase links to
    // it below. Calling it from here as well as elsewhere does no harm, because it returns early
    // once filled.
    RegisterListBoxBaseLuaType();
    using Exposed = TypeExposures::ExposedClass<ListBoxControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ListBoxControl");
// Takes the Row_ types declared in ListBoxRows above; the luaName in the .def row is what ties the
// two passes together.
#define LISTBOX_METHOD(luaName, member, kind, constness)                                                               \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<ListBoxRows::Row_##luaName>());
#include "KilnUI/Lua/ListBoxControl.methods.def"
#undef LISTBOX_METHOD
    Exposed::SetBase<ListBoxControlBase>();
}
} // namespace KilnUI
