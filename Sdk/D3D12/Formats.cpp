#include "Internal.h"
#include "RasterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t DXGIFormatBytesPerPixel(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return 16;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return 8;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R11G11B10_FLOAT:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return 4;
    case DXGI_FORMAT_D16_UNORM:
        return 2;
    case DXGI_FORMAT_R8_UNORM:
        return 1;
    default:
        return 0;
    }
}

bool DXGIFormatIsDepth(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_D32_FLOAT || format == DXGI_FORMAT_D24_UNORM_S8_UINT ||
           format == DXGI_FORMAT_D16_UNORM;
}

namespace D3D12Internal
{
namespace
{
float Saturate(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

uint32_t Unorm(float value, uint32_t maximum)
{
    return uint32_t(std::lround(Saturate(value) * float(maximum)));
}

// The texel the colour becomes in the format; returns its size.
uint32_t EncodeColor(DXGI_FORMAT format, const FLOAT color[4], uint8_t out[16])
{
    switch (uint32_t(format))
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case 27: // typeless, viewed as one of the two (the sRGB view's clear is not encoded either)
        for (int i = 0; i < 4; ++i)
            out[i] = uint8_t(Unorm(color[i], 255));
        return 4;
    case DXGI_FORMAT_R8_UNORM:
        out[0] = uint8_t(Unorm(color[0], 255));
        return 1;
    case 49: // R8G8_UNORM
        out[0] = uint8_t(Unorm(color[0], 255));
        out[1] = uint8_t(Unorm(color[1], 255));
        return 2;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        out[0] = uint8_t(Unorm(color[2], 255));
        out[1] = uint8_t(Unorm(color[1], 255));
        out[2] = uint8_t(Unorm(color[0], 255));
        out[3] = uint8_t(Unorm(color[3], 255));
        return 4;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    {
        uint32_t packed = Unorm(color[0], 1023) | (Unorm(color[1], 1023) << 10) | (Unorm(color[2], 1023) << 20) |
                          (Unorm(color[3], 3) << 30);
        std::memcpy(out, &packed, 4);
        return 4;
    }
    case DXGI_FORMAT_R11G11B10_FLOAT:
    {
        const uint32_t packed = Raster::PackR11G11B10(color);
        std::memcpy(out, &packed, 4);
        return 4;
    }
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        for (int i = 0; i < 4; ++i)
        {
            uint16_t half = FloatToHalf(color[i]);
            std::memcpy(out + 2 * i, &half, 2);
        }
        return 8;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        std::memcpy(out, color, 16);
        return 16;
    case 34: // R16G16_FLOAT
        for (int i = 0; i < 2; ++i)
        {
            uint16_t half = FloatToHalf(color[i]);
            std::memcpy(out + 2 * i, &half, 2);
        }
        return 4;
    case DXGI_FORMAT_R32_FLOAT:
        std::memcpy(out, color, 4);
        return 4;
    case 54: // R16_FLOAT (the terrain bake's heights and weights)
    {
        const uint16_t half = FloatToHalf(color[0]);
        std::memcpy(out, &half, 2);
        return 2;
    }
    default:
        return 0;
    }
}

// Calls fill(first texel, texel count) for every row of every sample and slice inside the
// rectangles; rows whole across the resource follow one another, so they come as one run.
template <class Fill> void ForEachRow(Resource& target, UINT rectCount, const D3D12_RECT* rects, Fill fill)
{
    target.NoteWrite();
    D3D12_RESOURCE_DESC desc = target.GetDesc();
    // Typeless depth resources clear as their depth format: their element size, not 0.
    uint32_t texel = 0, blockWidth = 1, blockHeight = 1;
    if (!DXGIFormatElement(desc.Format, texel, blockWidth, blockHeight))
        texel = 0;
    int64_t width = int64_t(desc.Width), height = int64_t(desc.Height);
    uint64_t samples = std::max<UINT>(desc.SampleDesc.Count, 1);
    uint64_t slices = std::max<uint16_t>(desc.DepthOrArraySize, 1);
    uint64_t planeBytes = uint64_t(width) * uint64_t(height) * texel;
    // Mip 0 of every slice; with a single mip the slices follow each other.
    uint64_t mips = MipCountOf(desc);
    auto sliceOffset = [&](uint64_t slice) {
        SubresourceLayout layout{};
        if (mips > 1 && StoredSubresource(desc, UINT(slice * mips), layout))
            return layout.offset;
        return slice * samples * planeBytes;
    };
    uint8_t* bytes = target.Bytes();
    D3D12_RECT whole{0, 0, int32_t(width), int32_t(height)};
    if (rectCount == 0 || !rects)
    {
        rectCount = 1;
        rects = &whole;
    }
    for (UINT r = 0; r < rectCount; ++r)
    {
        int64_t left = std::max<int64_t>(rects[r].left, 0), top = std::max<int64_t>(rects[r].top, 0);
        int64_t right = std::min<int64_t>(rects[r].right, width), bottom = std::min<int64_t>(rects[r].bottom, height);
        for (uint64_t plane = 0; plane < samples * slices; ++plane)
        {
            if (left >= right)
                continue;
            uint64_t base = sliceOffset(plane / samples) + (plane % samples) * planeBytes;
            if (left == 0 && right == width && top < bottom)
            {
                fill(bytes + base + uint64_t(top) * uint64_t(width) * texel, uint64_t(bottom - top) * uint64_t(width));
                continue;
            }
            for (int64_t y = top; y < bottom; ++y)
            {
                uint8_t* row = bytes + base + uint64_t(y) * uint64_t(width) * texel;
                fill(row + uint64_t(left) * texel, uint64_t(right - left));
            }
        }
    }
}

// Calls fill(texel pointer) for every texel of every sample and slice inside the rectangles.
template <class Fill> void ForEachTexel(Resource& target, UINT rectCount, const D3D12_RECT* rects, Fill fill)
{
    target.NoteWrite();
    // Element size of any layout format: typeless depth resources have no texel size of
    // their own, and a 0 would visit the first texel only.
    uint32_t texel = 0, blockWidth = 1, blockHeight = 1;
    if (!DXGIFormatElement(target.GetDesc().Format, texel, blockWidth, blockHeight) || texel == 0)
        return;
    ForEachRow(target, rectCount, rects, [&](uint8_t* first, uint64_t count) {
        for (uint64_t x = 0; x < count; ++x)
            fill(first + x * texel);
    });
}

// Writes the pattern at `first` (its first `filled` bytes) on through `total` bytes, doubling
// the written run.
void DoubleInto(uint8_t* first, uint64_t filled, uint64_t total)
{
    while (filled < total)
    {
        const uint64_t step = std::min(filled, total - filled);
        std::memcpy(first + filled, first, step);
        filled += step;
    }
}

// A run of a large fill: its first piece made, then copied into the others on the job threads.
struct SharedFill
{
    static constexpr uint64_t kPieceBytes = 256 * 1024; // and from 16 pieces a run is shared
    uint8_t* first;
    uint64_t piece, total;

    static void Copy(void* context, int64_t from, int64_t to)
    {
        const auto& fill = *static_cast<const SharedFill*>(context);
        for (int64_t i = from; i < to; ++i)
        {
            const uint64_t at = uint64_t(i) * fill.piece;
            std::memcpy(fill.first + at, fill.first, std::min(fill.piece, fill.total - at));
        }
    }
};

// A zero clear of a run from this size that already reads as zero gives its pages back rather
// than write them again (a bake target cleared before each bake, drawn nothing on).
constexpr uint64_t kZeroPagesFrom = 64 * 1024;

// Writes the size-byte pattern into every texel inside the rectangles: one texel, then the
// row doubled into itself, so a full-screen clear costs a few copies per row, not one per texel
// (a large run's copies shared among the job threads). A whole clear of a target that still
// holds that very clear costs nothing.
void FillTexels(Resource& target, UINT rectCount, const D3D12_RECT* rects, const void* pattern, uint32_t size)
{
    const bool whole = rectCount == 0 || !rects;
    if (whole && target.HoldsFill(pattern, size))
    {
        // A zero clear of storage not made yet holds from now on, so a later clear of the
        // same value, with the storage made meanwhile for another mip, writes nothing either.
        target.MarkFilled(pattern, size);
        return;
    }
    const auto* patternBytes = static_cast<const uint8_t*>(pattern);
    const bool zero = std::all_of(patternBytes, patternBytes + size, [](uint8_t byte) { return byte == 0; });
    if (whole && target.DeferFill(pattern, size))
    {
        target.NoteWrite();
        target.MarkFilled(pattern, size);
        return;
    }
    ForEachRow(target, rectCount, rects, [&](uint8_t* first, uint64_t count) {
        const uint64_t total = count * size;
        if (zero && total >= kZeroPagesFrom && DropIfZero(first, total))
            return;
        std::memcpy(first, pattern, size);
        const uint64_t piece = SharedFill::kPieceBytes / size * size;
        if (total < 16 * SharedFill::kPieceBytes || Raster::RasterThreadCount() <= 1)
        {
            DoubleInto(first, size, total);
            return;
        }
        DoubleInto(first, size, piece);
        SharedFill fill{first, piece, total};
        Raster::RunRowBands(1, int64_t((total + piece - 1) / piece), &SharedFill::Copy, &fill);
    });
    if (whole)
        target.MarkFilled(pattern, size);
}
} // namespace

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half >> 15) << 31;
    uint32_t exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            exponent = 113;
            while ((mantissa & 0x400) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint32_t sign = (bits >> 16) & 0x8000;
    int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00);
    if (exponent <= 0)
    {
        if (exponent < -10)
            return uint16_t(sign);
        mantissa |= 0x800000;
        uint32_t shift = uint32_t(14 - exponent);
        return uint16_t(sign | ((mantissa + (1u << (shift - 1))) >> shift));
    }
    uint32_t half = sign | (uint32_t(exponent) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000)
        ++half; // round to nearest (may carry into the exponent, as it should)
    return uint16_t(half);
}

void ClearColor(Resource& target, const FLOAT color[4], UINT rectCount, const D3D12_RECT* rects)
{
    uint8_t encoded[16];
    uint32_t size = EncodeColor(target.GetDesc().Format, color, encoded);
    if (size == 0)
    {
        CountRejected();
        return;
    }
    FillTexels(target, rectCount, rects, encoded, size);
}

void ClearBits(Resource& target, const uint32_t values[4], UINT rectCount, const D3D12_RECT* rects)
{
    uint8_t encoded[16];
    uint32_t size = 0;
    switch (target.GetDesc().Format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        for (int i = 0; i < 4; ++i)
            encoded[i] = uint8_t(values[i] & 0xFF);
        size = 4;
        break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        encoded[0] = uint8_t(values[2] & 0xFF);
        encoded[1] = uint8_t(values[1] & 0xFF);
        encoded[2] = uint8_t(values[0] & 0xFF);
        encoded[3] = uint8_t(values[3] & 0xFF);
        size = 4;
        break;
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32_UINT:
        std::memcpy(encoded, values, 4);
        size = 4;
        break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        std::memcpy(encoded, values, 16);
        size = 16;
        break;
    default:
        break;
    }
    if (size == 0)
    {
        CountRejected();
        return;
    }
    FillTexels(target, rectCount, rects, encoded, size);
}

void ClearDepth(Resource& target, UINT flags, FLOAT depth, uint8_t stencil, UINT rectCount, const D3D12_RECT* rects)
{
    bool clearDepth = flags & D3D12_CLEAR_FLAG_DEPTH, clearStencil = flags & D3D12_CLEAR_FLAG_STENCIL;
    // Typeless depth resources (read by shaders too) clear as their depth format.
    switch (uint32_t(target.GetDesc().Format))
    {
    case 39: // R32_TYPELESS
    case DXGI_FORMAT_D32_FLOAT:
        if (clearDepth)
            FillTexels(target, rectCount, rects, &depth, 4);
        break;
    case 53: // R16_TYPELESS
    case DXGI_FORMAT_D16_UNORM:
        if (clearDepth)
        {
            uint16_t value = uint16_t(Unorm(depth, 0xFFFF));
            FillTexels(target, rectCount, rects, &value, 2);
        }
        break;
    case 44: // R24G8_TYPELESS
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    {
        uint32_t depthBits = Unorm(depth, 0xFFFFFF);
        if (clearDepth && clearStencil)
        {
            // Nothing of the old texel stays: one value for every texel.
            const uint32_t value = depthBits | (uint32_t(stencil) << 24);
            FillTexels(target, rectCount, rects, &value, 4);
            break;
        }
        ForEachTexel(target, rectCount, rects, [&](uint8_t* texel) {
            uint32_t value;
            std::memcpy(&value, texel, 4);
            if (clearDepth)
                value = (value & 0xFF000000u) | depthBits;
            if (clearStencil)
                value = (value & 0x00FFFFFFu) | (uint32_t(stencil) << 24);
            std::memcpy(texel, &value, 4);
        });
        break;
    }
    default:
        CountRejected();
        break;
    }
}

uint64_t StorageSizeFor(const D3D12_RESOURCE_DESC& desc)
{
    constexpr uint64_t kMaxBytes = 1ull << 30;
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
        return desc.Width > 0 && desc.Width <= kMaxBytes ? desc.Width : 0;
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D && desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE3D)
        return 0;
    UINT samples = desc.SampleDesc.Count;
    bool samplesOk = samples == 1 || samples == 2 || samples == 4 || samples == 8;
    if (!samplesOk || desc.SampleDesc.Quality >= MultisampleQualityLevels(desc.Format, samples))
        return 0;
    // Multisampled resources have one mip and are 2-D; typeless formats are accepted.
    if (samples > 1 && (desc.MipLevels > 1 || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D))
        return 0;
    uint32_t format = desc.Format;
    bool depth = DXGIFormatIsDepth(desc.Format) || format == 20 || format == 19 || format == 39 || format == 44 ||
                 format == 53; // depth formats and their typeless families
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) && !depth)
        return 0;
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && depth)
        return 0;
    uint64_t bytes = StoredTextureSize(desc);
    return bytes <= kMaxBytes ? bytes : 0;
}
} // namespace D3D12Internal
