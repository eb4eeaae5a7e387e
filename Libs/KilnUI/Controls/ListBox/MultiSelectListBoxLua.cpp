// The MultiSelectListBoxControl Lua type, based on "ListBoxControlBase".
#include "KilnUI/Controls/ListBox/MultiSelectListBoxControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace MultiListBoxRows
{
using VoidTable = void (MultiSelectListBoxControl::*)(const Lua::Table&);
using VoidTableBoolBool = void (MultiSelectListBoxControl::*)(const Lua::Table&, bool, bool);
using VoidUIntBoolBool = void (MultiSelectListBoxControl::*)(uint32_t, bool, bool);
using VoidTableBool = void (MultiSelectListBoxControl::*)(const Lua::Table&, bool);
using VoidUIntBool = void (MultiSelectListBoxControl::*)(uint32_t, bool);
// First pass over the method list: each row becomes a Row_ type for a MultiSelectListBoxControl
// member. The second pass, in the function below, looks these types up by the same luaName.
#define MULTI_LISTBOX_METHOD(luaName, member, kind, constness)                                                         \
    KILN_TYPE_ROW(MultiSelectListBoxControl, luaName, member, kind, constness)
#include "KilnUI/Lua/MultiSelectListBoxControl.methods.def"
#undef MULTI_LISTBOX_METHOD
} // namespace MultiListBoxRows

void RegisterMultiSelectListBoxLuaType()
{
    // Registers the shared list box type before this one names it as its base; if another list box
    // type has already done so, the call returns at once.
    RegisterListBoxBaseLuaType();
    using Exposed = TypeExposures::ExposedClass<MultiSelectListBoxControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries present mean an earlier call has done the work. The rows are added further down in
    // this same function, so the test holds from the second call on.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("MultiSelectListBoxControl");
#define MULTI_LISTBOX_METHOD(luaName, member, kind, constness)                                                         \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<MultiListBoxRows::Row_##luaName>());
#include "KilnUI/Lua/MultiSelectListBoxControl.methods.def"
#undef MULTI_LISTBOX_METHOD
    Exposed::SetBase<ListBoxControlBase>();
}
} // namespace KilnUI
