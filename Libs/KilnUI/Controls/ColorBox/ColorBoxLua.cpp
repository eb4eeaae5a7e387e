// The Lua types of the colour box and the colour-box button.
#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Manager/Colors.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace
{
// A colour in any form the colour reader takes, from the first argument after self; anything
// else changes nothing and reports nothing.
template <typename C> int SetBoxColor(lua_State* state, const char* qualified)
{
    C* control = TypeExposures::ToObject<C>(state, 1);
    // A call with no usable self is reported under the qualified name and ends without a result;
    // no control is touched.
    if (!control)
    {
        TypeExposures::ReportNullObject(state, qualified);
        return 0;
    }
    uint32_t color = 0;
    // A call with self alone stops at the count check. The reader writes to a local, and the
    // control is set only when it succeeds, so a bad argument keeps the old colour.
    if (lua_gettop(state) >= 2 && ColorTables::GetColor(state, color, 2, 0, nullptr))
        control->SetColor(color);
    return 0;
}
} // namespace

int ColorBoxControl::lSetColor(lua_State* state)
{
    return SetBoxColor<ColorBoxControl>(state, "ColorBoxControl::SetColor");
}

int ColorBoxButtonControl::lSetColor(lua_State* state)
{
    return SetBoxColor<ColorBoxButtonControl>(state, "ColorBoxButtonControl::SetColor");
}

namespace BoxRows
{
using VoidFloat4 = void (ColorBoxControl::*)(float, float, float, float);
// The method list is included twice with different macros: here each line becomes a Row_ type, and
// in RegisterColorBoxLuaTypes it becomes a table entry built from that type. The two passes must
// therefore define the same macro names.
#define BOX_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ColorBoxControl, luaName, member, kind, constness)
#define BOX_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ColorBoxControl.methods.def"
#undef BOX_METHOD
#undef BOX_RAW
} // namespace BoxRows

namespace BoxButtonRows
{
// The button's list is read with BOX_RAW alone defined, so a BOX_METHOD line in it would not
// compile.
#define BOX_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ColorBoxButtonControl.methods.def"
#undef BOX_RAW
} // namespace BoxButtonRows

void RegisterColorBoxLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<ColorBoxControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled table means an earlier call has run; going on would add each entry a second time.
    // The test covers the button's table too, which has no check of its own.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ColorBoxControl");
#define BOX_METHOD(luaName, member, kind, constness)                                                                   \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<BoxRows::Row_##luaName>());
#define BOX_RAW(luaName, function)                                                                                     \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<BoxRows::Row_##luaName>());
#include "KilnUI/Lua/ColorBoxControl.methods.def"
#undef BOX_METHOD
#undef BOX_RAW
    Exposed::SetBase<ControlBase>();

    // The button's base type is registered with the other buttons.
    RegisterButtonLuaTypes();
    using ExposedButton = TypeExposures::ExposedClass<ColorBoxButtonControl>;
    TypeExposures::TypeDescriptor& button = ExposedButton::GetTypeDescriptor();
    ExposedButton::SetName("ColorBoxButtonControl");
#define BOX_RAW(luaName, function)                                                                                     \
    TypeExposures::AddEntry(button, TypeExposures::MakeRawEntry<BoxButtonRows::Row_##luaName>());
#include "KilnUI/Lua/ColorBoxButtonControl.methods.def"
#undef BOX_RAW
    ExposedButton::SetBase<ButtonControlBase>();
}
} // namespace KilnUI
