#include "KilnUI/Manager/CursorImages.h"

#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Render/UIQuad.h"

namespace KilnUI
{
void SetUpCursorImage(const KilnUI_UIManager::CursorEntry& entry, FlipAnim& anim)
{
    const float width = float(entry.frameWidth);
    const float height = float(entry.frameHeight);
    anim.SetSizeVal(width, height);
    anim.BindTexture(entry.texture, false);
    if (UIQuad* quad = anim.GetQuad())
        quad->SetTextureSizeVal(width, height);
    anim.SetOffsetVal(-entry.hotspotX, -entry.hotspotY);
    anim.SetFrames(entry.frameCount > 0 ? int32_t(entry.frameCount) - 1 : 0,
                   entry.frameTime > 0.0f ? 1.0f / entry.frameTime : 0.0f);
}
} // namespace KilnUI
