// What the reference behaviours share (see RasterCore.h).
#include "RasterCore.h"

namespace D3D12Internal::Raster
{
namespace
{
// Converts texels to four floats and back, finds the textures, volumes, targets and buffers a
// logged draw refers to, and does the blend and comparison arithmetic for single values. ReadAs
// and WriteAs have one instance per format number, and TexelReaderFor and TexelWriterFor hand
// these out as function pointers, so a loop can choose once instead of per texel. FindTexture and
// FindVolume return a source by value and mark it present only after its checks have passed.
// FindTargets fills the colour and depth parts of one Targets, and the pointers it stores belong
// to the resources.
float DecodeSrgb(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// Takes a linear value, which WriteAs limits to 0 to 1 beforehand. The curve is straight near zero
// and a power above: 0.5 becomes about 0.735, which is stored as byte 188.
float EncodeSrgb(float value)
{
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

// The floor of a value of at least 0.5 is its truncation.
uint32_t ToUnorm(float value, uint32_t maximum)
{
    // Adding 0.5 rounds to nearest: 0.5 with maximum 255 gives 128. An input of 1 with maximum
    // 1023 gives 1023.5, cut to 1023, so the top value still fits its field.
    return uint32_t(Saturate(value) * float(maximum) + 0.5f);
}

// Each byte's value as a plain and as an sRGB-decoded channel, worked out once: the same
// division and power a texel read would make, so a read through the table gives the same floats.
struct ByteChannels
{
    float plain[256];
    // Only for the colour channels of sRGB formats; their alpha is read through plain.
    float decoded[256];
    float tenBit[1024]; // the 10:10:10:2 format's colour fields
};

inline const ByteChannels& Channels()
{
    // A local static is built by the first caller while others wait, so threads that arrive
    // together all see the finished tables.
    static const ByteChannels channels = [] {
        ByteChannels made{};
        for (int b = 0; b < 256; ++b)
        {
            made.plain[b] = float(b) / 255.0f;
            // Byte 128 is about 0.502 plain and about 0.216 decoded.
            made.decoded[b] = DecodeSrgb(made.plain[b]);
        }
        for (int field = 0; field < 1024; ++field)
            made.tenBit[field] = float(field) / 1023.0f;
        return made;
    }();
    return channels;
}

// A texel of format F as four floats (see ReadColor).
template <uint32_t F> FloatQuad ReadAs(const uint8_t* texel)
{
    const ByteChannels& channels = Channels();
    // F is known at compile time, so each instance keeps one branch and tests no format per texel.
    // Texels wider than a byte are copied out with memcpy because the pointer need not be aligned
    // for them.
    if constexpr (F == 2)
    {
        FloatQuad out;
        std::memcpy(&out, texel, 16);
        return out;
    }
    else if constexpr (F == 10)
    {
        uint16_t half[4];
        std::memcpy(half, texel, 8);
        return FloatQuad{HalfToFloat(half[0]), HalfToFloat(half[1]), HalfToFloat(half[2]), HalfToFloat(half[3])};
    }
    else if constexpr (F == 34)
    {
        // Channels a format lacks read as 0, and a missing alpha as 1.
        uint16_t half[2];
        std::memcpy(half, texel, 4);
        return FloatQuad{HalfToFloat(half[0]), HalfToFloat(half[1]), 0.0f, 1.0f};
    }
    else if constexpr (F == 54)
    {
        uint16_t half;
        std::memcpy(&half, texel, 2);
        return FloatQuad{HalfToFloat(half), 0.0f, 0.0f, 1.0f};
    }
    else if constexpr (F == 26)
    {
        uint32_t bits;
        std::memcpy(&bits, texel, 4);
        // Red takes bits 0 to 10, green 11 to 21 and blue the ten bits left. Blue has one mantissa
        // bit fewer and needs no mask, as the shift leaves nothing above it.
        return FloatQuad{SmallFloatToFloat(bits & 0x7FF, 6), SmallFloatToFloat((bits >> 11) & 0x7FF, 6),
                         SmallFloatToFloat(bits >> 22, 5), 1.0f};
    }
    else if constexpr (F == 24)
    {
        uint32_t bits;
        std::memcpy(&bits, texel, 4);
        // The two alpha bits give 0 to 3, so the index always fits the table.
        static constexpr float kAlpha[4] = {0.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 3.0f / 3.0f};
        return FloatQuad{channels.tenBit[bits & 0x3FF], channels.tenBit[(bits >> 10) & 0x3FF],
                         channels.tenBit[(bits >> 20) & 0x3FF], kAlpha[bits >> 30]};
    }
    else if constexpr (F == 61)
        return FloatQuad{channels.plain[texel[0]], 0.0f, 0.0f, 1.0f};
    else if constexpr (F == 49)
        return FloatQuad{channels.plain[texel[0]], channels.plain[texel[1]], 0.0f, 1.0f};
    else if constexpr (F == 65)
        return FloatQuad{0.0f, 0.0f, 0.0f, channels.plain[texel[0]]};
    else
    {
        // This branch takes the four-byte formats with 8-bit channels.
        const float* colour = F == 29 || F == 91 ? channels.decoded : channels.plain;
        // These two formats store blue first, so bytes 0 and 2 change places; WriteAs makes the
        // same swap.
        const bool bgra = F == 87 || F == 91;
        return FloatQuad{colour[texel[bgra ? 2 : 0]], colour[texel[1]], colour[texel[bgra ? 0 : 2]],
                         channels.plain[texel[3]]};
    }
}

// Four floats as a texel of format F (see WriteColor).
template <uint32_t F> void WriteAs(const float in[4], uint8_t* texel)
{
    if constexpr (F == 2)
        std::memcpy(texel, in, 16);
    else if constexpr (F == 10)
        for (int i = 0; i < 4; ++i)
        {
            const uint16_t half = FloatToHalf(in[i]);
            std::memcpy(texel + 2 * i, &half, 2);
        }
    else if constexpr (F == 34)
        for (int i = 0; i < 2; ++i)
        {
            const uint16_t half = FloatToHalf(in[i]);
            std::memcpy(texel + 2 * i, &half, 2);
        }
    else if constexpr (F == 54)
    {
        const uint16_t half = FloatToHalf(in[0]);
        std::memcpy(texel, &half, 2);
    }
    else if constexpr (F == 61)
        texel[0] = uint8_t(ToUnorm(in[0], 255));
    else if constexpr (F == 49)
    {
        texel[0] = uint8_t(ToUnorm(in[0], 255));
        texel[1] = uint8_t(ToUnorm(in[1], 255));
    }
    else if constexpr (F == 26)
    {
        // Alpha is dropped, and ReadAs gives 1 for it.
        const uint32_t bits = PackR11G11B10(in);
        std::memcpy(texel, &bits, 4);
    }
    else if constexpr (F == 24)
    {
        // The fields do not overlap because ToUnorm keeps each within its maximum. Alpha has only
        // four steps: 0.5 becomes 2 and reads back as about 0.667.
        const uint32_t bits =
            ToUnorm(in[0], 1023) | ToUnorm(in[1], 1023) << 10 | ToUnorm(in[2], 1023) << 20 | ToUnorm(in[3], 3) << 30;
        std::memcpy(texel, &bits, 4);
    }
    else
    {
        // A copy, since the sRGB curve changes the colours and the input is const. Alpha in c[3]
        // is stored without the curve.
        float c[4] = {in[0], in[1], in[2], in[3]};
        if constexpr (F == 29 || F == 91)
            for (int i = 0; i < 3; ++i)
                c[i] = EncodeSrgb(Saturate(c[i]));
        const bool bgra = F == 87 || F == 91;
        texel[0] = uint8_t(ToUnorm(c[bgra ? 2 : 0], 255));
        texel[1] = uint8_t(ToUnorm(c[1], 255));
        texel[2] = uint8_t(ToUnorm(c[bgra ? 0 : 2], 255));
        texel[3] = uint8_t(ToUnorm(c[3], 255));
    }
}
} // namespace

uint32_t FloatToSmallFloat(float value, int mantissa)
{
    // Written as a negated test so that NaN gives 0 too, along with zero and negative values; the
    // small format has no sign.
    if (!(value > 0.0f))
        return 0;
    // Small floats have the exponent bits of a half and fewer mantissa bits, so packing means
    // dropping the lowest 4 bits (mantissa 6) or 5 bits (mantissa 5) of the half.
    const int drop = 10 - mantissa;
    // The largest finite value: exponent 30 with a full mantissa, 0x7BF for 6 mantissa bits and
    // 0x3DF for 5.
    const uint32_t largest = (0x1Eu << mantissa) | ((1u << mantissa) - 1);
    const uint32_t half = FloatToHalf(value) & 0x7FFF;
    // Rounds to nearest, and a carry out of the mantissa correctly raises the exponent. For 1.0
    // the half is 0x3C00, and (0x3C00 + 8) >> 4 is 0x3C0.
    const uint32_t rounded = (half + (1u << (drop - 1))) >> drop;
    // Without this limit 65504 would round up to 0x7C0, the pattern of infinity; it becomes 0x7BF,
    // which is 65024.
    return std::min(rounded, largest);
}

float SmallFloatToFloat(uint32_t bits, int mantissa)
{
    // The exact way back: 0x3C0 with 6 mantissa bits shifts to 0x3C00, the half for 1.0. The sign
    // bit stays clear because 11 bits shifted by 4, or 10 by 5, fill only 15.
    return HalfToFloat(uint16_t(bits << (10 - mantissa)));
}

uint32_t PackR11G11B10(const float in[3])
{
    // No masks are needed: the limit in FloatToSmallFloat keeps red and green within 11 bits and
    // blue within 10.
    return FloatToSmallFloat(in[0], 6) | FloatToSmallFloat(in[1], 6) << 11 | FloatToSmallFloat(in[2], 5) << 22;
}

// Texel bytes of the colour formats the rasteriser reads and writes; 0 for others.
UINT ColorTexelBytes(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 2:
        return 16;
    case 10:
        return 8;
    case 24:
    case 26:
    case 28:
    case 29:
    case 34:
    case 87:
    case 91:
        return 4;
    case 49:
    case 54:
        return 2;
    case 61:
    case 65:
        return 1;
    default:
        // Callers take 0 as "cannot be read", so a new format needs its size here as well as its
        // reader or writer.
        return 0;
    }
}

// Bytes of a stored texel of any format with a layout (typeless resources viewed as one of the
// formats above included); 0 for block formats and formats without a layout.
UINT StoredTexelBytes(DXGI_FORMAT format)
{
    uint32_t bytes = 0, blockWidth = 0, blockHeight = 0;
    // Block formats cover more than one pixel per element and fail the 1 x 1 test.
    if (!DXGIFormatElement(format, bytes, blockWidth, blockHeight) || blockWidth != 1 || blockHeight != 1)
        return 0;
    return bytes;
}

TexelReader TexelReaderFor(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 2:
        return ReadAs<2>;
    case 10:
        return ReadAs<10>;
    case 24:
        return ReadAs<24>;
    case 26:
        return ReadAs<26>;
    case 34:
        return ReadAs<34>;
    case 28:
        return ReadAs<28>;
    case 29:
        return ReadAs<29>;
    case 49: // two 8-bit channels (decoded two-channel blocks)
        return ReadAs<49>;
    case 54: // one half float (the terrain bake's heights and blend weights)
        return ReadAs<54>;
    case 61:
        return ReadAs<61>;
    case 65:
        return ReadAs<65>;
    case 87:
        return ReadAs<87>;
    case 91:
        return ReadAs<91>;
    default:
        // Reads four bytes for any format not listed, so check the format first, as FindTexture
        // and FindVolume do with ColorTexelBytes.
        return ReadAs<28>;
    }
}

TexelWriter TexelWriterFor(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 2:
        return WriteAs<2>;
    case 10:
        return WriteAs<10>;
    case 24:
        return WriteAs<24>;
    case 26:
        return WriteAs<26>;
    case 29:
        return WriteAs<29>;
    case 34:
        return WriteAs<34>;
    case 49:
        return WriteAs<49>;
    case 54:
        return WriteAs<54>;
    case 61:
        return WriteAs<61>;
    case 87:
        return WriteAs<87>;
    case 91:
        return WriteAs<91>;
    default:
        // Writes four bytes for format 28 and for anything not listed. The formats FindColorTarget
        // lets through all have their own case or are 28.
        return WriteAs<28>;
    }
}

// A texel as four floats, sRGB decoded to linear.
void ReadColor(DXGI_FORMAT format, const uint8_t* texel, float out[4])
{
    // Chooses the reader anew on each call; a loop over many texels is better off keeping the
    // TexelReaderFor result.
    const FloatQuad color = TexelReaderFor(format)(texel);
    std::memcpy(out, &color, sizeof(color));
}

void WriteColor(DXGI_FORMAT format, const float in[4], uint8_t* texel)
{
    TexelWriterFor(format)(in, texel);
}

Resource* FindTextureView(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot,
                          D3D12_SHADER_RESOURCE_VIEW_DESC& view)
{
    // The range test comes first because textureTable indexes entry.tables. A table handle of 0
    // means none was set.
    if (program.textureTable >= 8 || entry.tables[program.textureTable] == 0 || slot >= 32)
        return nullptr;
    // Descriptors lie side by side, so slot 3 is three descriptor sizes past the start of the
    // table.
    const uint64_t handle = entry.tables[program.textureTable] + uint64_t(slot) * sizeof(Descriptor);
    DescriptorHeapObject* heap = FindHeapOf(entry.tables[program.textureTable]);
    // The slot must lie in the heap the table starts in; otherwise DescriptorAt would be asked for
    // one beyond its end or in another heap.
    if (!heap || FindHeapOf(handle) != heap)
        return nullptr;
    const Descriptor* descriptor = DescriptorAt(handle);
    if (descriptor->kind != Descriptor::ShaderResourceView || descriptor->resource == 0)
        return nullptr;
    Resource* resource = FindResource(descriptor->resource);
    // The view is written only when the resource was found, so on a null return the caller's view
    // is unchanged.
    if (resource)
        std::memcpy(&view, descriptor->view, sizeof(view));
    return resource;
}

TextureSource FindTexture(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot,
                          UINT arraySlice)
{
    TextureSource texture;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    Resource* resource = FindTextureView(program, entry, slot, view);
    if (!resource)
        return texture;
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    UINT mip = 0;
    UINT subresource = 0;
    // In slice 0 the subresource number is the mip number itself.
    if (view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D)
        subresource = mip = view.Texture2D.MostDetailedMip;
    else if (view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2DARRAY)
    {
        mip = view.Texture2DArray.MostDetailedMip;
        const UINT slices = view.Texture2DArray.ArraySize;
        // The slice counts from the start of the view; one outside it gives a texture that is not
        // present.
        if (arraySlice >= slices)
            return texture;
        const UINT mips = std::max<UINT>(desc.MipLevels, 1);
        // Subresources run through all mips of a slice before the next one. With 5 mips, first
        // slice 2, arraySlice 1 and mip 0 this is 0 + 3 * 5 = 15.
        subresource = mip + (view.Texture2DArray.FirstArraySlice + arraySlice) * mips;
    }
    else if (arraySlice != 0)
        return texture;
    // The view's format wins, which is how a typeless resource gets a readable one.
    texture.format = view.Format != DXGI_FORMAT_UNKNOWN ? view.Format : desc.Format;
    if (ReadBlockTexture(*resource, subresource, texture.format, texture))
        texture.present = true;
    else
    {
        // The test for 0 must stay beside the size comparison, since two unreadable formats would
        // both give 0 and match. Equal sizes keep the texel step right: a 4-byte view of 4-byte
        // storage passes, an 8-byte view does not. The sample count is tested last because
        // StoredSubresource fills the layout.
        if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || ColorTexelBytes(texture.format) == 0 ||
            ColorTexelBytes(texture.format) != StoredTexelBytes(desc.Format) ||
            !StoredSubresource(desc, subresource, texture.layout) || texture.layout.samples != 1)
            return texture; // a texture the reference path cannot read samples as a null view
        texture.bytes = resource->SampledBytes(subresource, texture.layout);
        texture.read = TexelReaderFor(texture.format);
        texture.texelBytes = ColorTexelBytes(texture.format);
        texture.present = true;
    }
    if (program.hasSampler)
    {
        const D3D12_STATIC_SAMPLER_DESC& sampler = program.sampler;
        // Either bit is enough. There is one linear flag, so separate filters for shrinking and
        // enlarging are not kept apart.
        texture.linear = (uint32_t(sampler.Filter) & 0x4) != 0 || (uint32_t(sampler.Filter) & 0x40) != 0;
        texture.address[0] = sampler.AddressU;
        texture.address[1] = sampler.AddressV;
        // Together these give (0, 0, 0, 0) for transparent black, (1, 1, 1, 1) for opaque white
        // and (0, 0, 0, 1) for the rest.
        const float alpha = sampler.BorderColor == D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK ? 0.0f : 1.0f;
        const float white = sampler.BorderColor == D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE ? 1.0f : 0.0f;
        texture.border[0] = texture.border[1] = texture.border[2] = white;
        texture.border[3] = alpha;
    }
    return texture;
}

// Goes from table to descriptor to resource under the same rules as FindTextureView, then accepts
// only 3D textures. Each early return hands back a volume that is not present.
VolumeSource FindVolume(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot)
{
    VolumeSource volume;
    if (program.textureTable >= 8 || entry.tables[program.textureTable] == 0 || slot >= 32)
        return volume;
    const uint64_t handle = entry.tables[program.textureTable] + uint64_t(slot) * sizeof(Descriptor);
    DescriptorHeapObject* heap = FindHeapOf(entry.tables[program.textureTable]);
    if (!heap || FindHeapOf(handle) != heap)
        return volume;
    const Descriptor* descriptor = DescriptorAt(handle);
    if (descriptor->kind != Descriptor::ShaderResourceView || descriptor->resource == 0)
        return volume;
    Resource* resource = FindResource(descriptor->resource);
    if (!resource)
        return volume;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    std::memcpy(&view, descriptor->view, sizeof(view));
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    const DXGI_FORMAT format = view.Format != DXGI_FORMAT_UNKNOWN ? view.Format : desc.Format;
    // A 3D texture has no array slices, so the mip is also the subresource number.
    const UINT mip = view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE3D ? view.Texture3D.MostDetailedMip : 0;
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE3D || ColorTexelBytes(format) == 0 ||
        ColorTexelBytes(format) != StoredTexelBytes(desc.Format) || !StoredSubresource(desc, mip, volume.layout) ||
        volume.layout.width == 0 || volume.layout.height == 0 || volume.layout.depth == 0)
        return volume;
    // Points into the resource's own storage, so the volume must not be used after the resource is
    // gone.
    volume.bytes = resource->Bytes() + volume.layout.offset;
    volume.read = TexelReaderFor(format);
    volume.texelBytes = ColorTexelBytes(format);
    volume.present = true;
    return volume;
}

float BlendFactor(D3D12_BLEND factor, const float src[4], const float dst[4], int channel)
{
    const bool alpha = channel == 3;
    switch (factor)
    {
    case D3D12_BLEND_ZERO:
        return 0.0f;
    case D3D12_BLEND_ONE:
        return 1.0f;
    case D3D12_BLEND_SRC_COLOR:
        // For channel 3 this is the source alpha, as the index covers all four channels.
        return src[channel];
    case D3D12_BLEND_INV_SRC_COLOR:
        return 1.0f - src[channel];
    case D3D12_BLEND_SRC_ALPHA:
        return src[3];
    case D3D12_BLEND_INV_SRC_ALPHA:
        return 1.0f - src[3];
    case D3D12_BLEND_DEST_ALPHA:
        return dst[3];
    case D3D12_BLEND_INV_DEST_ALPHA:
        return 1.0f - dst[3];
    case D3D12_BLEND_DEST_COLOR:
        return dst[channel];
    case D3D12_BLEND_INV_DEST_COLOR:
        return 1.0f - dst[channel];
    case D3D12_BLEND_SRC_ALPHA_SAT:
        // The colour weight is limited to the room left in the target's alpha: source alpha 0.8
        // over 0.5 gives 0.5.
        return alpha ? 1.0f : std::min(src[3], 1.0f - dst[3]);
    case D3D12_BLEND_BLEND_FACTOR:
        return 1.0f; // the list's blend factor is not recorded: its default, 1
    case D3D12_BLEND_INV_BLEND_FACTOR:
        // One minus the default factor of 1 used above; the two cases must change together.
        return 0.0f;
    default:
        return 0.0f; // dual-source factors: the stand-in programs write one colour
    }
}

// Works on the values as given and applies no factors itself, for MIN and MAX too. The result is
// not limited to 0 to 1.
float BlendOp(D3D12_BLEND_OP op, float source, float dest)
{
    switch (op)
    {
    case D3D12_BLEND_OP_SUBTRACT:
        return source - dest;
    case D3D12_BLEND_OP_REV_SUBTRACT:
        return dest - source;
    case D3D12_BLEND_OP_MIN:
        return std::min(source, dest);
    case D3D12_BLEND_OP_MAX:
        return std::max(source, dest);
    default:
        return source + dest;
    }
}

// The new value stands on the left, so LESS passes when it is below the stored one. NaN on either
// side fails the ordered tests and EQUAL, but passes NOT_EQUAL.
bool Compare(D3D12_COMPARISON_FUNC function, double value, double stored)
{
    switch (function)
    {
    case D3D12_COMPARISON_FUNC_NEVER:
        return false;
    case D3D12_COMPARISON_FUNC_LESS:
        return value < stored;
    case D3D12_COMPARISON_FUNC_EQUAL:
        return value == stored;
    case D3D12_COMPARISON_FUNC_LESS_EQUAL:
        return value <= stored;
    case D3D12_COMPARISON_FUNC_GREATER:
        return value > stored;
    case D3D12_COMPARISON_FUNC_NOT_EQUAL:
        return value != stored;
    case D3D12_COMPARISON_FUNC_GREATER_EQUAL:
        return value >= stored;
    default:
        return true;
    }
}

namespace
{
// The draw's depth target, when its pipeline tests depth; false for one the path cannot write
// or one smaller than `width` x `height`.
bool FindDepthTarget(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT width, UINT height,
                     Targets& targets)
{
    // True here means nothing to do, not that a target was found: targets.depth is left as it was.
    if (!entry.depth || !program.depthStencil.DepthEnable)
        return true;
    auto* depth = static_cast<Resource*>(entry.depth);
    const uint32_t format = uint32_t(program.depthFormat);
    // The depth target must cover the whole colour target, since the same pixel positions are used
    // in both. The layout tests stand after StoredSubresource, which fills what they read.
    if ((format != 40 && format != 45 && format != 55) ||
        !StoredSubresource(depth->GetDesc(), 0, targets.depthLayout) || targets.depthLayout.samples != 1 ||
        targets.depthLayout.width < width || targets.depthLayout.height < height)
        return false;
    targets.depth = depth->Bytes() + targets.depthLayout.offset;
    // Noted once the bytes are handed out, before any pixel is drawn and even if the draw then
    // covers none.
    depth->NoteWrite();
    // Both flags are false for format 40, the only other one accepted.
    targets.depth24 = format == 45;
    targets.depth16 = format == 55;
    return true;
}
} // namespace

bool FindColorTarget(const D3D12Test::DrawLogEntry& entry, UINT index, UINT targetMip, DXGI_FORMAT targetFormat,
                     Targets& targets)
{
    // Both limits are tested before targets[index] is read: the count the draw set and the 8
    // entries this path allows.
    if (index >= entry.targetCount || index >= 8 || !entry.targets[index])
        return false;
    auto* color = static_cast<Resource*>(entry.targets[index]);
    const D3D12_RESOURCE_DESC desc = color->GetDesc();
    // Narrower than TexelReaderFor: formats 2, 65 and 91 can be read as textures but not drawn to
    // here.
    switch (uint32_t(targetFormat))
    {
    case 10:
    case 24:
    case 26:
    case 28:
    case 29:
    case 34: // two half floats (the skin's blur width)
    case 49: // two 8-bit channels (the fog's height mask)
    case 54: // one half float (the terrain bake's heights and blend weights)
    case 61: // one 8-bit channel (occlusion, the opacity shadow map)
    case 87:
        break;
    default:
        return false;
    }
    // The target's format may differ from the resource's as long as texels have the same size, for
    // example an sRGB view of the same bytes.
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        StoredTexelBytes(desc.Format) != ColorTexelBytes(targetFormat) ||
        !StoredSubresource(desc, targetMip, targets.colorLayout) || targets.colorLayout.samples != 1)
        return false;
    targets.color = color->Bytes() + targets.colorLayout.offset;
    // Marks just the mip drawn to, unlike the depth target's NoteWrite, which names none.
    color->NoteMipWrite(targetMip);
    targets.colorFormat = targetFormat;
    return true;
}

bool FindTargets(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT targetMip,
                 DXGI_FORMAT targetFormat, Targets& targets)
{
    if (program.samples != 1)
        return false;
    // A depth-only draw (a depth pre-pass, a shadow map): the depth target bounds the pixels.
    if (entry.targetCount == 0 && entry.depth && program.depthStencil.DepthEnable)
    {
        // A size of 0 x 0 lets any depth target pass, as there is no colour target to cover.
        if (!FindDepthTarget(program, entry, 0, 0, targets))
            return false;
        // Code that takes the drawing size from colorLayout then works without a colour target;
        // targets.color is not set here.
        targets.colorLayout = targets.depthLayout;
        return true;
    }
    // Colour comes first because its width and height are what the depth target is measured
    // against.
    if (!FindColorTarget(entry, 0, targetMip, targetFormat, targets))
        return false;
    return FindDepthTarget(program, entry, targets.colorLayout.width, targets.colorLayout.height, targets);
}

// The bytes behind a GPU address (resource id in the high half) and how many of them a view
// of `size` bytes may read.
// A vertex element as four floats, missing components (0, 0, 0, 1); false for a format the
// rasteriser does not read.
bool ReadElement(DXGI_FORMAT format, const uint8_t* bytes, float out[4])
{
    // Set before the switch, so shorter formats overwrite only their own components: 12 bytes
    // leave w at 1. No length is checked; the caller must have the whole element available, up to
    // 16 bytes.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (uint32_t(format))
    {
    case 2:
        std::memcpy(out, bytes, 16);
        return true;
    case 6:
        std::memcpy(out, bytes, 12);
        return true;
    case 16:
        std::memcpy(out, bytes, 8);
        return true;
    case 41:
        std::memcpy(out, bytes, 4);
        return true;
    case 10:
    case 34:
        for (int i = 0; i < (uint32_t(format) == 10 ? 4 : 2); ++i)
        {
            uint16_t half;
            std::memcpy(&half, bytes + 2 * i, 2);
            out[i] = HalfToFloat(half);
        }
        return true;
    case 28:
    case 87:
        ReadColor(format, bytes, out);
        return true;
    default:
        return false;
    }
}

const uint8_t* BufferBytes(D3D12_GPU_VIRTUAL_ADDRESS address, uint64_t size, uint64_t& available)
{
    // Cleared first, so a null return always comes with 0 bytes available.
    available = 0;
    Resource* resource = address ? FindResource(address >> 32) : nullptr;
    if (!resource)
        return nullptr;
    const uint64_t offset = address & 0xFFFFFFFFu;
    const uint64_t storage = resource->GetStorageSize();
    // An offset at or past the end is refused, which also keeps the subtraction below from
    // wrapping.
    if (offset >= storage)
        return nullptr;
    // A view may claim more than is stored. Address 0x500000040 means resource 5, offset 64; with
    // 256 bytes stored and a size of 1000, 192 are available.
    available = std::min(size, storage - offset);
    return resource->Bytes() + offset;
}
} // namespace D3D12Internal::Raster
