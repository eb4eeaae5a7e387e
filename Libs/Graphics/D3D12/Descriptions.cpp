/*
 * Translates the renderer's own texture, depth and buffer records into the structures D3D12 takes,
 * and does the index arithmetic that goes with them. A resource description comes first; the UAV
 * and render-target builders then read the finished resource description as well as the record, so
 * slice counts agree with what was created. Format questions are answered from two constant
 * tables, and no function here keeps state between calls. Subresource numbers follow the D3D12
 * rule throughout: mip plus mip count times slice. The upload code depends on the same numbering
 * to pair images with layouts.
 */
#include "Graphics/D3D12/Descriptions.h"

#include "Platform/Utf.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Graphics
{
namespace
{
// One depth format in its three forms: the typeless one the resource is created with, the one a
// depth view uses and the one a shader view uses.
struct DepthFormats
{
    uint32_t typeless, depthView, shaderView;
};
// The lookups below search one column and return another from the same row, so a new depth format
// needs one complete row here. For example, 39 gives 40 as depth view and 41 as shader view.
constexpr DepthFormats kDepthFormats[] = {{19, 20, 21}, {39, 40, 41}, {44, 45, 46}, {53, 55, 56}};

// An inclusive range of format numbers and the number that stands for their family.
struct Family
{
    uint32_t first, last, family;
};
// The ranges do not overlap, so their order does not affect the result. Most families take the
// number of their first member, but 87, 88, 89 and 91 to 93 map to a number outside that pattern,
// which is why single-number rows exist.
constexpr Family kFamilies[] = {{1, 4, 1},    {5, 8, 5},    {9, 14, 9},   {15, 18, 15}, {23, 25, 23}, {89, 89, 23},
                                {26, 26, 26}, {27, 32, 27}, {33, 38, 33}, {39, 43, 39}, {48, 52, 48}, {53, 59, 53},
                                {60, 65, 60}, {87, 87, 90}, {90, 90, 90}, {88, 88, 92}, {91, 93, 92}, {70, 72, 70},
                                {73, 75, 73}, {76, 78, 76}, {79, 81, 79}, {82, 84, 82}, {97, 99, 97}};

// Cubes and arrays have no dimension of their own in D3D12: they are 2-D resources with several
// slices, so they take the default branch together with plain 2-D textures.
D3D12_RESOURCE_DIMENSION DimensionOf(uint32_t kind)
{
    switch (kind)
    {
    case kTexture3D:
        return D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    case kStructuredBuffer:
    case kTypedBuffer:
        return D3D12_RESOURCE_DIMENSION_BUFFER;
    default:
        return D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    }
}

// D3D12 keeps depth and slice count in one 16-bit field, so the kind decides which of the two goes
// in.
uint16_t DepthOrArraySize(uint32_t kind, uint32_t depth, uint32_t arraySize)
{
    if (kind == kTexture3D)
        return uint16_t(depth);
    // The clamp comes before the narrowing to 16 bits. With 10923 cubes the product is 65538,
    // which would wrap to 2; it becomes 65535 instead.
    if (kind == kTextureCube || kind == kTextureCubeArray)
        return uint16_t(std::min<uint32_t>(arraySize * 6u, 0xFFFFu));
    return uint16_t(arraySize);
}
} // namespace

D3D12_RESOURCE_DESC BuildTextureResourceDesc(const TextureDesc& texture, uint32_t usage)
{
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = DimensionOf(texture.kind);
    // Zero lets D3D12 choose the default alignment for the resource.
    desc.Alignment = 0;
    desc.Width = texture.width;
    desc.Height = texture.height;
    desc.DepthOrArraySize = DepthOrArraySize(texture.kind, texture.depth, texture.arraySize);
    desc.MipLevels = texture.mipCount;
    desc.Format = DXGI_FORMAT(texture.format);
    desc.SampleDesc = {texture.sampleCount, texture.sampleQuality};
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = D3D12_RESOURCE_FLAG_NONE;
    if (texture.renderTarget)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if (usage & kUsageDepthStencil)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    return desc;
}

// Depth resources have one mip and are always 2-D; arraySize is used directly as the slice count.
D3D12_RESOURCE_DESC BuildDepthResourceDesc(const DepthTextureDesc& depth, uint32_t usage)
{
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = depth.width;
    desc.Height = depth.height;
    desc.DepthOrArraySize = depth.arraySize;
    desc.MipLevels = 1;
    // The typeless format lets one resource carry both a depth view and a shader view, which need
    // different formats. A depthFormat of 45 creates the resource as 44; a value that is not in
    // the table gives 0, the unknown format.
    desc.Format = DXGI_FORMAT(GetDepthTypelessFormat(depth.depthFormat));
    desc.SampleDesc = {depth.sampleCount, depth.sampleQuality};
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    if (usage & kUsageDepthStencil)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    return desc;
}

// Describes the texture as if it were to be created, asks the device how much memory that would
// take, and sizes a plain buffer to match. The texture itself is not created, and out is written
// only on success.
bool BuildReadbackBufferDesc(ID3D12Device* device, const ReadbackDesc& readback, D3D12_RESOURCE_DESC& out)
{
    if (readback.kind == kTexture3D || !device)
        return false;
    D3D12_RESOURCE_DESC texture{};
    texture.Dimension = DimensionOf(readback.kind);
    texture.Width = readback.width;
    texture.Height = readback.height;
    texture.DepthOrArraySize = DepthOrArraySize(readback.kind, 1, readback.arraySize);
    texture.MipLevels = uint16_t(readback.mipCount);
    texture.Format = DXGI_FORMAT(readback.format);
    texture.SampleDesc = {1, 0};
    D3D12_RESOURCE_ALLOCATION_INFO info = device->GetResourceAllocationInfo(0, 1, &texture);
    // D3D12 reports a description it cannot accept by returning UINT64_MAX as the size, so this
    // has to be caught before the value is used as a width.
    if (info.SizeInBytes == UINT64_MAX)
        return false;
    out = D3D12_RESOURCE_DESC{};
    out.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    out.Alignment = info.Alignment;
    out.Width = info.SizeInBytes;
    // D3D12 requires buffers to have height, depth and mip count 1, an unknown format, one sample
    // and row-major layout.
    out.Height = 1;
    out.DepthOrArraySize = 1;
    out.MipLevels = 1;
    out.Format = DXGI_FORMAT_UNKNOWN;
    out.SampleDesc = {1, 0};
    out.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    out.Flags = D3D12_RESOURCE_FLAG_NONE;
    return true;
}

// copyOnly overrides the usage bits and returns at once. Otherwise the state starts from COPY_DEST
// or COMMON and the usage bits are added.
D3D12_RESOURCE_STATES GetInitialResourceState(uint32_t usage, bool receivesData, bool copyOnly)
{
    if (copyOnly)
        return D3D12_RESOURCE_STATE_COPY_DEST;
    // COMMON is 0, so a render target that receives no data ends up in exactly the RENDER_TARGET
    // state.
    uint32_t state = receivesData ? D3D12_RESOURCE_STATE_COPY_DEST : D3D12_RESOURCE_STATE_COMMON;
    if (usage & kUsageDepthStencil)
        state |= D3D12_RESOURCE_STATE_DEPTH_WRITE;
    if (usage & kUsageRenderTarget)
        state |= D3D12_RESOURCE_STATE_RENDER_TARGET;
    return D3D12_RESOURCE_STATES(state);
}

D3D12_SHADER_RESOURCE_VIEW_DESC BuildBufferSRVDesc(const BufferDesc& buffer, uint64_t byteOffset)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    bool typed = buffer.kind == kTypedBuffer;
    // D3D12 tells the two buffer views apart by these fields: a typed view has a format and stride
    // 0, a structured view has an unknown format and a non-zero stride.
    view.Format = typed ? DXGI_FORMAT(buffer.format) : DXGI_FORMAT_UNKNOWN;
    view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // Views start at an element, not a byte, so the offset is divided and rounded down: with
    // stride 16, offset 256 gives element 16 and offset 40 gives element 2. The test avoids
    // dividing by a zero stride.
    view.Buffer.FirstElement = buffer.elementStride ? byteOffset / buffer.elementStride : 0;
    view.Buffer.NumElements = buffer.elementCount;
    view.Buffer.StructureByteStride = typed ? 0 : buffer.elementStride;
    view.Buffer.Flags = 0;
    return view;
}

D3D12_SHADER_RESOURCE_VIEW_DESC BuildBufferSRVDesc(const BufferDesc& buffer)
{
    return BuildBufferSRVDesc(buffer, 0);
}

// The view starts at element 0, spans elementCount elements and has no hidden counter.
D3D12_UNORDERED_ACCESS_VIEW_DESC BuildBufferUAVDesc(const BufferDesc& buffer)
{
    D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(buffer.format);
    view.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    view.Buffer.FirstElement = 0;
    view.Buffer.NumElements = buffer.elementCount;
    view.Buffer.StructureByteStride = buffer.elementStride;
    view.Buffer.CounterOffsetInBytes = 0;
    view.Buffer.Flags = 0;
    return view;
}

// The view covers the whole texture: mips from 0 to mipCount and slices from 0 on. Kind selects
// the view dimension, and for 2-D textures and 2-D arrays the sample count then selects the
// multisampled variant. The multisampled variants have no mip fields, because such textures have a
// single mip.
D3D12_SHADER_RESOURCE_VIEW_DESC BuildTextureSRVDesc(const TextureDesc& texture)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(texture.format);
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    bool multisampled = texture.sampleCount > 1;
    switch (texture.kind)
    {
    case kTexture2D:
        if (multisampled)
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
        else
        {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D = {0, texture.mipCount, 0, 0.0f};
        }
        break;
    case kTexture3D:
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
        view.Texture3D = {0, texture.mipCount, 0.0f};
        break;
    case kTextureCube:
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
        view.TextureCube = {0, texture.mipCount, 0.0f};
        break;
    case kTexture2DArray:
        if (multisampled)
        {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
            view.Texture2DMSArray = {0, texture.arraySize};
        }
        else
        {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {0, texture.mipCount, 0, texture.arraySize, 0, 0.0f};
        }
        break;
    case kTextureCubeArray:
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
        // The fourth field counts cubes, not faces, so arraySize goes in unmultiplied: with
        // arraySize 2 the view has 2 cubes over the resource's 12 slices.
        view.TextureCubeArray = {0, texture.mipCount, 0, texture.arraySize, 0.0f};
        break;
    default:
        // Buffer kinds end up here; their views come from BuildBufferSRVDesc.
        view.ViewDimension = D3D12_SRV_DIMENSION_UNKNOWN;
        break;
    }
    return view;
}

// The shape is taken from the resource rather than from the texture's kind. A single cube
// therefore gets a 2-D array view of its 6 slices, which is needed because D3D12 has no cube
// dimension for unordered access. The view addresses mip 0.
D3D12_UNORDERED_ACCESS_VIEW_DESC BuildTextureUAVDesc(const TextureDesc& texture, const D3D12_RESOURCE_DESC& resource)
{
    D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(texture.format);
    if (resource.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
    {
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
        // For 3-D resources DepthOrArraySize holds the depth, so the view spans each depth slice
        // of mip 0.
        view.Texture3D = {0, 0, resource.DepthOrArraySize};
    }
    else if (resource.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D && resource.DepthOrArraySize > 1)
    {
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, 0, resource.DepthOrArraySize, 0};
    }
    else if (resource.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D)
    {
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        view.Texture2D = {0, 0};
    }
    return view;
}

// The view addresses mip 0. Cubes are rendered as 2-D arrays, since render-target views have no
// cube dimension either, and the slice count comes from the resource, where the multiplication by
// 6 has already been done.
D3D12_RENDER_TARGET_VIEW_DESC BuildRTVDesc(const TextureDesc& texture, const D3D12_RESOURCE_DESC& resource)
{
    D3D12_RENDER_TARGET_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(texture.format);
    bool multisampled = resource.SampleDesc.Count > 1;
    switch (texture.kind)
    {
    case kTexture2D:
        if (multisampled)
            view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
        else
        {
            view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
            view.Texture2D = {0, 0};
        }
        break;
    case kTexture3D:
        // Depth size 0: every slice on the software device (D3D12 itself writes -1).
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
        view.Texture3D = {0, 0, 0};
        break;
    case kTextureCube:
    case kTexture2DArray:
    case kTextureCubeArray:
        if (multisampled)
        {
            view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY;
            view.Texture2DMSArray = {0, resource.DepthOrArraySize};
        }
        else
        {
            view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {0, 0, resource.DepthOrArraySize, 0};
        }
        break;
    default:
        view.ViewDimension = D3D12_RTV_DIMENSION_UNKNOWN;
        break;
    }
    return view;
}

// The view uses the real depth format, although the resource itself is typeless. arraySize chooses
// between array and plain views, and sampleCount chooses the multisampled variant within each.
D3D12_DEPTH_STENCIL_VIEW_DESC BuildDSVDesc(const DepthTextureDesc& depth)
{
    D3D12_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = DXGI_FORMAT(depth.depthFormat);
    // Without the read-only flags the view permits both depth and stencil writes.
    view.Flags = 0;
    bool multisampled = depth.sampleCount > 1;
    if (depth.arraySize > 1)
    {
        if (multisampled)
        {
            view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY;
            view.Texture2DMSArray = {0, depth.arraySize};
        }
        else
        {
            view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {0, 0, depth.arraySize};
        }
    }
    else if (multisampled)
        view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMS;
    else
    {
        view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        view.Texture2D = {0};
    }
    return view;
}

uint32_t GetDepthViewFormat(uint32_t typeless)
{
    for (const DepthFormats& row : kDepthFormats)
    {
        if (row.typeless == typeless)
            return row.depthView;
    }
    return 0;
}

uint32_t GetDepthShaderFormat(uint32_t typeless)
{
    for (const DepthFormats& row : kDepthFormats)
    {
        if (row.typeless == typeless)
            return row.shaderView;
    }
    return 0;
}

uint32_t GetDepthTypelessFormat(uint32_t depthFormat)
{
    for (const DepthFormats& row : kDepthFormats)
    {
        if (row.depthView == depthFormat)
            return row.typeless;
    }
    return 0;
}

// Accepts the typeless and depth-view columns but not the shader-view one: 19 and 20 give true, 21
// gives false.
bool IsDepthFormat(uint32_t format)
{
    for (const DepthFormats& row : kDepthFormats)
    {
        if (row.typeless == format || row.depthView == format)
            return true;
    }
    return false;
}

// The values are DXGI_FORMAT numbers; a number that is not listed counts as not sRGB.
bool IsSRGBFormat(uint32_t format)
{
    switch (format)
    {
    case 29:
    case 72:
    case 75:
    case 78:
    case 91:
    case 93:
    case 99:
        return true;
    default:
        return false;
    }
}

// Two formats belong to one family when this returns the same non-zero number for both, as with 28
// and 31, which both give 27. Zero means the format is in no listed range, as with 45, so two
// zeros must not be taken for a match.
uint32_t GetTypelessFamily(uint32_t format)
{
    for (const Family& row : kFamilies)
    {
        if (format >= row.first && format <= row.last)
            return row.family;
    }
    return 0;
}

// Buffers have one subresource, hence 1. Dimensions other than buffer, 2-D and 3-D give 0.
uint32_t GetResourceMipCount(const D3D12_RESOURCE_DESC& resource)
{
    switch (resource.Dimension)
    {
    case D3D12_RESOURCE_DIMENSION_BUFFER:
        return 1;
    case D3D12_RESOURCE_DIMENSION_TEXTURE2D:
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
        return resource.MipLevels;
    default:
        return 0;
    }
}

// Writes subresource numbers slice by slice, with the mips of one slice next to each other, and
// returns how many were written. The list stops silently once capacity is reached, so a result
// equal to capacity may be incomplete. View dimensions without a case give 0.
uint32_t ListSRVSubresources(const D3D12_SHADER_RESOURCE_VIEW_DESC& view, const D3D12_RESOURCE_DESC& resource,
                             uint32_t* out, uint32_t capacity)
{
    // The step between slices is the resource's mip count, not the view's, because a view may show
    // fewer mips than exist.
    uint32_t mips = GetResourceMipCount(resource);
    uint32_t n = 0;
    // Returns false once the array is full, which ends the calling loops. A null out is never
    // written and leaves the count at 0.
    auto add = [&](uint64_t subresource) {
        if (n < capacity && out)
            out[n++] = uint32_t(subresource);
        return n < capacity;
    };
    switch (view.ViewDimension)
    {
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        for (uint32_t i = 0; i < view.Texture2D.MipLevels && add(view.Texture2D.MostDetailedMip + i);)
            ++i;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
    {
        const auto& a = view.Texture2DArray;
        for (uint32_t s = 0; s < a.ArraySize; ++s)
        {
            for (uint32_t i = 0; i < a.MipLevels; ++i)
            {
                // With 4 mips in the resource, a view of 2 mips from mip 1 covers subresources 9
                // and 10 in slice 2 (1 + 4 * 2 and the next). The product is formed in 64 bits and
                // narrowed when stored.
                if (!add(a.MostDetailedMip + i + uint64_t(mips) * (a.FirstArraySlice + s)))
                    return n;
            }
        }
        break;
    }
    case D3D12_SRV_DIMENSION_TEXTURE2DMS:
        add(0);
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY:
        for (uint32_t i = 0; i < view.Texture2DMSArray.ArraySize; ++i)
        {
            // With a single mip per slice, the subresource number is the slice number.
            if (!add(view.Texture2DMSArray.FirstArraySlice + i))
                return n;
        }
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
        for (uint32_t f = 0; f < 6; ++f)
        {
            for (uint32_t i = 0; i < view.TextureCube.MipLevels; ++i)
            {
                if (!add(view.TextureCube.MostDetailedMip + i + uint64_t(f) * mips))
                    return n;
            }
        }
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
    {
        const auto& c = view.TextureCubeArray;
        for (uint32_t cube = 0; cube < c.NumCubes; ++cube)
        {
            for (uint32_t f = 0; f < 6; ++f)
            {
                for (uint32_t i = 0; i < c.MipLevels; ++i)
                {
                    // Faces are numbered through the whole array: with First2DArrayFace 0, face 2
                    // of cube 1 is slice 8, so with 3 mips its mip 0 is subresource 24.
                    if (!add(c.MostDetailedMip + i + uint64_t(mips) * (c.First2DArrayFace + 6ull * cube + f)))
                        return n;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    return n;
}

// Describes the subresources as first, first + stride and so on, count of them. A 2-D array view
// of mip 1 from slice 2, in a resource with 5 mips, gives first 11 and stride 5. Dimensions
// without a case leave the three outputs at 0.
void GetRTVSubresourceRange(const D3D12_RENDER_TARGET_VIEW_DESC& view, const D3D12_RESOURCE_DESC& resource,
                            uint32_t& first, uint32_t& count, uint32_t& stride)
{
    uint32_t mips = resource.MipLevels;
    first = count = stride = 0;
    switch (view.ViewDimension)
    {
    case D3D12_RTV_DIMENSION_TEXTURE2D:
        first = view.Texture2D.MipSlice;
        count = 1;
        break;
    case D3D12_RTV_DIMENSION_TEXTURE2DARRAY:
    case D3D12_RTV_DIMENSION_TEXTURE3D:
        // The two share their first fields: mip, first slice, size.
        first = view.Texture2DArray.FirstArraySlice * mips + view.Texture2DArray.MipSlice;
        count = view.Texture2DArray.ArraySize;
        stride = mips;
        break;
    case D3D12_RTV_DIMENSION_TEXTURE2DMS:
        count = 1;
        break;
    case D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY:
        first = view.Texture2DMSArray.FirstArraySlice;
        count = view.Texture2DMSArray.ArraySize;
        stride = 1;
        break;
    default:
        break;
    }
}

// Works in two passes with the same plan lambda: the first checks each subresource, the second
// copies. A bad image late in the list therefore cannot leave the buffer half filled.
uint64_t FillUploadBuffer(ID3D12Resource* upload, uint32_t subresourceCount, uint64_t requiredSize,
                          const D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, const uint32_t* rowCounts,
                          const Texture::ImageDesc* images, uint32_t arrayCount)
{
    // The count must divide evenly by arrayCount, since the quotient is taken as the mip count for
    // each slice.
    if (!upload || !layouts || !rowCounts || !images || arrayCount == 0 || subresourceCount == 0 ||
        subresourceCount % arrayCount != 0)
        return 0;
    D3D12_RESOURCE_DESC desc = upload->GetDesc();
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER || desc.Width < requiredSize + layouts[0].Offset)
        return 0;
    uint32_t mips = subresourceCount / arrayCount;

    struct Copy
    {
        const uint8_t* source;
        uint64_t rowSize, sliceSize;
    };
    // Everything is checked before anything is written.
    auto plan = [&](uint32_t i, Copy& copy) {
        // Subresources run through the mips of one slice before the next. With 12 subresources and
        // arrayCount 6 there are 2 mips, so number 7 is mip 1 of slice 3; for cubes that is face 3
        // of image 0.
        uint32_t mip = i % mips, slice = (i / mips) % arrayCount;
        // The first image decides for the whole set, so cube and non-cube images must not be mixed
        // in one call.
        bool cube = images[0].type == 2;
        const Texture::ImageDesc& image = images[cube ? slice / 6 : slice];
        copy.source = image.GetData(cube ? slice % 6 : 0, mip);
        // Sizes are halved for each mip but not below 1, so a 4-wide image has width 1 at mip 2
        // and at later mips.
        Texture::GetRowPitch(image.format, std::max(image.mips[0].width >> mip, 1u),
                             std::max(uint32_t(image.mips[0].height) >> mip, 1u), copy.rowSize, copy.sliceSize);
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout = layouts[i];
        uint64_t depth = layout.Footprint.Depth ? layout.Footprint.Depth : 1;
        uint64_t imageDepth = std::max(uint32_t(image.mips[0].depth) >> mip, 1u);
        uint64_t rows = rowCounts[i];
        // These tests keep the copy inside both sides: a source row must fit the destination
        // pitch, the rows read must fit in one source slice, and the layout must not ask for more
        // depth than the image has.
        if (!copy.source || copy.rowSize == 0 || copy.rowSize > layout.Footprint.RowPitch ||
            rows * copy.rowSize > copy.sliceSize || depth > imageDepth || rows == 0)
            return false;
        // The last row needs only its own bytes, not a full pitch. With pitch 256, 4 rows, depth 1
        // and rowSize 16, the end lies 256 * 3 + 16 = 784 bytes after the offset. Zero rows were
        // rejected above, so the subtraction cannot wrap.
        uint64_t end = layout.Offset + uint64_t(layout.Footprint.RowPitch) * (rows * depth - 1) + copy.rowSize;
        return end <= desc.Width;
    };
    Copy copy{};
    for (uint32_t i = 0; i < subresourceCount; ++i)
    {
        if (!plan(i, copy))
            return 0;
    }
    void* mapped = nullptr;
    if (FAILED(upload->Map(0, nullptr, &mapped)) || !mapped)
        return 0;
    auto* bytes = static_cast<uint8_t*>(mapped);
    for (uint32_t i = 0; i < subresourceCount; ++i)
    {
        plan(i, copy);
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout = layouts[i];
        uint64_t depth = layout.Footprint.Depth ? layout.Footprint.Depth : 1;
        uint64_t pitch = layout.Footprint.RowPitch;
        for (uint64_t z = 0; z < depth; ++z)
        {
            for (uint64_t row = 0; row < rowCounts[i]; ++row)
            {
                // Rows are copied one at a time because the source is tightly packed while the
                // destination rows are pitch bytes apart.
                std::memcpy(bytes + layout.Offset + pitch * (z * rowCounts[i] + row),
                            copy.source + z * copy.sliceSize + row * copy.rowSize, copy.rowSize);
            }
        }
    }
    // The buffer stays mapped: upload heaps are kept mapped for their whole life.
    return requiredSize;
}

// A null object or name is ignored. The name is converted first because SetName takes UTF-16 here.
void SetDebugName(ID3D12Object* object, const char* name)
{
    if (!object || !name)
        return;
    std::u16string wide = Platform::Utf8ToUtf16(name);
    object->SetName(wide.c_str());
}
} // namespace Graphics
