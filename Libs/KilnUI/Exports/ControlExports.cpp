// Exported accessors of the control family: ControlBase and ContextBase.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Exports/ExportedAccessors.h"

#include <cstdint>

// Virtual members are exported by their own bodies (see ExportedAccessors.h).
#pragma GCC diagnostic ignored "-Wpmf-conversions"

namespace KilnUI::Exports
{
// Points out at a static table that lives until the program ends and returns its row count. The
// caller does not free the rows and must not pass null, because out is written unconditionally. C
// only shortens the signatures: the first macro argument stays ControlBase in full because it
// becomes the row's text, and the alias would give C::GetAlpha. ContextBase::Cast has a
// hand-written row because it is a static member; its address is a plain one-word function
// pointer, which the size check in MemberAddress rejects.
size_t GetControlAccessors(const ExportedAccessor** out)
{
    using C = ControlBase;
    // The cast in a row selects the overload with that signature, const included, so a changed
    // signature stops the build until the row follows. Both GetParent overloads are listed this
    // way under the same text, so a name alone does not identify a row. A virtual member needs
    // KILN_EXPORT_VIRTUAL: the first word of its member pointer encodes a vtable position instead
    // of a code address, for example 2 * 8 + 1 = 17 for the third slot on x86-64. KILN_EXPORT
    // would still compile for it and store that number as the address.
    static const ExportedAccessor s_table[] = {
        KILN_EXPORT(ControlBase, GetAlpha, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetAlpha, void(C::*)(float)),
        KILN_EXPORT(ControlBase, GetTag, uint32_t(C::*)() const),
        KILN_EXPORT(ControlBase, SetTag, void(C::*)(uint32_t)),
        KILN_EXPORT(ControlBase, GetType, uint8_t(C::*)() const),
        KILN_EXPORT(ControlBase, GetID, const char* (C::*)() const),
        KILN_EXPORT(ControlBase, GetToolTipString, const char* (C::*)() const),
        KILN_EXPORT(ControlBase, GetParent, C * (C::*)()),
        KILN_EXPORT(ControlBase, GetParent, const C* (C::*)() const),
        KILN_EXPORT(ControlBase, GetNumChildren, int32_t(C::*)() const),
        KILN_EXPORT(ControlBase, GetChildAt, C * (C::*)(int32_t) const),
        KILN_EXPORT(ControlBase, GetOffsetX, float(C::*)() const),
        KILN_EXPORT(ControlBase, GetOffsetY, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetOffsetX, void(C::*)(float)),
        KILN_EXPORT(ControlBase, SetOffsetY, void(C::*)(float)),
        KILN_EXPORT(ControlBase, SetInnerPaddingX, void(C::*)(float)),
        KILN_EXPORT(ControlBase, SetInnerPaddingY, void(C::*)(float)),
        KILN_EXPORT(ControlBase, GetSizeY, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetSizeX, void(C::*)(float)),
        KILN_EXPORT(ControlBase, SetSizeY, void(C::*)(float)),
        KILN_EXPORT(ControlBase, GetParentRelativeSizeX, float(C::*)() const),
        KILN_EXPORT(ControlBase, GetParentRelativeSizeY, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetShow, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, IsHidden, bool(C::*)() const),
        KILN_EXPORT(ControlBase, IsModal, bool(C::*)() const),
        KILN_EXPORT(ControlBase, IsDisabled, bool(C::*)() const),
        KILN_EXPORT(ControlBase, SetNoClip, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, EnableToolTip, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, IsToolTipEnabled, bool(C::*)() const),
        KILN_EXPORT(ControlBase, GetConsumeMouseButton, bool(C::*)() const),
        KILN_EXPORT(ControlBase, GetConsumeMouseOver, bool(C::*)() const),
        KILN_EXPORT(ControlBase, GetConsumeMouseWheel, bool(C::*)() const),
        KILN_EXPORT(ControlBase, SetConsumeMouseButton, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, SetConsumeMouseOver, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, SetConsumeMouseWheel, void(C::*)(bool)),
        KILN_EXPORT(ControlBase, HasMouseOver, bool(C::*)() const),
        KILN_EXPORT(ControlBase, GetOffset, const ZhqVector2& (C::*)() const),
        KILN_EXPORT(ControlBase, GetOriginalOffset, const ZhqVector2& (C::*)() const),
        KILN_EXPORT(ControlBase, SetOffset, void(C::*)(const ZhqVector2&)),
        KILN_EXPORT(ControlBase, GetInnerOffset, const ZhqVector2& (C::*)() const),
        KILN_EXPORT(ControlBase, GetInnerOffsetX, float(C::*)() const),
        KILN_EXPORT(ControlBase, GetInnerOffsetY, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetInnerOffset, void(C::*)(const ZhqVector2&)),
        KILN_EXPORT(ControlBase, SetnnerOffsetX, void(C::*)(float)),
        KILN_EXPORT(ControlBase, SetnnerOffsetY, void(C::*)(float)),
        KILN_EXPORT(ControlBase, GetInnerSize, ZhqVector2(C::*)() const),
        KILN_EXPORT(ControlBase, GetInnerSizeX, float(C::*)() const),
        KILN_EXPORT(ControlBase, GetInnerSizeY, float(C::*)() const),
        KILN_EXPORT(ControlBase, SetInnerPadding, void(C::*)(const ZhqVector2&)),
        KILN_EXPORT(ControlBase, SetSize, void(C::*)(const ZhqVector2&)),
        KILN_EXPORT(ControlBase, GetParentRelativeSize, const ZhqVector2& (C::*)() const),
        KILN_EXPORT(ControlBase, SetParentRelativeSize, void(C::*)(const ZhqVector2&)),
        KILN_EXPORT(ControlBase, HasToolTip, bool(C::*)() const),
        KILN_EXPORT(ControlBase, SetToolTipCallback, void(C::*)(const Lua::Function&)),
        KILN_EXPORT(ControlBase, ClearToolTipCallback, void(C::*)()),
        KILN_EXPORT(ControlBase, operator=, C & (C::*)(const C&)),
        KILN_EXPORT_VIRTUAL(ControlBase, DestroyControl, void(C::*)()),
        KILN_EXPORT_VIRTUAL(ControlBase, GetMemSize, uint32_t(C::*)()),
        KILN_EXPORT_VIRTUAL(ControlBase, GetCompoundChildren, void(C::*)(Types::List<const C*>&) const),
        {"ContextBase::Cast", reinterpret_cast<void*>(&ContextBase::Cast)},
        KILN_EXPORT(ContextBase, GetDefaultColorSet, const ColorSet& (ContextBase::*)() const),
        KILN_EXPORT(ContextBase, GetDefaultFontNameID, uint32_t(ContextBase::*)() const),
        KILN_EXPORT(ContextBase, GetDefaultFontSize, int8_t(ContextBase::*)() const),
        KILN_EXPORT(ContextBase, GetDefaultFontStyle, uint32_t(ContextBase::*)() const),
        KILN_EXPORT_VIRTUAL(ContextBase, DestroyControl, void(ContextBase::*)()),
        KILN_EXPORT_VIRTUAL(ContextBase, GetMemSize, uint32_t(ContextBase::*)()),
        KILN_EXPORT_VIRTUAL(ContextBase, CallShowHandler, void(ContextBase::*)()),
        KILN_EXPORT_VIRTUAL(ContextBase, CallHideHandler, void(ContextBase::*)()),
    };
    *out = s_table;
    // Taken from the array itself, so adding a row needs no second edit. A row is two pointers, 16
    // bytes on a 64-bit target, and the 68 rows give 1088 / 16 = 68. This works only where s_table
    // is visible as an array; applied to the pointer stored in out, sizeof would measure a
    // pointer.
    return sizeof s_table / sizeof s_table[0];
}
} // namespace KilnUI::Exports
