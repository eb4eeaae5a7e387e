// The EditBoxControl Lua type, based on "ControlBase".
#include "KilnUI/Controls/EditBox/EditBoxControl.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Lua/LocalizeFromLua.h"
#include "KilnUI/Manager/Localize.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace
{
// Argument 1 must be the box. When it does not resolve to an EditBoxControl, the error is reported
// under the qualified name and null comes back, so callers must return before using it.
EditBoxControl* EditSelf(lua_State* state, const char* qualified)
{
    EditBoxControl* control = TypeExposures::ToObject<EditBoxControl>(state, 1);
    if (!control)
        TypeExposures::ReportNullObject(state, qualified);
    return control;
}
} // namespace

int EditBoxControl::lGetText(lua_State* state)
{
    EditBoxControl* control = EditSelf(state, "EditBoxControl::GetText");
    // A null box and an empty text both push nothing, so a script reads nil here and not "".
    if (!control || control->GetText().empty())
        return 0;
    const std::string text = control->GetEscapedText();
    // Lua copies the bytes by length, so the local string may die on return.
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int EditBoxControl::lLocalizeAndSetText(lua_State* state)
{
    EditBoxControl* control = EditSelf(state, "EditBoxControl::LocalizeAndSetText");
    if (!control)
        return 0;
    LocalizedString text;
    // SetText gets null when LocalizeFromLua fails. The LocalizedString is a local that stays
    // alive until the call is over, as its text pointer is passed on.
    control->SetText(LocalizeFromLua(state, text) ? text.GetText() : nullptr);
    return 0;
}

namespace EditRows
{
using VoidVoid = void (EditBoxControl::*)();
using UintVoidConst = uint32_t (EditBoxControl::*)() const;
using BoolVoidConst = bool (EditBoxControl::*)() const;
using IntVoid = int32_t (EditBoxControl::*)();
using VoidFunction = void (EditBoxControl::*)(const Lua::Function&);
using VoidUint = void (EditBoxControl::*)(uint32_t);
using VoidBool = void (EditBoxControl::*)(bool);
using VoidText = void (EditBoxControl::*)(const char*);
using VoidInt = void (EditBoxControl::*)(int32_t);
using VoidIntInt = void (EditBoxControl::*)(int32_t, int32_t);
// The list of methods is included twice. With these definitions it makes the Row_ types; in
// RegisterEditBoxLuaType it adds the same rows to the descriptor, so one list feeds both.
#define EDIT_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(EditBoxControl, luaName, member, kind, constness)
#define EDIT_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/EditBoxControl.methods.def"
#undef EDIT_METHOD
#undef EDIT_RAW
} // namespace EditRows

void RegisterEditBoxLuaType()
{
    using Exposed = TypeExposures::ExposedClass<EditBoxControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A descriptor that already has entries was filled by an earlier call, so repeated calls add
    // no duplicate rows.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("EditBoxControl");
#define EDIT_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<EditRows::Row_##luaName>());
#define EDIT_RAW(luaName, function)                                                                                    \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<EditRows::Row_##luaName>());
#include "KilnUI/Lua/EditBoxControl.methods.def"
#undef EDIT_METHOD
#undef EDIT_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
