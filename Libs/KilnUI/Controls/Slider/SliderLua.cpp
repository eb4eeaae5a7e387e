// The SliderControl Lua type, based on "ButtonControlBase".
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace TypeExposures::Detail
{
// Step counts have no script type name: their signature text keeps the binder's default.
template <> struct Convert<KilnUI::SliderControl::StepNumber>
{
    static constexpr const char* kText = "Unknown_Type";
    // The enum is unscoped, so it converts to Lua's number type without a cast.
    static void Push(lua_State* state, KilnUI::SliderControl::StepNumber value) { lua_pushnumber(state, value); }
};
} // namespace TypeExposures::Detail

namespace KilnUI
{
namespace SliderRows
{
using StepVoid = SliderControl::StepNumber (SliderControl::*)();
using FloatVoid = float (SliderControl::*)();
using VoidFunction = void (SliderControl::*)(const Lua::Function&);
using VoidFloat = void (SliderControl::*)(float);
using VoidInt = void (SliderControl::*)(int32_t);
// First pass over the method list: each entry becomes a row type named after its Lua name, using
// the signature aliases above.
#define SLIDER_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(SliderControl, luaName, member, kind, constness)
#include "KilnUI/Lua/SliderControl.methods.def"
#undef SLIDER_METHOD
} // namespace SliderRows

void RegisterSliderLuaType()
{
    // The button types come first because ButtonControlBase is set as the base below.
    RegisterButtonLuaTypes();
    using Exposed = TypeExposures::ExposedClass<SliderControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Entries already present mean an earlier call did the work; going on would add each method
    // twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("SliderControl");
// Second pass over the same list, now adding each row to the descriptor, so both passes stay in
// step when the list changes.
#define SLIDER_METHOD(luaName, member, kind, constness)                                                                \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<SliderRows::Row_##luaName>());
#include "KilnUI/Lua/SliderControl.methods.def"
#undef SLIDER_METHOD
    Exposed::SetBase<ButtonControlBase>();
}
} // namespace KilnUI
