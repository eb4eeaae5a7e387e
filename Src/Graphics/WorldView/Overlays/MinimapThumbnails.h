#pragma once
// Stand-in for the minimap's thumbnail textures: small renderer textures made from images
// (save previews, map previews), all named "Minimap Thumbnail". The minimap itself replaces
// this when it lands.
#include <cstdint>

namespace Texture
{
struct ImageDesc;
}

namespace Graphics::MinimapThumbnails
{
// A texture holding the image; 0 when the renderer made none.
uint32_t Create(const Texture::ImageDesc& image);
// Releases a texture made by Create; 0 is ignored.
void Release(uint32_t texture);
// Thumbnails alive (tests).
uint32_t GetLiveCount();
} // namespace Graphics::MinimapThumbnails
