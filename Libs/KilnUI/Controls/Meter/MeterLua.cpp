// The Lua type of the meter.
#include "KilnUI/Controls/Meter/MeterControl.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
// (name): a string or a number taken as text; anything else does nothing. Pushes nothing.
int MeterControl::lSetTexture(lua_State* state)
{
    // Slot 1 holds the meter and slot 2 the name. A short call or a first argument that is not a
    // meter ends quietly, without a Lua error.
    if (lua_gettop(state) < 2)
        return 0;
    MeterControl* meter = TypeExposures::ToObject<MeterControl>(state, 1);
    if (!meter)
        return 0;
    const int type = lua_type(state, 2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    // For a number, lua_tostring turns the stack slot itself into a string, which is fine for an
    // argument no one reads again. A texture that is not found keeps the old one, and the script
    // is not told.
    if (const char* name = lua_tostring(state, 2))
        meter->SetTexture(name);
    return 0;
}

namespace MeterRows
{
using VoidFunction = void (MeterControl::*)(Lua::Function);
using VoidFloat = void (MeterControl::*)(float);
using VoidFloatFloat = void (MeterControl::*)(float, float);
using VoidBool = void (MeterControl::*)(bool);
using VoidUInt = void (MeterControl::*)(uint32_t);
#define METER_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(MeterControl, luaName, member, kind, constness)
// Raw rows name a plain lua_State function such as lSetTexture, which checks its own arguments,
// while METER_METHOD rows wrap a member function.
#define METER_RAW(luaName, function) KILN_RAW_ROW(luaName, &function, Plain)
#include "KilnUI/Lua/MeterControl.methods.def"
#undef METER_METHOD
#undef METER_RAW
} // namespace MeterRows

void RegisterMeterLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<MeterControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // Guards against a second registration, which would otherwise append the whole list again.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("MeterControl");
#define METER_METHOD(luaName, member, kind, constness)                                                                 \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<MeterRows::Row_##luaName>());
// Raw rows need their own definition in this pass too, since they are added through MakeRawEntry
// and not MakeEntry.
#define METER_RAW(luaName, function)                                                                                   \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<MeterRows::Row_##luaName>());
#include "KilnUI/Lua/MeterControl.methods.def"
#undef METER_METHOD
#undef METER_RAW
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
