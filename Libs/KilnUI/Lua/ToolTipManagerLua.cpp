// The tooltip manager's Lua type ("TTManager" in every context).
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/ToolTipManager.h"

namespace KilnUI
{
namespace
{
using VoidFunction = void (ToolTipManager::*)(Lua::Function);
using VoidVoid = void (ToolTipManager::*)();
using VoidTextTable = void (ToolTipManager::*)(const char*, Lua::Table);
using BoolVoid = bool (ToolTipManager::*)();
using VoidBasicControls = void (ToolTipManager::*)(ControlBase*, ControlBase*, TextControl*, GridControl*);
using VoidText = void (ToolTipManager::*)(const char*);
// The Lua name doubles as the member's name, so a row here cannot expose a method under another
// name.
#define TOOLTIP_METHOD(luaName, kind) KILN_TYPE_ROW(ToolTipManager, luaName, luaName, kind, Plain)
#include "KilnUI/Lua/ToolTipManager.methods.def"
#undef TOOLTIP_METHOD
} // namespace

// The grid types are registered ahead of the entry check, so that call is made every time, even
// when the manager's own type is already filled.
void RegisterToolTipManagerLuaType()
{
    // The grid parameter names its class: scripts pass grids as "GridControl" values.
    RegisterGridLuaTypes();
    using Exposed = TypeExposures::ExposedClass<ToolTipManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // An entry count above zero means the rows are already in, and appending them again would
    // duplicate every method.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ToolTipManager");
#define TOOLTIP_METHOD(luaName, kind) TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#include "KilnUI/Lua/ToolTipManager.methods.def"
#undef TOOLTIP_METHOD
}
} // namespace KilnUI
