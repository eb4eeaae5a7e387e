#include "App/ScreenshotEncoding.h"

#include "Graphics/ImageFiles.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

namespace App
{
bool EncodeScreenshotImage(Texture::ImageDesc& image, bool gradingTable, std::string& tga)
{
    if (image.type != Texture::kImage2D || image.mipCount == 0)
        return false;
    // Converted in place to 8-bit RGBA; only the first mip is written. B8G8R8A8 (the swap
    // chain's format) lies in memory as A8R8G8B8_DX9 does, which the conversion reads.
    image.mipCount = 1;
    if (image.format == Primitives::ZhqFMT_B8G8R8A8_UNORM)
        image.format = Primitives::ZhqFMT_A8R8G8B8_DX9;
    if (image.format != Primitives::ZhqFMT_R8G8B8A8_UNORM && !image.ConvertInPlace(28))
        return false;
    const Texture::ImageDesc& rgba = image;
    // A screenshot is opaque whatever the target's alpha holds.
    const uint64_t bytes = uint64_t(rgba.mips[0].width) * rgba.mips[0].height * 4;
    for (uint64_t i = 3; i < bytes; i += 4)
        rgba.mips[0].data[0][i] = 255;
    Platform::MemoryBuffer file(Platform::GetDefaultAllocator(), 0);
    const bool written = gradingTable ? Graphics::WriteTGAWithGradingLUT(rgba, kScreenshotGradingLutSize, file)
                                      : Graphics::WriteTGA(rgba, file);
    if (!written)
        return false;
    tga.assign(reinterpret_cast<const char*>(file.Data()), size_t(file.Size()));
    return true;
}
} // namespace App
