// The LineControl Lua type: every method is a bound member.
#include "KilnUI/Controls/Line/LineControl.h"

#include "KilnUI/Lua/Binding.h"
#include "LuaVM/LuaVM.h"

namespace KilnUI
{
namespace
{
using FloatVoidConst = float (LineControl::*)() const;
using FloatVoid = float (LineControl::*)();
using VoidFloat = void (LineControl::*)(float);
using VoidFloat2 = void (LineControl::*)(float, float);
using VoidFloat4 = void (LineControl::*)(float, float, float, float);
// The method list is included twice under different meanings of LINE_METHOD. This pass declares
// one row per method at namespace scope; the pass in RegisterLineControlLuaType refers to those
// rows by name.
#define LINE_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(LineControl, luaName, member, kind, constness)
#include "KilnUI/Lua/LineControl.methods.def"
#undef LINE_METHOD
} // namespace

void RegisterLineControlLuaType()
{
    using Exposed = TypeExposures::ExposedClass<LineControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // A filled descriptor means an earlier call has done the work, so repeated calls do not add
    // the entries twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("LineControl");
// Row_ plus the Lua name must match what the first pass declared, or this does not compile.
#define LINE_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#include "KilnUI/Lua/LineControl.methods.def"
#undef LINE_METHOD
    Exposed::SetBase<ControlBase>();
}
} // namespace KilnUI
