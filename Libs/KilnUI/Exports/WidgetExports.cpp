// Exported accessors of the concrete controls: labels, animations, buttons, images, grid
// buttons, movies, bars, stacks, world anchors and render windows.
#include "KilnUI/Controls/Anim/AnimControl.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Movie/MovieControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Exports/ExportedAccessors.h"

#include <cstdint>

// Virtual members are exported by their own bodies (see ExportedAccessors.h).
#pragma GCC diagnostic ignored "-Wpmf-conversions"

namespace KilnUI::Exports
{
// Stores a static table in out, which must not be null, and returns its length. The aliases are
// local to this function, so T and M mean TextControl and MovieControl here, although the
// manager's table uses the same letters for other classes. They shorten signatures only, since the
// class argument is turned into the row's text. The two Cast rows bypass the macros because those
// members are static and have ordinary function pointers, not the two-word member pointers that
// MemberAddress expects.
size_t GetWidgetAccessors(const ExportedAccessor** out)
{
    using T = TextControl;
    using A = AnimControl;
    using B = ButtonControl;
    using I = ImageControl;
    using G = GridButtonControl;
    using M = MovieControl;
    using TB = TextureBarControl;
    using W = WorldAnchorControl;
    // Signatures differ between classes that share a member name: SetTextureHandle takes uint32_t
    // on ButtonControl but uint16_t on MovieControl and RenderControl. Parameter types and const
    // are part of an Itanium mangled name, which would end in Ej for the first and Et for the
    // others, so changing either one renames the symbol that modules look up. A return type is not
    // part of the name of such a member, so there the cast is what catches a change. SetColor has
    // a virtual row for each of six classes, so that each row asks for that class's member without
    // needing an object.
    static const ExportedAccessor s_table[] = {
        {"TextControl::Cast", reinterpret_cast<void*>(&TextControl::Cast)},
        KILN_EXPORT_VIRTUAL(TextControl, DestroyControl, void(T::*)()),
        KILN_EXPORT(TextControl, GetFont, uint32_t(T::*)() const),
        KILN_EXPORT(TextControl, HasText, bool(T::*)() const),
        KILN_EXPORT(TextControl, IsTextObscured, bool(T::*)() const),
        KILN_EXPORT_VIRTUAL(AnimControl, GetMemSize, uint32_t(A::*)()),
        KILN_EXPORT(AnimControl, GetCycleType, A::AnimCycleType(A::*)() const),
        KILN_EXPORT(AnimControl, GetProgress, float(A::*)()),
        KILN_EXPORT(AnimControl, SetPauseTime, void(A::*)(float)),
        KILN_EXPORT(AnimControl, IncrementPause, void(A::*)(float)),
        KILN_EXPORT(AnimControl, SetEndPauseTime, void(A::*)(float)),
        KILN_EXPORT(AnimControl, IsInPause, bool(A::*)()),
        KILN_EXPORT(AnimControl, IsReversing, bool(A::*)()),
        KILN_EXPORT(AnimControl, IsStopped, bool(A::*)()),
        KILN_EXPORT_VIRTUAL(FlipAnim, SetColor, void(FlipAnim::*)(uint32_t)),
        KILN_EXPORT(ButtonControl, GetText, const char* (B::*)()),
        KILN_EXPORT(ButtonControl, GetTextControl, TextControl * (B::*)()),
        KILN_EXPORT_VIRTUAL(ButtonControl, SetColor, void(B::*)(uint32_t)),
        KILN_EXPORT_VIRTUAL(ButtonControl, SetSizeVal, void(B::*)(float, float)),
        KILN_EXPORT(ButtonControl, SetTextureHandle, void(B::*)(uint32_t)),
        KILN_EXPORT(CheckBoxControl, SetCheckColor, void(CheckBoxControl::*)(uint32_t)),
        KILN_EXPORT(CheckBoxControl, SetUnCheckColor, void(CheckBoxControl::*)(uint32_t)),
        KILN_EXPORT_VIRTUAL(ImageControl, SetColor, void(I::*)(uint32_t)),
        KILN_EXPORT(ImageControl, GetTextureHandle, uint16_t(I::*)() const),
        KILN_EXPORT(ImageControl, HasTexture, bool(I::*)() const),
        KILN_EXPORT(ImageControl, IsTextureLoaded, bool(I::*)()),
        KILN_EXPORT(ImageControl, SetTextureOffset, void(I::*)(const ZhqVector2&)),
        KILN_EXPORT(ImageControl, SetTextureOffsetVal, void(I::*)(float, float)),
        KILN_EXPORT(ImageControl, UnloadTexture, void(I::*)()),
        KILN_EXPORT(GridButtonControl, GetText, const char* (G::*)()),
        KILN_EXPORT(GridButtonControl, GetTextControl, TextControl * (G::*)()),
        KILN_EXPORT(GridButtonControl, SetTexture, void(G::*)(UITextureInfo*)),
        KILN_EXPORT(GridButtonControl, SetTextureOffset, void(G::*)(const ZhqVector2&)),
        KILN_EXPORT(GridButtonControl, SetTextureOffsetVal, void(G::*)(float, float)),
        KILN_EXPORT_VIRTUAL(MovieControl, SetColor, void(M::*)(uint32_t)),
        KILN_EXPORT(MovieControl, SetTextureHandle, void(M::*)(uint16_t)),
        KILN_EXPORT(MovieControl, GetTextureHandle, uint16_t(M::*)() const),
        KILN_EXPORT(MovieControl, SetTextureOffset, void(M::*)(const ZhqVector2&)),
        KILN_EXPORT(MovieControl, SetTextureOffsetVal, void(M::*)(float, float)),
        KILN_EXPORT(MovieControl, UnloadTexture, void(M::*)()),
        KILN_EXPORT(MovieControl, SetMovieFinishedCallback, void(M::*)(Lua::Function)),
        KILN_EXPORT(MovieControl, SetMovieFrameCallback, void(M::*)(Lua::Function)),
        KILN_EXPORT(BarControl, SetFGColor, void(BarControl::*)(uint32_t)),
        KILN_EXPORT(BarControl, SetBGColor, void(BarControl::*)(uint32_t)),
        KILN_EXPORT_VIRTUAL(TextureBarControl, SetColor, void(TB::*)(uint32_t)),
        KILN_EXPORT(TextureBarControl, GetPercent, float(TB::*)()),
        KILN_EXPORT(TextureBarControl, SetShadowColor, void(TB::*)(uint32_t)),
        {"StackControl::Cast", reinterpret_cast<void*>(&StackControl::Cast)},
        KILN_EXPORT_VIRTUAL(StackControl, DestroyControl, void(StackControl::*)()),
        KILN_EXPORT_VIRTUAL(StackControl, GetMemSize, uint32_t(StackControl::*)()),
        KILN_EXPORT(WorldAnchorControl, GetWorldPosition, const ZhqVector3& (W::*)() const),
        KILN_EXPORT(WorldAnchorControl, GetWorldPositionOffset, const ZhqVector3& (W::*)() const),
        KILN_EXPORT(WorldAnchorControl, GetWorkingWorldPosition, ZhqVector3(W::*)() const),
        KILN_EXPORT(WorldAnchorControl, SetConstraintBox, void(W::*)(const AABB&)),
        KILN_EXPORT(WorldAnchorControl, SetConstraintSize, void(W::*)(const AABB&)),
        KILN_EXPORT_VIRTUAL(RenderControl, SetColor, void(RenderControl::*)(uint32_t)),
        KILN_EXPORT(RenderControl, SetTextureHandle, void(RenderControl::*)(uint16_t)),
    };
    *out = s_table;
    // The 57 rows give 912 / 16 = 57 on a 64-bit target. The table has no terminating row, so this
    // count is the only limit a caller has when walking the rows through out. It also has to be
    // used with the pointer from the same call, as each family has its own length.
    // CountExportedAccessors needs the number alone and ignores the rows.
    return sizeof s_table / sizeof s_table[0];
}
} // namespace KilnUI::Exports
