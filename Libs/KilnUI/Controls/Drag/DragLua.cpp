// The Lua types of the drag control and of its event record.
#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Controls/Drag/DragStruct.h"

#include "KilnUI/Lua/Binding.h"
#include "Platform/NumberConversion.h"

namespace KilnUI
{
// Whole numbers toward zero; NaN and values out of range read as the x86 conversion gives them.
int32_t DragStruct::GetCoordX() const
{
    return Platform::TruncateToInt32(CoordX);
}
int32_t DragStruct::GetCoordY() const
{
    return Platform::TruncateToInt32(CoordY);
}
int32_t DragStruct::GetDeltaX() const
{
    return Platform::TruncateToInt32(DeltaX);
}
int32_t DragStruct::GetDeltaY() const
{
    return Platform::TruncateToInt32(DeltaY);
}
// A move of 30 to the right on a control 200 wide leaves DeltaX at -30 and NormalDeltaX at -0.15,
// so GetDeltaX returns -30 while this returns 0.
int32_t DragStruct::GetNormalDeltaX() const
{
    return Platform::TruncateToInt32(NormalDeltaX);
}
int32_t DragStruct::GetNormalDeltaY() const
{
    return Platform::TruncateToInt32(NormalDeltaY);
}
int32_t DragStruct::GetNormalX() const
{
    return Platform::TruncateToInt32(NormalX);
}
int32_t DragStruct::GetNormalY() const
{
    return Platform::TruncateToInt32(NormalY);
}
int32_t DragStruct::GetStartX() const
{
    return Platform::TruncateToInt32(StartX);
}
int32_t DragStruct::GetStartY() const
{
    return Platform::TruncateToInt32(StartY);
}

namespace DragRows
{
using VoidUInt = void (DragControl::*)(uint32_t);
using VoidUIntFunction = void (DragControl::*)(uint32_t, Lua::Function);
using VoidVoid = void (DragControl::*)();
// The method list is a .def file that is included twice, each time with another meaning for
// DRAG_METHOD. Here each line becomes a row, and RegisterDragLuaTypes later turns the same lines
// into entries, so a method needs just one line in the list.
#define DRAG_METHOD(luaName, member, kind, constness) KILN_TYPE_ROW(DragControl, luaName, member, kind, constness)
#include "KilnUI/Lua/DragControl.methods.def"
#undef DRAG_METHOD
} // namespace DragRows

namespace DragStructRows
{
using ControlConst = DragControl* (DragStruct::*)() const;
using IntConst = int32_t (DragStruct::*)() const;
using UIntConst = uint32_t (DragStruct::*)() const;
using TextConst = const char* (DragStruct::*)() const;
using BoolConst = bool (DragStruct::*)() const;
// luaName is passed twice because the Lua name is also the C++ member name: renaming a getter of
// DragStruct means changing its line in the list, and with it the name scripts call.
#define DRAG_STRUCT_METHOD(luaName, kind) KILN_TYPE_ROW(DragStruct, luaName, luaName, kind, Const)
#include "KilnUI/Lua/DragStruct.methods.def"
#undef DRAG_STRUCT_METHOD
} // namespace DragStructRows

void RegisterDragLuaTypes()
{
    using Exposed = TypeExposures::ExposedClass<DragControl>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // DragControl's entry count stands for both types: once it is non-zero a repeated call returns
    // before it reaches DragStruct either, so no entry is added twice.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("DragControl");
// Row_##luaName has to match the row made by the first inclusion, so both inclusions must read the
// same list.
#define DRAG_METHOD(luaName, member, kind, constness)                                                                  \
    TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<DragRows::Row_##luaName>());
#include "KilnUI/Lua/DragControl.methods.def"
#undef DRAG_METHOD
    Exposed::SetBase<ControlBase>();

    // No base type: the record is not a control.
    using ExposedRecord = TypeExposures::ExposedClass<DragStruct>;
    TypeExposures::TypeDescriptor& record = ExposedRecord::GetTypeDescriptor();
    ExposedRecord::SetName("DragStruct");
#define DRAG_STRUCT_METHOD(luaName, kind)                                                                              \
    TypeExposures::AddEntry(record, TypeExposures::MakeEntry<DragStructRows::Row_##luaName>());
#include "KilnUI/Lua/DragStruct.methods.def"
#undef DRAG_STRUCT_METHOD
}
} // namespace KilnUI
