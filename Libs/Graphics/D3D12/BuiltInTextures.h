#pragma once
// The renderer's built-in textures at texture handles 0-9, made at start-up over real
// resources and kept until the device goes. All are format 28 with one mip.
#include <cstdint>
#include <vector>

namespace Texture
{
struct ImageDesc;
}

namespace Graphics::Internal
{
constexpr uint32_t kBuiltInTextureCount = 10;

struct BuiltInTexture
{
    const char* name;
    uint32_t kind;      // 0 2-D, 1 3-D, 2 cube
    uint32_t side;      // width, height (and depth for 3-D)
    uint32_t arraySize; // slices of a 2-D array (1: plain)
    uint32_t fill;      // plain fills: the texel's RGBA8 bytes as a little-endian word
};

// The table, by handle.
const BuiltInTexture& GetBuiltInTexture(uint32_t handle);
// What Renderer::RecreateTextureFromImage does: built-in handles and live handles of the
// texture list only, while the resource manager runs; false when no resource could be had.
bool RecreateTextureAtHandle(uint32_t handle, const Texture::ImageDesc& image, uint32_t arraySize, const char* name);
// Every byte of the texture handle's resource (node 0) in storage order, read through the
// software device; empty when the handle has none.
std::vector<uint8_t> ReadTextureResourceBytes(uint32_t handle);
// Makes every built-in texture at its handle; false (with one line naming it) at the first
// that could not be made.
bool CreateBuiltInTextures();
} // namespace Graphics::Internal
