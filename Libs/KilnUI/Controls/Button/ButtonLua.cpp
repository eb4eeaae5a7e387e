// The Lua types of the buttons: ButtonControlBase's methods through the binder, and the
// concrete button types on top of it.
#include "KilnUI/Controls/Button/ButtonControlBase.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

#include <cmath>

namespace KilnUI
{
int ButtonControlBase::lSetVisState(lua_State* state)
{
    if (lua_gettop(state) < 2 || !lua_isnumber(state, 2))
        return 0;
    ButtonControlBase* button = TypeExposures::ToObject<ButtonControlBase>(state, 1);
    if (!button)
        return 0;
    // Truncated; a number no int can hold is ignored (the cast is undefined there).
    const double value = lua_tonumber(state, 2);
    if (std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0)
        button->SetVisState(static_cast<int32_t>(value));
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
#define BUTTON_METHOD(luaName, member, kind, constness)                                                      \
    KILN_TYPE_ROW(ButtonControlBase, luaName, member, kind, constness)
#define BUTTON_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/ButtonControlBase.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
} // namespace

void RegisterButtonLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<ButtonControlBase>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("ButtonControlBase");
#define BUTTON_METHOD(luaName, member, kind, constness)                                                      \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define BUTTON_RAW(luaName, function)                                                                        \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/ButtonControlBase.methods.def"
#undef BUTTON_METHOD
#undef BUTTON_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
