// Exported accessors of the quad and its mask information.
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Render/UIQuad.h"

namespace KilnUI::Exports
{
// Hands back a static table through out, which must not be null, with its row count as the result.
// K shortens the UIMaskInfo signatures only; the row text keeps the full class name.
size_t GetRenderAccessors(const ExportedAccessor** out)
{
    using K = UIMaskInfo;
    // No name repeats here, but the casts still pin the signatures: changing a float parameter to
    // double fails to compile until the row is changed too.
    static const ExportedAccessor s_table[] = {
        KILN_EXPORT(UIMaskInfo, SetMaskSize, void(K::*)(const ZhqVector2&)),
        KILN_EXPORT(UIMaskInfo, SetMaskSizeVal, void(K::*)(float, float)),
        KILN_EXPORT(UIMaskInfo, SetMaskSizeX, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskSizeY, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffset, void(K::*)(const ZhqVector2&)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffsetVal, void(K::*)(float, float)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffsetX, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffsetY, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffsetU, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskOffsetV, void(K::*)(float)),
        KILN_EXPORT(UIMaskInfo, SetMaskAtlasScale, void(K::*)(const ZhqVector2&)),
        KILN_EXPORT(UIMaskInfo, SetMaskAtlasScaleVal, void(K::*)(float, float)),
        KILN_EXPORT(UIQuad, GetTexture, UITextureInfo * (UIQuad::*)() const),
        KILN_EXPORT(UIQuad, HasTexture, bool(UIQuad::*)() const),
        KILN_EXPORT(UIQuad, HasMaskInfo, bool(UIQuad::*)() const),
    };
    *out = s_table;
    // Gives 15 rows: 240 / 16 with two 8-byte pointers in each.
    return sizeof s_table / sizeof s_table[0];
}
} // namespace KilnUI::Exports
