/*
 * Binds ControlBase to Lua. Methods whose arguments or results need work on the Lua stack have
 * hand-written functions here, and the other rows of the method list name a member function
 * directly. The list is included three times under different macros: to define a row type per
 * method, to count the rows at compile time, and to append one entry per row to the type
 * descriptor. The hand-written functions take the control from stack index 1 through Self and
 * return the number of results they pushed.
 */
#include "KilnUI/Lua/ControlBaseLua.h"

#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"

namespace KilnUI
{
namespace
{
using VoidControlInt = void (ControlBase::*)(ControlBase*, int32_t);
using VoidControl = void (ControlBase::*)(ControlBase*);
using VoidVoid = void (ControlBase::*)();
using VoidFloat = void (ControlBase::*)(float);
using VoidBool = void (ControlBase::*)(bool);
using VoidText = void (ControlBase::*)(const char*);
using VoidUInt = void (ControlBase::*)(uint32_t);
using FloatVoidConst = float (ControlBase::*)() const;
using TextVoidConst = const char* (ControlBase::*)() const;
using IntVoidConst = int32_t (ControlBase::*)() const;
using UIntVoidConst = uint32_t (ControlBase::*)() const;
using ControlVoid = ControlBase* (ControlBase::*)();
using BoolVoidConst = bool (ControlBase::*)() const;
using VectorVoidConst = const ZhqVector2& (ControlBase::*)() const;
using VoidFunction = void (ControlBase::*)(const Lua::Function&);
using VoidVector = void (ControlBase::*)(const ZhqVector2&);
using VoidFloatFloat = void (ControlBase::*)(float, float);

// The name only labels the report. A null control is still returned after reporting, so callers
// have to test the result before using it.
ControlBase* Self(lua_State* state, const char* name)
{
    // The stack height is tested first, so a call without arguments counts as a null object.
    ControlBase* control = lua_gettop(state) >= 1 ? TypeExposures::ToObject<ControlBase>(state, 1) : nullptr;
    if (!control)
        TypeExposures::ReportNullObject(state, name);
    return control;
}

// Returns 2, the result count Lua expects from a C function, so callers can return this call
// directly.
int PushPair(lua_State* state, float x, float y)
{
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 2;
}

// A control without children gives an empty table, while a missing control gives no result at all.
int lGetChildren(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::GetChildren");
    if (!control)
        return 0;
    const int count = control->GetNumChildren();
    lua_createtable(state, count, 0);
    for (int i = 0; i < count; ++i)
    {
        // The pushed child sits above the table, which is why the table is at -2. lua_rawseti pops
        // the child again, so the table is back on top for the next turn. Children 0, 1, 2 land at
        // Lua indices 1, 2, 3.
        PushControlBase(state, control->GetChildAt(i));
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

int lGetOffsetVal(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::GetOffsetVal");
    // A missing control yields zero results rather than two zeros, so a script sees nil for both
    // values.
    return control ? PushPair(state, control->GetOffset().x, control->GetOffset().y) : 0;
}

int lGetParentRelativeOffset(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::GetParentRelativeOffset");
    if (!control)
        return 0;
    const ZhqVector2 offset = control->GetParentRelativeOffset();
    return PushPair(state, offset.x, offset.y);
}

int lGetParentRelativeSizeVal(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::GetParentRelativeSizeVal");
    return control ? PushPair(state, control->GetParentRelativeSizeX(), control->GetParentRelativeSizeY()) : 0;
}

int lGetScreenOffset(lua_State* state)
{
    // Self runs before the manager is tested, so a null control is reported even when there is no
    // manager.
    ControlBase* control = Self(state, "ControlBase::GetScreenOffset");
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!control || !manager)
        return 0;
    const ZhqVector2 position = manager->GetPositionRelativeToScreen(control);
    return PushPair(state, position.x, position.y);
}

int lGetSizeVal(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::GetSizeVal");
    return control ? PushPair(state, control->GetSizeX(), control->GetSizeY()) : 0;
}

int lLocalizeAndSetToolTip(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::LocalizeAndSetToolTip");
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // lua_tostring gives null for anything but a string or a number, so such a value ends the call
    // without touching the tooltip.
    const char* text = lua_gettop(state) >= 2 ? lua_tostring(state, 2) : nullptr;
    if (!control || !manager || !text)
        return 0;
    // The values after the text fill its parameters once texts are translated.
    control->SetToolTipString(manager->Localize(text).GetText());
    return 0;
}

int lSetColor(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::SetColor");
    if (!control)
        return 0;
    uint32_t color = 0;
    int next = 0;
    // Reads everything from index 2 to the top as one colour. The arguments 1, 0, 0 become
    // 0xFF0000FF: full red in the low byte and an opaque alpha added in the high byte. When the
    // arguments form no colour, the control keeps the one it has.
    if (ColorTables::GetColor(state, color, 2, 0, &next))
        control->SetColor(color);
    return 0;
}

int lSetColorByName(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::SetColorByName");
    // Without a usable name the control is left as it is; this does not reset its colour.
    if (control && lua_gettop(state) >= 2)
        if (const char* name = lua_tostring(state, 2))
            control->SetColorSet(name);
    return 0;
}

int lSetToolTipString(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::SetToolTipString");
    if (!control)
        return 0;
    const char* text = lua_gettop(state) >= 2 ? lua_tostring(state, 2) : nullptr;
    // An empty string is turned into null, so the control gets the same value for empty and for
    // missing text.
    control->SetToolTipString(text && *text ? text : nullptr);
    return 0;
}

int lSetToolTipType(lua_State* state)
{
    ControlBase* control = Self(state, "ControlBase::SetToolTipType");
    if (!control)
        return 0;
    const char* name = lua_gettop(state) >= 2 ? lua_tostring(state, 2) : nullptr;
    // No name switches the tooltip off and clears the type hash. An empty string is still a name
    // and takes the other branch.
    if (!name)
    {
        control->EnableToolTip(false);
        control->SetToolTipTypeHash(0);
    }
    else
    {
        control->SetToolTipTypeHash(HashName(name));
        control->EnableToolTip(true);
    }
    // Refreshing comes last so that it works with both the new hash and the new enabled state.
    control->RefreshToolTip();
    return 0;
}

#define CONTROL_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(ControlBase, luaName, member, kind, constness)
#define CONTROL_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD
#undef CONTROL_RAW

// Each row expands to +1, so the whole list becomes a constant sum the asserts below can test.
constexpr unsigned kRows = 0
#define CONTROL_METHOD(luaName, member, kind, constness) +1
#define CONTROL_RAW(luaName, function) +1
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD
#undef CONTROL_RAW
    ;
// Adding or removing a row stops the build until this number is changed with it.
static_assert(kRows == 80, "the control base offers 80 methods");
// AddEntry drops entries past the limit at run time; this check makes a list that is too long fail
// at compile time instead.
static_assert(kRows <= TypeExposures::TypeDescriptor::kMaxEntries, "a type holds at most 128 methods");
} // namespace

void PushControlBase(lua_State* state, ControlBase* control)
{
    TypeExposures::PushInstance<ControlBase>(state, control);
}

void RegisterControlBaseLuaType()
{
    using Exposed = TypeExposures::ExposedClass<ControlBase>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled descriptor marks the type as registered. A second pass would append the 80 rows
    // again, and 160 entries do not fit into 128.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName(kControlBaseTypeName);
#define CONTROL_METHOD(luaName, member, kind, constness)                                                               \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
// Raw rows go through MakeRawEntry because their functions read the Lua stack themselves.
#define CONTROL_RAW(luaName, function)                                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD
#undef CONTROL_RAW
}

} // namespace KilnUI
