// The Lua types of the layout containers.
#include "KilnUI/Controls/Containers/StackControl.h"

#include "KilnUI/Lua/Binding.h"

namespace KilnUI
{
namespace StackRows
{
using VoidVoid = void (StackControl::*)();
using VoidInt = void (StackControl::*)(int32_t);
#define STACK_METHOD(luaName, member, kind, constness)                                                       \
    KILN_TYPE_ROW(StackControl, luaName, member, kind, constness)
#include "KilnUI/Lua/StackControl.methods.def"
#undef STACK_METHOD
} // namespace StackRows

void RegisterContainerLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<StackControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("StackControl");
#define STACK_METHOD(luaName, member, kind, constness)                                                       \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<StackRows::Row_##luaName>());
#include "KilnUI/Lua/StackControl.methods.def"
#undef STACK_METHOD
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
