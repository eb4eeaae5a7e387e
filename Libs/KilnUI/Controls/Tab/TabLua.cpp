// The TabControl Lua type, based on "ControlBase".
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace TabRows
{
using PageVoid = ControlBase* (TabControl::*)();
using TextVoidConst = const char* (TabControl::*)() const;
using VoidPage = void (TabControl::*)(ControlBase*);
using VoidText = void (TabControl::*)(const char*);
using VoidFunction = void (TabControl::*)(const Lua::Function&);
// The .def list is expanded twice with different TAB_METHOD definitions: here it yields one row
// per method, and in RegisterTabLuaType it turns those rows into entries.
#define TAB_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(TabControl, luaName, member, kind, constness)
#include "KilnUI/Lua/TabControl.methods.def"
#undef TAB_METHOD
} // namespace TabRows

void RegisterTabLuaType()
{
    using Exposed = TypeExposures::ExposedClass<TabControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled entry list marks an earlier registration, so a second call returns before it can
    // add duplicates.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("TabControl");
// Pastes the Lua name onto Row_, so luaName SelectTab would refer to TabRows::Row_SelectTab.
#define TAB_METHOD(luaName, member, kind, constness)                                                                   \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<TabRows::Row_##luaName>());
#include "KilnUI/Lua/TabControl.methods.def"
#undef TAB_METHOD
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
