// The image description: its initialiser, shape comparison and level trimming.
#include "Texture/ImageDesc.h"

#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace Texture
{
// Lays an image description over memory that the caller provides, and checks, compares, trims and
// measures such descriptions. Init derives every level's size and walks one pointer through the
// faces and levels, and the other methods rely on the records it leaves. CanDescribe is the check
// to make before Init when the sizes come from outside. Only the description is written here,
// never the texels.
void ImageDesc::Init(void* data, uint32_t imageType, uint32_t pixelFormat, uint32_t width, uint32_t height,
                     uint32_t depth, uint32_t levels)
{
    if (levels == 0)
        levels = GetMipCount(width, height, depth);
    levels = std::min(levels, kMaxMips);
    // Wipes name and label too, so set those after Init. The type must be stored before the loop
    // below, because GetFaceCount reads it.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    format = Primitives::ZhqFMT(pixelFormat);
    type = imageType;
    mipCount = levels;
    auto* position = static_cast<uint8_t*>(data);
    for (uint32_t face = 0; face < GetFaceCount(); ++face)
    {
        for (uint32_t level = 0; level < levels; ++level)
        {
            MipRecord& record = mips[level];
            record.width = std::max(width >> level, 1u);
            record.height = std::max(height >> level, 1u);
            record.depth = std::max(depth >> level, 1u);
            // Without memory the sizes are still recorded and the pointers stay null.
            if (!position)
                continue;
            record.data[face] = position;
            uint64_t rowSize, sliceSize;
            GetRowPitch(pixelFormat, record.width, record.height, rowSize, sliceSize);
            // For an 8 x 8 cube of format 28 with two levels, face 0 starts at 0, its level 1 at
            // 256, and face 1 at 320.
            position += sliceSize * record.depth;
        }
    }
}

bool CanDescribe(uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips)
{
    const uint32_t chain = GetMipCount(width, height, depth);
    // A width of 65536 has a chain of 17 levels: asking for 0 is refused, asking for 16 is
    // accepted.
    return type <= kImageCube && GetBitsPerPixel(format) != 0 && width != 0 && height != 0 && depth != 0 &&
           (type == kImage3D || depth == 1) && mips <= chain && mips <= kMaxMips && (mips != 0 || chain <= kMaxMips);
}

bool ImageDesc::HasSameShape(const ImageDesc& other) const
{
    return type == other.type && mipCount == other.mipCount && mips[0].width == other.mips[0].width &&
           mips[0].height == other.mips[0].height && mips[0].depth == other.mips[0].depth;
}

void ImageDesc::DropTopMips(uint32_t n)
{
    // Keeps mipCount - 1 below from wrapping around.
    if (mipCount == 0)
        return;
    n = std::min(n, mipCount - 1);
    if (n == 0)
        return;
    // The ranges can overlap, hence memmove. With 5 levels and n = 2, records 2-4 move to 0-2 and
    // records 3-4 are cleared. The pointers travel with their records.
    std::memmove(static_cast<void*>(&mips[0]), &mips[n], sizeof(MipRecord) * (mipCount - n));
    std::memset(static_cast<void*>(&mips[mipCount - n]), 0, sizeof(MipRecord) * n);
    mipCount -= n;
}

uint8_t* ImageDesc::GetData(uint32_t face, uint32_t mip) const
{
    // mipCount is a public field, so the array bound is tested separately.
    if (face >= GetFaceCount() || mip >= mipCount || mip >= kMaxMips)
        return nullptr;
    return mips[mip].data[face];
}

uint64_t ImageDesc::GetTotalSize() const
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < mipCount && level < kMaxMips; ++level)
        total += GetSurfaceSize(format, mips[level].width, mips[level].height, mips[level].depth, 1);
    return total * GetFaceCount();
}
} // namespace Texture
