#include "KilnUI/Lua/ControlBaseLua.h"

#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Lua/Binding.h"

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

#define CONTROL_METHOD(luaName, member, kind, constness)                                                     \
    KILN_TYPE_ROW(ControlBase, luaName, member, kind, constness)
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD

constexpr unsigned kRows = 0
#define CONTROL_METHOD(luaName, member, kind, constness) +1
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD
    ;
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
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName(kControlBaseTypeName);
#define CONTROL_METHOD(luaName, member, kind, constness)                                                     \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#include "KilnUI/Lua/ControlBase.methods.def"
#undef CONTROL_METHOD
}

} // namespace KilnUI
