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
    // Converted in place to 8-bit RGBA; only the first mip is written.
    Texture::ImageDesc rgba{};
    rgba.Init(image.GetData(0, 0), Texture::kImage2D, 28, image.mips[0].width, image.mips[0].height, 1, 1);
    image.mipCount = 1;
    if (!Texture::ConvertImage(rgba, image))
        return false;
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
