// The TextControl Lua type: bound members through the binder, raw functions for the methods
// with optional or variable arguments.
#include "KilnUI/Controls/TextControl/TextControl.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/LocalizeFromLua.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaVM/LuaVM.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KilnUI
{
namespace
{
// Fetches argument 1 as the label and reports a missing one under the qualified method name. The
// callers then return 0 results, so a bad self changes no label.
TextControl* TextSelf(lua_State* state, const char* qualified)
{
    TextControl* control = TypeExposures::ToObject<TextControl>(state, 1);
    if (!control)
        TypeExposures::ReportNullObject(state, qualified);
    return control;
}
} // namespace

int TextControl::lSetText(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::SetText");
    if (!control)
        return 0;
    // An omitted argument and nil both end up as null here, which clears the label. A number
    // arrives as its string form, by the rules of lua_tostring.
    const char* text = lua_gettop(state) >= 2 ? lua_tostring(state, 2) : nullptr;
    control->SetText(text);
    return 0;
}

int TextControl::lLocalizeAndSetText(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::LocalizeAndSetText");
    if (!control)
        return 0;
    LocalizedString text;
    // A failed lookup clears the label instead of leaving the previous text on it.
    control->SetText(LocalizeFromLua(state, text) ? text.GetText() : nullptr);
    return 0;
}

int TextControl::lSetColor(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::SetColor");
    if (!control || lua_gettop(state) < 2)
        return 0;
    uint32_t color = 0;
    int next = 0;
    // The form with a colour slot is tried first: it needs a number at `next`, after the colour.
    // The slot is clamped to 0..2, so 7 sets slot 2 and -1 sets slot 0.
    if (ColorTables::GetColor(state, color, 2, 1, &next) && lua_isnumber(state, next))
    {
        const auto index = static_cast<int32_t>(lua_tointeger(state, next));
        control->SetColor(color, index < 0 ? 0 : std::min(index, 2));
        return 0;
    }
    // Without a slot number the colour is read again from argument 2 and goes to slot 0; if this
    // fails too, the colours stay as they were.
    if (ColorTables::GetColor(state, color, 2, 0, &next))
        control->SetColor(color, 0);
    return 0;
}

int TextControl::lSetColorByName(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::SetColorByName");
    // A missing or nil name is ignored, unlike in SetText, where nil clears.
    if (control && lua_gettop(state) >= 2)
        if (const char* name = lua_tostring(state, 2))
            control->SetColorSet(name);
    return 0;
}

int TextControl::lSetFontByName(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::SetFontByName");
    if (!control || lua_gettop(state) < 2)
        return 0;
    const char* name = lua_tostring(state, 2);
    const auto size = lua_gettop(state) >= 3 ? static_cast<uint8_t>(lua_tointeger(state, 3)) : uint8_t(0);
    if (name)
        control->SetFont(name, size);
    return 0;
}

int TextControl::lSetFontSize(lua_State* state)
{
    TextControl* control = TextSelf(state, "TextControl::SetFontSize");
    if (!control || lua_gettop(state) < 2 || !lua_isnumber(state, 2))
        return 0;
    const double size = lua_tonumber(state, 2);
    // Converting a double outside the int32_t range is undefined, so NaN, infinities and too large
    // values are dropped before the cast. The cast cuts the fraction: 12.9 gives 12.
    if (std::isfinite(size) && size > -2147483648.0 && size < 2147483648.0)
        control->SetFontSize(static_cast<int32_t>(size));
    return 0;
}

namespace
{
using IntVoid = int32_t (TextControl::*)();
using TextVoidConst = const char* (TextControl::*)() const;
using VoidBool = void (TextControl::*)(bool);
using VoidFloat = void (TextControl::*)(float);
// The .def list is included twice with different macro bodies: here its rows are declared, and in
// RegisterTextControlLuaType the same Row_ names are added to the descriptor, so both passes stay
// in step.
#define TEXT_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(TextControl, luaName, member, kind, constness)
#define TEXT_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/TextControl.methods.def"
#undef TEXT_METHOD
#undef TEXT_RAW
} // namespace

void RegisterTextControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<TextControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries already present mean an earlier call did the work; going on would add each row a
    // second time.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("TextControl");
#define TEXT_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define TEXT_RAW(luaName, function) TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/TextControl.methods.def"
#undef TEXT_METHOD
#undef TEXT_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
