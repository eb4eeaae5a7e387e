/*
 * Prepares a flip book to show a cursor entry's frames and later gives up the entry's renderer
 * textures. Setup only binds the texture, so the entry must not be released while the flip book
 * still draws it.
 */
#include "KilnUI/Manager/CursorImages.h"

#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"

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
    // Takes the last frame's index and a rate: 8 frames of 0.1 seconds give 7 and 10 per second.
    anim.SetFrames(entry.frameCount > 0 ? int32_t(entry.frameCount) - 1 : 0,
                   entry.frameTime > 0.0f ? 1.0f / entry.frameTime : 0.0f);
    // All frames lie in one row.
    anim.SetColumns(entry.frameCount > 0 ? int32_t(entry.frameCount) : 1);
}

void ReleaseCursorImage(KilnUI_UIManager::CursorEntry& entry)
{
    if (UITextureInfo* texture = entry.texture)
    {
        // Both handles may name the same texture, which must be released only once.
        if (texture->drawHandle != 0 && texture->drawHandle != texture->ownHandle)
            Graphics::Renderer::ReleaseTexture(texture->drawHandle);
        if (texture->ownHandle != 0)
            Graphics::Renderer::ReleaseTexture(texture->ownHandle);
        texture->drawHandle = 0;
        texture->ownHandle = 0;
    }
    entry.texture = nullptr;
}
} // namespace KilnUI
