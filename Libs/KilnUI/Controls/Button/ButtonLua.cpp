// The Lua types of the buttons: ButtonControlBase's methods through the binder, and the
// concrete button types on top of it.
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/RadioButtonControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/LocalizeFromLua.h"
#include "LuaVM/LuaVM.h"

#include <cmath>

namespace KilnUI
{
// Each path returns 0 results, so a script gets nothing back and can't tell an ignored call from
// one that took effect.
int ButtonControlBase::lSetVisState(lua_State* state)
{
    // The stack holds self at 1 and the state at 2. lua_isnumber also accepts numeric strings, so
    // "2" works like 2.
    if (lua_gettop(state) < 2 || !lua_isnumber(state, 2))
        return 0;
    // A bad self ends the call quietly here, while the other raw functions below report it through
    // ReportNullObject first.
    ButtonControlBase* button = TypeExposures::ToObject<ButtonControlBase>(state, 1);
    if (!button)
        return 0;
    // Truncated; a number no int can hold is ignored (the cast is undefined there).
    const double value = lua_tonumber(state, 2);
    // Both bounds are exclusive because the cast truncates towards zero: -2147483648.9 becomes
    // -2147483648 and 2147483647.5 becomes 2147483647, which both fit. NaN and the infinities fail
    // isfinite. The value is not compared with the VisState range here, and the call is virtual,
    // so a check box passes it on to its box and label too.
    if (std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0)
        button->SetVisState(static_cast<int32_t>(value));
    return 0;
}

namespace
{
// "LocalizeAndSetText" of the buttons with a label: no key clears the text.
template <typename C> int LocalizeAndSet(lua_State* state, const char* qualified)
{
    C* button = TypeExposures::ToObject<C>(state, 1);
    if (!button)
    {
        // The template serves two classes, so the caller supplies the method name that goes into
        // the report.
        TypeExposures::ReportNullObject(state, qualified);
        return 0;
    }
    // The string object lives until SetText has returned, so what GetText points at stays valid
    // for the whole call.
    LocalizedString text;
    button->SetText(LocalizeFromLua(state, text) ? text.GetText() : nullptr);
    return 0;
}
} // namespace

// The wrapper gives the shared template the plain int(lua_State*) shape Lua can call; the template
// itself takes an extra parameter.
int ButtonControl::lLocalizeAndSetText(lua_State* state)
{
    return LocalizeAndSet<ButtonControl>(state, "ButtonControl::LocalizeAndSetText");
}

int TextButtonControl::lLocalizeAndSetText(lua_State* state)
{
    return LocalizeAndSet<TextButtonControl>(state, "TextButtonControl::LocalizeAndSetText");
}

int TextButtonControl::lSetColor(lua_State* state)
{
    TextButtonControl* button = TypeExposures::ToObject<TextButtonControl>(state, 1);
    if (!button)
    {
        TypeExposures::ReportNullObject(state, "TextButtonControl::SetColor");
        return 0;
    }
    uint32_t color = 0;
    // The count is tested first, so GetColor is not asked to read an argument that was never
    // passed. If it returns false the button keeps its colour: the 0 that color starts with is no
    // fallback.
    if (lua_gettop(state) >= 2 && ColorTables::GetColor(state, color, 2, 0, nullptr))
        button->SetColor(color);
    return 0;
}

namespace
{
// The setter is a template argument, so it is fixed at compile time and the two check box colours
// share one body that differs only in the setter and the reported name.
template <void (CheckBoxControl::*Setter)(uint32_t)> int SetImageColor(lua_State* state, const char* qualified)
{
    CheckBoxControl* box = TypeExposures::ToObject<CheckBoxControl>(state, 1);
    if (!box)
    {
        TypeExposures::ReportNullObject(state, qualified);
        return 0;
    }
    uint32_t color = 0;
    // Same rule as TextButtonControl::lSetColor: a missing or unreadable colour leaves the image
    // as it was.
    if (lua_gettop(state) >= 2 && ColorTables::GetColor(state, color, 2, 0, nullptr))
        (box->*Setter)(color);
    return 0;
}
} // namespace

int CheckBoxControl::lSetCheckColor(lua_State* state)
{
    return SetImageColor<&CheckBoxControl::SetCheckColor>(state, "CheckBoxControl::SetCheckColor");
}

int CheckBoxControl::lSetUnCheckColor(lua_State* state)
{
    return SetImageColor<&CheckBoxControl::SetUnCheckColor>(state, "CheckBoxControl::SetUnCheckColor");
}

// Takes either a texture name alone or x, y and a name, told apart by the number and types of the
// arguments.
int ButtonControl::lSetTexture(lua_State* state)
{
    ButtonControl* button = TypeExposures::ToObject<ButtonControl>(state, 1);
    if (!button)
    {
        TypeExposures::ReportNullObject(state, "ButtonControl::SetTexture");
        return 0;
    }
    const int top = lua_gettop(state);
    // The count includes self, so x, y and name make 4. This longer form has to be tried first:
    // lua_isstring is also true for a number, so the short form below would take x as the name.
    if (top >= 4 && lua_isnumber(state, 2) && lua_isnumber(state, 3) && lua_isstring(state, 4))
    {
        const auto x = static_cast<float>(lua_tonumber(state, 2));
        const auto y = static_cast<float>(lua_tonumber(state, 3));
        button->SetTexture(lua_tostring(state, 4));
        button->SetTextureOffsetVal(x, y);
        return 0;
    }
    // Arguments after the name are ignored in this form, and the texture offset is not touched.
    if (top >= 2 && lua_isstring(state, 2))
        button->SetTexture(lua_tostring(state, 2));
    return 0;
}

namespace
{
using VoidUInt = void (ButtonControlBase::*)(uint32_t);
using IntVoid = int32_t (ButtonControlBase::*)();
using BoolVoid = bool (ButtonControlBase::*)();
using VoidBool = void (ButtonControlBase::*)(bool);
using VoidUIntFunction = void (ButtonControlBase::*)(uint32_t, const Lua::Function&);
using VoidInt = void (ButtonControlBase::*)(int32_t);
using VoidIntInt = void (ButtonControlBase::*)(int32_t, int32_t);
// The .def list is expanded twice with different macro bodies. Here each line defines a Row_ type
// for one Lua method; in RegisterButtonLuaTypes the same line adds that row to the type
// descriptor. A method added to the list therefore gets both without further edits, as long as its
// signature is covered by an alias here.
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    KILN_TYPE_ROW(ButtonControlBase, luaName, member, kind, constness)
#define BUTTON_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ButtonControlBase.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
} // namespace

namespace FaceRows
{
using TextVoid = const char* (ButtonControl::*)();
using LabelVoid = TextControl* (ButtonControl::*)();
using VoidVector = void (ButtonControl::*)(const ZhqVector2&);
using VoidFloatFloat = void (ButtonControl::*)(float, float);
using VoidText = void (ButtonControl::*)(const char*);
using VoidUInt = void (ButtonControl::*)(uint32_t);
// Each class gets its own namespace because rows are named after the Lua method alone.
// ButtonControl and TextButtonControl both have a LocalizeAndSetText, for instance, and two rows
// of one name would clash in a shared scope.
#define BUTTON_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ButtonControl, luaName, member, kind, constness)
#define BUTTON_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ButtonControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
} // namespace FaceRows

namespace LabelRows
{
using TextVoidConst = const char* (TextButtonControl::*)() const;
using VoidText = void (TextButtonControl::*)(const char*);
// The aliases are repeated for each class because a pointer to member names its class in its type,
// and a const method needs a const alias, as TextVoidConst shows.
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    KILN_TYPE_ROW(TextButtonControl, luaName, member, kind, constness)
#define BUTTON_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/TextButtonControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
} // namespace LabelRows

namespace CheckRows
{
using FaceVoid = ButtonControl* (CheckBoxControl::*)();
using LabelVoid = TextButtonControl* (CheckBoxControl::*)();
using BoolVoid = bool (CheckBoxControl::*)();
using VoidFunction = void (CheckBoxControl::*)(const Lua::Function&);
using VoidBool = void (CheckBoxControl::*)(bool);
using BoolText = bool (CheckBoxControl::*)(const char*);
using VoidFloatFloat = void (CheckBoxControl::*)(float, float);
// CheckBoxControl exposes getters that return its embedded button and label, hence the aliases
// with pointer results.
#define BUTTON_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(CheckBoxControl, luaName, member, kind, constness)
#define BUTTON_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/CheckBoxControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
} // namespace CheckRows

namespace RadioRows
{
using VoidBool = void (RadioButtonControl::*)(bool);
// No BUTTON_RAW is defined for the radio button, here or at registration, so its list can hold
// BUTTON_METHOD lines only. A raw row would need the macro in both places.
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    KILN_TYPE_ROW(RadioButtonControl, luaName, member, kind, constness)
#include "KilnUI/Lua/RadioButtonControl.methods.def"
#undef BUTTON_METHOD
} // namespace RadioRows

// Fills the descriptors base class first, so each SetBase call names a class whose own entries are
// already in place.
void RegisterButtonLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<ButtonControlBase>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // The entry count of the base descriptor doubles as the "already done" mark for all five
    // types. The others have no test of their own, so they must be registered only from here, or
    // their entries would be added twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ButtonControlBase");
// Second expansion of the list: AddEntry runs once for each line, in the order of the .def file.
// Row_ names without a namespace are those of ButtonControlBase.
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define BUTTON_RAW(luaName, function) TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/ButtonControlBase.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
    // Links the Lua type to its parent type, matching the C++ inheritance.
    Exposed::SetBase<ControlBase>();

    using ExposedFace = TypeExposures::ExposedClass<ButtonControl>;
    TypeExposures::TypeDescriptor& face = ExposedFace::GetTypeDescriptor();
    ExposedFace::SetName("ButtonControl");
// The FaceRows qualifier matters: without it, a name that ButtonControlBase also lists would
// silently pick the base row.
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(face, TypeExposures::MakeEntry<FaceRows::Row_##luaName>());
#define BUTTON_RAW(luaName, function)                                                                                  \
    TypeExposures::AddEntry(face, TypeExposures::MakeRawEntry<FaceRows::Row_##luaName>());
#include "KilnUI/Lua/ButtonControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
    // The base's methods are reached through this link, so only what ButtonControl adds is listed
    // for it.
    ExposedFace::SetBase<ButtonControlBase>();

    using ExposedLabel = TypeExposures::ExposedClass<TextButtonControl>;
    TypeExposures::TypeDescriptor& label = ExposedLabel::GetTypeDescriptor();
    ExposedLabel::SetName("TextButtonControl");
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(label, TypeExposures::MakeEntry<LabelRows::Row_##luaName>());
#define BUTTON_RAW(luaName, function)                                                                                  \
    TypeExposures::AddEntry(label, TypeExposures::MakeRawEntry<LabelRows::Row_##luaName>());
#include "KilnUI/Lua/TextButtonControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
    ExposedLabel::SetBase<ButtonControlBase>();

    using ExposedCheck = TypeExposures::ExposedClass<CheckBoxControl>;
    TypeExposures::TypeDescriptor& check = ExposedCheck::GetTypeDescriptor();
    ExposedCheck::SetName("CheckBoxControl");
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(check, TypeExposures::MakeEntry<CheckRows::Row_##luaName>());
#define BUTTON_RAW(luaName, function)                                                                                  \
    TypeExposures::AddEntry(check, TypeExposures::MakeRawEntry<CheckRows::Row_##luaName>());
#include "KilnUI/Lua/CheckBoxControl.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
    // The parent is ButtonControlBase, not ButtonControl: a check box contains a ButtonControl but
    // is not one, so that class's methods are called on the embedded box.
    ExposedCheck::SetBase<ButtonControlBase>();

    using ExposedRadio = TypeExposures::ExposedClass<RadioButtonControl>;
    TypeExposures::TypeDescriptor& radio = ExposedRadio::GetTypeDescriptor();
    ExposedRadio::SetName("RadioButtonControl");
#define BUTTON_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(radio, TypeExposures::MakeEntry<RadioRows::Row_##luaName>());
#include "KilnUI/Lua/RadioButtonControl.methods.def"
#undef BUTTON_METHOD
    // A radio button extends the check box, so scripts reach the CheckRows methods on it as well.
    ExposedRadio::SetBase<CheckBoxControl>();
}
} // namespace KilnUI
