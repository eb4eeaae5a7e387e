// How D3D12 lays resources out in memory and in upload buffers: element sizes of every
// format, allocation sizes, and copyable footprints.
#include "Internal.h"

#include <algorithm>

namespace
{
// A run of consecutive format numbers that share one block size. The ranges in the table don't
// overlap, so a lookup can stop at its first hit.
struct Element
{
    // Both ends are inclusive; a lone format has first equal to last.
    uint8_t first, last; // DXGI format numbers
    // Bytes of one whole block, not of one texel: formats 70 to 72 take 8 bytes for 4x4 texels,
    // formats 68 and 69 take 4 bytes for 2x1.
    uint8_t bytes;
    uint8_t blockWidth, blockHeight;
};

// Formats without an entry (UNKNOWN, R1_UNORM, video formats) have no copy layout here.
constexpr Element kElements[] = {
    {1, 4, 16, 1, 1},  {5, 8, 12, 1, 1},   {9, 22, 8, 1, 1},   {23, 47, 4, 1, 1},
    {48, 59, 2, 1, 1}, {60, 65, 1, 1, 1},  {67, 67, 4, 1, 1},  {68, 69, 4, 2, 1},
    {70, 72, 8, 4, 4}, {73, 78, 16, 4, 4}, {79, 81, 8, 4, 4},  {82, 84, 16, 4, 4},
    {85, 86, 2, 1, 1}, {87, 93, 4, 1, 1},  {94, 99, 16, 4, 4}, {115, 115, 2, 1, 1},
};

// Rounds by integer division, so the alignment need not be a power of two, but it must not be zero
// and value + alignment - 1 must not wrap. AlignUp(300, 256) is 512; zero stays zero.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Counts the bits of the largest side, which is how often it can be halved before it reaches zero:
// 1280x720 gives 11 mips, 1x1 gives 1.
uint32_t FullMipCount(uint64_t width, uint64_t height, uint64_t depth)
{
    uint64_t largest = std::max({width, height, depth});
    uint32_t count = 0;
    while (largest)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}

bool IsTexture(const D3D12_RESOURCE_DESC& desc)
{
    return desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE1D ||
           desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D || desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
}

// Checks a texture description; mips and subresources out. Sizes are bounded so no product
// below can overflow.
bool TextureShape(const D3D12_RESOURCE_DESC& desc, uint32_t& mips, uint32_t& subresources)
{
    // Thrown away here; the lookup serves only to reject formats without an entry, so later code
    // can divide by the block size.
    uint32_t bytes, bw, bh;
    // With at most 16384 texels of 16 bytes, a row is at most 262144 bytes, so row pitches fit a
    // UINT.
    if (!IsTexture(desc) || !DXGIFormatElement(desc.Format, bytes, bw, bh) || desc.Width == 0 || desc.Width > 16384 ||
        desc.Height == 0 || desc.Height > 16384 || desc.DepthOrArraySize == 0)
        return false;
    // DepthOrArraySize is a depth only for volumes, where it shrinks with each mip. Otherwise it
    // counts slices and has no say in the mip count.
    bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // Multisampled resources have one mip only.
    uint32_t full =
        desc.SampleDesc.Count > 1 ? 1 : FullMipCount(desc.Width, desc.Height, volume ? desc.DepthOrArraySize : 1);
    // Zero mip levels asks for the full chain. This is written before the check below, so mips can
    // hold a rejected value when the function returns false.
    mips = desc.MipLevels ? desc.MipLevels : full;
    if (mips > full)
        return false;
    // A volume's depth slices belong to one subresource, while array slices each bring their own
    // chain: 5 mips and 3 slices make 15 subresources.
    subresources = mips * (volume ? 1u : desc.DepthOrArraySize);
    return true;
}
} // namespace

bool DXGIFormatElement(DXGI_FORMAT format, uint32_t& bytes, uint32_t& blockWidth, uint32_t& blockHeight)
{
    for (const Element& element : kElements)
    {
        if (uint32_t(format) >= element.first && uint32_t(format) <= element.last)
        {
            bytes = element.bytes;
            blockWidth = element.blockWidth;
            blockHeight = element.blockHeight;
            return true;
        }
    }
    // Callers must not divide by these after a failure, as the block sizes are zero.
    bytes = blockWidth = blockHeight = 0;
    return false;
}

namespace D3D12Internal
{
// Lays the subresources out one after another for an upload buffer, with padded rows and aligned
// starts. Each output pointer may be null, and the arrays need room for count entries.
void CopyableFootprints(const D3D12_RESOURCE_DESC& desc, UINT first, UINT count, UINT64 baseOffset,
                        D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                        UINT64* totalBytes)
{
    // These defaults stand for a buffer, which is a single subresource; TextureShape replaces them
    // for textures.
    uint32_t mips = 1, subresources = 1;
    bool buffer = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    bool valid = buffer ? desc.Width > 0 : TextureShape(desc, mips, subresources);
    // The sum is taken in 64 bits so that a huge first plus count can't wrap round and pass.
    if (!valid || uint64_t(first) + count > subresources)
    {
        // On failure each requested output is filled with all ones, so a caller can tell it from a
        // real layout without a return value.
        for (UINT i = 0; i < count; ++i)
        {
            if (layouts)
                layouts[i] = {UINT64_MAX, {}};
            if (rowCounts)
                rowCounts[i] = UINT(-1);
            if (rowSizes)
                rowSizes[i] = UINT64_MAX;
        }
        if (totalBytes)
            *totalBytes = UINT64_MAX;
        return;
    }
    uint64_t offset = 0, total = 0;
    for (UINT i = 0; i < count; ++i)
    {
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
        uint64_t rowBytes;
        UINT rows, depth;
        if (buffer)
        {
            layout.Footprint = {DXGI_FORMAT_UNKNOWN, UINT(desc.Width), 1, 1, UINT(AlignUp(desc.Width, 256))};
            rowBytes = desc.Width;
            rows = 1;
            depth = 1;
        }
        else
        {
            uint32_t bytes, bw, bh;
            DXGIFormatElement(desc.Format, bytes, bw, bh);
            // Subresources are numbered mip first, then slice: with 5 mips, number 7 is mip 2 of
            // slice 1.
            uint32_t mip = (first + i) % mips;
            uint64_t width = std::max<uint64_t>(desc.Width >> mip, 1);
            uint64_t height = std::max<uint64_t>(desc.Height >> mip, 1);
            depth = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D
                        ? std::max<UINT>(UINT(desc.DepthOrArraySize) >> mip, 1)
                        : 1;
            // Partial blocks count as whole ones: a width of 10 in 4-wide blocks needs 3 blocks,
            // and the footprint reports 12 texels.
            uint64_t blocksAcross = (width + bw - 1) / bw;
            rows = UINT((height + bh - 1) / bh);
            rowBytes = blocksAcross * bytes;
            layout.Footprint = {desc.Format, UINT(blocksAcross * bw), UINT(uint64_t(rows) * bh), depth,
                                UINT(AlignUp(rowBytes, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))};
        }
        // Only the running offset is aligned; baseOffset is added afterwards, so the final offset
        // is aligned only if baseOffset is.
        offset = AlignUp(offset, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
        layout.Offset = baseOffset + offset;
        // The last row goes without pitch padding. Two rows of 400 bytes at pitch 512 give a total
        // of 912, while the offset moves on by 1024. The total leaves out baseOffset, and the last
        // pass sets its final value.
        total = offset + uint64_t(layout.Footprint.RowPitch) * (uint64_t(rows) * depth - 1) + rowBytes;
        offset += uint64_t(layout.Footprint.RowPitch) * rows * depth;
        if (layouts)
            layouts[i] = layout;
        if (rowCounts)
            rowCounts[i] = rows;
        if (rowSizes)
            rowSizes[i] = rowBytes;
    }
    if (totalBytes)
        *totalBytes = total;
}

// Finds a subresource in the device's own storage, which is tightly packed: unlike
// CopyableFootprints there is no row pitch or placement alignment. On failure out is left
// untouched.
bool StoredSubresource(const D3D12_RESOURCE_DESC& desc, UINT subresource, SubresourceLayout& out)
{
    uint32_t mips, subresources, bytes, bw, bh;
    if (!TextureShape(desc, mips, subresources) || subresource >= subresources)
        return false;
    DXGIFormatElement(desc.Format, bytes, bw, bh);
    bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    uint64_t samples = std::max<UINT>(desc.SampleDesc.Count, 1);
    // Subresources are stored slice by slice, each slice its whole mip chain: the offset is the
    // slices before, then the mips before in the subresource's own slice (a walk over every
    // subresource before made copying each slice of a large array quadratic).
    const auto layoutOf = [&](uint32_t mip, SubresourceLayout& layout) {
        // Fills in all but the offset and returns the size in bytes over all rows, depth slices
        // and samples.
        uint64_t width = std::max<uint64_t>(desc.Width >> mip, 1);
        uint64_t height = std::max<uint64_t>(desc.Height >> mip, 1);
        layout.width = UINT(width);
        layout.height = UINT(height);
        layout.depth = volume ? std::max<UINT>(UINT(desc.DepthOrArraySize) >> mip, 1) : 1;
        layout.rowBytes = (width + bw - 1) / bw * bytes;
        layout.rows = UINT((height + bh - 1) / bh);
        layout.blockWidth = bw;
        layout.blockHeight = bh;
        layout.samples = UINT(samples);
        return layout.rowBytes * layout.rows * layout.depth * samples;
    };
    const uint32_t slice = subresource / mips, mip = subresource % mips;
    SubresourceLayout layout{};
    uint64_t before = 0;
    for (uint32_t m = 0; m < mip; ++m)
        before += layoutOf(m, layout);
    const uint64_t own = layoutOf(mip, out);
    // The whole chain's size only when there are slices before.
    uint64_t chain = 0;
    // For 4x4 texels of 4 bytes with 3 mips the sizes are 64, 16 and 4, so a chain is 84 bytes and
    // mip 1 of slice 2 starts at 2 * 84 + 64 = 232.
    if (slice > 0)
    {
        chain = before + own;
        for (uint32_t m = mip + 1; m < mips; ++m)
            chain += layoutOf(m, layout);
    }
    out.offset = uint64_t(slice) * chain + before;
    return true;
}

// Buffers and rejected descriptions count as one mip. The 1 is returned outright because a failed
// TextureShape may already have changed mips.
UINT MipCountOf(const D3D12_RESOURCE_DESC& desc)
{
    uint32_t mips = 1, subresources = 1;
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER || !TextureShape(desc, mips, subresources))
        return 1;
    return mips;
}

// The last subresource has the highest offset, so its end is the size of the whole texture.
// Rejected descriptions give 0.
uint64_t StoredTextureSize(const D3D12_RESOURCE_DESC& desc)
{
    uint32_t mips, subresources;
    SubresourceLayout last{};
    if (!TextureShape(desc, mips, subresources) || !StoredSubresource(desc, subresources - 1, last))
        return 0;
    return last.offset + last.rowBytes * last.rows * last.depth * last.samples;
}

// Failure is reported as a size of UINT64_MAX, still with a usable alignment.
D3D12_RESOURCE_ALLOCATION_INFO AllocationInfoFor(const D3D12_RESOURCE_DESC& desc)
{
    constexpr uint64_t kMaxBytes = 1ull << 40;
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    {
        if (desc.Width == 0 || desc.Width > kMaxBytes)
            return {UINT64_MAX, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT};
        return {AlignUp(desc.Width, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT),
                D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT};
    }
    uint32_t mips, subresources;
    UINT samples = desc.SampleDesc.Count;
    // A sample count of zero is refused here, although StoredSubresource reads it as one.
    if (!TextureShape(desc, mips, subresources) || samples == 0 || samples > 32)
        return {UINT64_MAX, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT};
    // Sized from the padded footprints rather than the tight storage layout, so the result is
    // never below StoredTextureSize for the same description.
    uint64_t bytes = 0;
    CopyableFootprints(desc, 0, subresources, 0, nullptr, nullptr, nullptr, &bytes);
    uint64_t alignment =
        samples > 1 ? D3D12_DEFAULT_MSAA_RESOURCE_PLACEMENT_ALIGNMENT : D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    return {AlignUp(bytes * samples, alignment), alignment};
}
} // namespace D3D12Internal
