// The Lua types of the grid and the grid button.
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/LocalizeFromLua.h"
#include "LuaVM/LuaVM.h"

#include <cstring>

namespace KilnUI
{
// Expects the grid at index 1 and the name at index 2. Missing arguments, another object or a nil
// name are ignored without an error, and the present texture stays.
int GridControl::lSetTexture(lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    GridControl* grid = TypeExposures::ToObject<GridControl>(state, 1);
    if (!grid)
        return 0;
    // lua_isstring is true for numbers too: both are taken as the texture's name.
    if (lua_isstring(state, 2))
        grid->SetTexture(lua_tostring(state, 2));
    return 0;
}

// Unlike the texture setter above, this one reports a missing object to Lua.
int GridButtonControl::lLocalizeAndSetText(lua_State* state)
{
    GridButtonControl* button = TypeExposures::ToObject<GridButtonControl>(state, 1);
    if (!button)
    {
        TypeExposures::ReportNullObject(state, "GridButtonControl::LocalizeAndSetText");
        return 0;
    }
    // Lives until the end of the function, so the string it hands out stays valid throughout
    // SetText. When localising fails, the button is given a null text.
    LocalizedString text;
    button->SetText(LocalizeFromLua(state, text) ? text.GetText() : nullptr);
    return 0;
}

namespace GridRows
{
using VoidVoid = void (ControlBase::*)();
using VoidFloatFloat = void (GridControl::*)(float, float);
using VoidVector = void (GridControl::*)(const ZhqVector2&);
// The method list is included twice with different macros: here each entry declares its Row_ type,
// and in RegisterGridLuaTypes each entry adds that row to the descriptor. A method added to the
// list therefore reaches both places.
#define GRID_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(GridControl, luaName, member, kind, constness)
#define GRID_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/GridControl.methods.def"
#undef GRID_METHOD
#undef GRID_RAW
} // namespace GridRows

namespace GridButtonRows
{
using TextVoid = const char* (GridButtonControl::*)();
using LabelVoid = TextControl* (GridButtonControl::*)();
using VoidFloatFloat = void (GridButtonControl::*)(float, float);
using VoidText = void (GridButtonControl::*)(const char*);
using VoidVector = void (GridButtonControl::*)(const ZhqVector2&);
// The rows sit in a namespace of their own, so a Lua name found in both lists makes two separate
// Row_ types.
#define GRID_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(GridButtonControl, luaName, member, kind, constness)
#define GRID_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/GridButtonControl.methods.def"
#undef GRID_METHOD
#undef GRID_RAW
} // namespace GridButtonRows

void RegisterGridLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<GridControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled descriptor means the type is already registered. This is a block and not an early
    // return because the button part below has its own check and must still be reached.
    if (descriptor.m_uNumEntries == 0)
    {
        Exposed::SetName("GridControl");
#define GRID_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<GridRows::Row_##luaName>());
#define GRID_RAW(luaName, function)                                                                                    \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<GridRows::Row_##luaName>());
#include "KilnUI/Lua/GridControl.methods.def"
#undef GRID_METHOD
#undef GRID_RAW
        Exposed::SetBase<ControlBase>();
    }

    // Runs before the grid button names ButtonControlBase as its base.
    RegisterButtonLuaTypes();
    using ExposedButton = TypeExposures::ExposedClass<GridButtonControl>;
    TypeExposures::TypeDescriptor& button = ExposedButton::GetTypeDescriptor();
    // Leaves the whole function, so a type registered after this point would be skipped once the
    // grid button is known.
    if (button.m_uNumEntries != 0)
        return;
    ExposedButton::SetName("GridButtonControl");
#define GRID_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(button, TypeExposures::MakeEntry<GridButtonRows::Row_##luaName>());
#define GRID_RAW(luaName, function)                                                                                    \
    TypeExposures::AddEntry(button, TypeExposures::MakeRawEntry<GridButtonRows::Row_##luaName>());
#include "KilnUI/Lua/GridButtonControl.methods.def"
#undef GRID_METHOD
#undef GRID_RAW
    ExposedButton::SetBase<ButtonControlBase>();
}
} // namespace KilnUI
