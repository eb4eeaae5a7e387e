/*
 * Fills small images in CPU memory from a constant table and turns each into a texture at the
 * fixed handle equal to its table index. A maker builds the texels and an image description over
 * them, then passes both through RecreateTextureAtHandle, which checks the handle and looks at the
 * texture slot to report success. The start-up loop stops at the first failure, and textures made
 * before it stay. The resource manager has to be running first, or every creation is refused.
 */
#include "Graphics/D3D12/BuiltInTextures.h"

#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12Test.h"

#include <cstring>
#include <vector>

namespace Graphics::Internal
{
namespace
{
// Handle 0 is the image library's checkerboard and handle 7 is filled texel by texel.
constexpr BuiltInTexture kBuiltIns[kBuiltInTextureCount] = {
    {"Null Texture", 0, 8, 1, 0},
    {"Black 2D", 0, 4, 1, 0x00000000u},
    {"Black Array", 0, 4, 2, 0x00000000u},
    {"Black CUBE", 2, 4, 1, 0x00000000u},
    {"White 2D", 0, 4, 1, 0xFFFFFFFFu},
    {"White 2D Array", 0, 4, 2, 0xFFFFFFFFu},
    {"White CUBE", 2, 4, 1, 0xFFFFFFFFu},
    {"Color Key Identity", 1, 32, 1, 0},
    {"Flat Normal Map", 0, 4, 1, 0xFFFF7F7Fu},
    {"Flat Lean Map", 0, 4, 1, 0x00007F7Fu},
};

// Four bytes per texel; the buffer sizes and the 32-bit fill words below depend on it.
constexpr uint32_t kFormatRGBA8 = 28;

bool MakeColorKey(uint32_t handle, const BuiltInTexture& entry)
{
    // A side of 32 gives 32 x 32 x 32 texels, 131072 bytes. The description points into the local
    // vector, so it must not be used after this function returns.
    const uint32_t side = entry.side;
    if (!Texture::CanDescribe(1, kFormatRGBA8, side, side, side, 1))
        return false;
    std::vector<uint8_t> texels(size_t(side) * side * side * 4);
    Texture::ImageDesc image{};
    image.Init(texels.data(), 1, kFormatRGBA8, side, side, side, 1);
    if (!image.FillVolume(&Texture::IdentityColor, nullptr))
        return false;
    return RecreateTextureAtHandle(handle, image, 1, entry.name);
}

bool MakeChecker(uint32_t handle, const BuiltInTexture& entry)
{
    // Room for exactly 8 x 8 texels, 256 bytes. The entry's side is not read here, so changing it
    // in the table does not change the image.
    uint8_t pixels[8 * 8 * 4];
    Platform::MemoryBuffer buffer(pixels, sizeof(pixels));
    Texture::ImageDesc image{};
    return image.CreateCheckerboard(buffer, kFormatRGBA8) && RecreateTextureAtHandle(handle, image, 1, entry.name);
}

// Plain fills: one description per array slice, each over its own copy of the pixels.
bool MakeFilled(uint32_t handle, const BuiltInTexture& entry)
{
    // A cube's six faces lie one after another within a slice: side 4 gives 4 x 4 x 6 = 96 texels.
    const uint32_t faces = entry.kind == 2 ? 6 : 1;
    const size_t sliceTexels = size_t(entry.side) * entry.side * faces;
    // The word's lowest byte is red: 0xFFFF7F7F fills texels with red 127, green 127, blue 255,
    // alpha 255.
    std::vector<uint32_t> texels(sliceTexels * entry.arraySize, entry.fill);
    Texture::ImageDesc images[2]{};
    for (uint32_t slice = 0; slice < entry.arraySize && slice < 2; ++slice)
    {
        if (!Texture::CanDescribe(entry.kind, kFormatRGBA8, entry.side, entry.side, 1, 1))
            return false;
        // With side 4 and two plain slices, the second description starts at texel 16 of 32.
        images[slice].Init(texels.data() + slice * sliceTexels, entry.kind, kFormatRGBA8, entry.side, entry.side, 1, 1);
    }
    // Passes the first description by reference together with the slice count, so the descriptions
    // have to stay neighbours in one array.
    return RecreateTextureAtHandle(handle, images[0], entry.arraySize, entry.name);
}
} // namespace

bool RecreateTextureAtHandle(uint32_t handle, const Texture::ImageDesc& image, uint32_t arraySize, const char* name)
{
    // Built-in handles skip the live check; any other handle must be live in the texture list. An
    // image without data or with an empty top mip is refused before anything is touched.
    if (!IsResourceManagerStarted() || image.GetData(0, 0) == nullptr || image.mips[0].width == 0 ||
        image.mips[0].height == 0 ||
        (handle >= kBuiltInTextureCount && !ResourceList::Get(ResourceKind::Texture).IsLive(handle)))
        return false;
    InitTextureFromImage(handle, image, arraySize ? arraySize : 1, name);
    // A failed creation leaves the handle as it was: without a resource when it had none.
    return GetTextureSlot(handle).record != nullptr;
}

std::vector<uint8_t> ReadTextureResourceBytes(uint32_t handle)
{
    std::vector<uint8_t> bytes;
    if (handle >= kTextureHandles)
        return bytes;
    const TrackedResource* record = GetTextureSlot(handle).record;
    ID3D12Resource* resource = record ? record->resource[0] : nullptr;
    if (resource == nullptr)
        return bytes;
    // Sized before the read; a failed read empties it again, so callers never get bytes that were
    // not read.
    bytes.resize(resource->GetStorageSize());
    if (!D3D12Test::ReadResourceBytes(resource, 0, bytes.data(), bytes.size()))
        bytes.clear();
    return bytes;
}

const BuiltInTexture& GetBuiltInTexture(uint32_t handle)
{
    // A handle outside the table gets entry 0, so the reference is valid for any argument.
    return kBuiltIns[handle < kBuiltInTextureCount ? handle : 0];
}

bool CreateBuiltInTextures()
{
    static RendererLog::Site failed;
    for (uint32_t handle = 0; handle < kBuiltInTextureCount; ++handle)
    {
        const BuiltInTexture& entry = kBuiltIns[handle];
        // The makers are chosen by handle number, not by the entry's contents, so moving table
        // rows means changing these numbers too.
        const bool made = handle == 0   ? MakeChecker(handle, entry)
                          : handle == 7 ? MakeColorKey(handle, entry)
                                        : MakeFilled(handle, entry);
        if (!made)
        {
            RendererLog::Counted(failed, "Built-in texture %u (%s) could not be made", handle, entry.name);
            return false;
        }
    }
    return true;
}
} // namespace Graphics::Internal
