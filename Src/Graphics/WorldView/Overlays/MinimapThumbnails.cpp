/*
 * Wraps renderer textures with an atomic count of those alive, raised by Create and lowered by
 * Release.
 */
#include "Graphics/WorldView/Overlays/MinimapThumbnails.h"

#include "Graphics/Renderer.h"

#include <atomic>

namespace Graphics::MinimapThumbnails
{
namespace
{
std::atomic<uint32_t>& Live()
{
    static std::atomic<uint32_t> live{0};
    return live;
}
} // namespace

uint32_t Create(const Texture::ImageDesc& image)
{
    const TextureHandle texture = Renderer::CreateTextureFromImage(image, "Minimap Thumbnail");
    // A failed creation is not counted, and Release ignores 0, so the count balances when each
    // texture is released once.
    if (texture)
        Live().fetch_add(1);
    return texture;
}

void Release(uint32_t texture)
{
    if (!texture)
        return;
    Renderer::ReleaseTexture(static_cast<TextureHandle>(texture));
    Live().fetch_sub(1);
}

uint32_t GetLiveCount()
{
    return Live().load();
}
} // namespace Graphics::MinimapThumbnails
