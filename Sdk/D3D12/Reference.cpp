// Reference paths of the software device: what the built-in shaders with a behaviour id
// compute, so the results of their draws and dispatches are bytes a test can read.
#include "Internal.h"
#include "Rasterizer.h"
#include "UIReference.h"
#include "ScreenPassReference.h"
#include "WorldReference.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace D3D12Internal
{
namespace
{
constexpr uint8_t kMipCompute = 1;
constexpr uint8_t kMipPixel = 3;

double DecodeSrgb(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double EncodeSrgb(double value)
{
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

bool IsSrgb(DXGI_FORMAT format)
{
    switch (uint32_t(format))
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

// Four 8-bit channels, alpha last.
bool IsFourByteUnorm(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 27: // R8G8B8A8_TYPELESS
    case 28:
    case 29:
    case 87:
    case 90: // B8G8R8A8_TYPELESS
    case 91:
        return true;
    default:
        return false;
    }
}

// The view in a table's first entry: its resource and the mip it shows or writes.
bool ReadTableView(uint64_t table, uint32_t kind, Resource*& resource, UINT& mip)
{
    if (table == 0 || !FindHeapOf(table))
        return false;
    const Descriptor* descriptor = DescriptorAt(table);
    if (descriptor->kind != kind || descriptor->resource == 0)
        return false;
    resource = FindResource(descriptor->resource);
    mip = 0;
    if (kind == Descriptor::ShaderResourceView)
    {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        std::memcpy(&view, descriptor->view, sizeof(view));
        if (view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D)
            mip = view.Texture2D.MostDetailedMip;
    }
    else
    {
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        std::memcpy(&view, descriptor->view, sizeof(view));
        if (view.ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2D)
            mip = view.Texture2D.MipSlice;
    }
    return resource != nullptr;
}

// Channels of the one- and two-channel 8-bit normalised formats (the water's masks and flow
// noise), 0 for the others.
UINT NarrowUnormChannels(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 48: // R8G8_TYPELESS
    case 49:
        return 2;
    case 60: // R8_TYPELESS
    case 61:
        return 1;
    default:
        return 0;
    }
}

// True when both source rows hold one texel value all along (the cleared and flat targets most
// levels come from): the target row under them is that value's box result all along.
bool UniformRows(const uint8_t* first, const uint8_t* second, UINT width, size_t texelBytes)
{
    const size_t bytes = size_t(width) * texelBytes;
    return std::memcmp(first, first + texelBytes, bytes - texelBytes) == 0 &&
           (first == second || std::memcmp(first, second, bytes) == 0);
}

// Writes the row's first texel to the rest of its `width` texels, doubling the copied run.
void FillRow(uint8_t* row, UINT width, size_t texelBytes)
{
    const size_t bytes = size_t(width) * texelBytes;
    for (size_t done = texelBytes; done < bytes; done *= 2)
        std::memcpy(row + done, row, std::min(done, bytes - done));
}

// The box filter below for one or two plain channels (no sRGB forms exist).
void BoxFilterNarrow(const D3D12_RESOURCE_DESC& sourceDesc, const uint8_t* in, const SubresourceLayout& from,
                     uint8_t* out, const SubresourceLayout& to)
{
    const UINT channels = NarrowUnormChannels(sourceDesc.Format);
    for (UINT y = 0; y < to.height; ++y)
    {
        const UINT ys[2] = {std::min(2 * y, from.height - 1), std::min(2 * y + 1, from.height - 1)};
        // A flat pair of rows: the first texel's sum, as below, stands for the whole row.
        const UINT width = UniformRows(in + uint64_t(ys[0]) * from.rowBytes, in + uint64_t(ys[1]) * from.rowBytes,
                                       from.width, channels)
                               ? std::min(to.width, 1u)
                               : to.width;
        for (UINT x = 0; x < width; ++x)
        {
            const UINT xs[2] = {std::min(2 * x, from.width - 1), std::min(2 * x + 1, from.width - 1)};
            for (UINT c = 0; c < channels; ++c)
            {
                double sum = 0.0;
                for (UINT j = 0; j < 2; ++j)
                    for (UINT i = 0; i < 2; ++i)
                        sum += in[uint64_t(ys[j]) * from.rowBytes + uint64_t(xs[i]) * channels + c] / 255.0;
                out[uint64_t(y) * to.rowBytes + uint64_t(x) * channels + c] =
                    uint8_t(std::floor(std::clamp(sum / 4.0, 0.0, 1.0) * 255.0 + 0.5));
            }
        }
        if (width < to.width)
            FillRow(out + uint64_t(y) * to.rowBytes, to.width, channels);
    }
}

// Three 10-bit channels and a 2-bit alpha in one 32-bit word, red lowest.
bool IsTenBitUnorm(DXGI_FORMAT format)
{
    return uint32_t(format) == 23 || uint32_t(format) == 24; // R10G10B10A2 typeless and unorm
}

// The box filter below for 10:10:10:2 words: each field averaged and rounded on its own.
void BoxFilterTenBit(const uint8_t* in, const SubresourceLayout& from, uint8_t* out, const SubresourceLayout& to)
{
    constexpr uint32_t kShifts[4] = {0, 10, 20, 30};
    constexpr uint32_t kMasks[4] = {1023, 1023, 1023, 3};
    for (UINT y = 0; y < to.height; ++y)
    {
        const UINT ys[2] = {std::min(2 * y, from.height - 1), std::min(2 * y + 1, from.height - 1)};
        // A flat pair of rows (the cleared screen-sized targets): the first texel stands for the row.
        const UINT width =
            UniformRows(in + uint64_t(ys[0]) * from.rowBytes, in + uint64_t(ys[1]) * from.rowBytes, from.width, 4)
                ? std::min(to.width, 1u)
                : to.width;
        for (UINT x = 0; x < width; ++x)
        {
            const UINT xs[2] = {std::min(2 * x, from.width - 1), std::min(2 * x + 1, from.width - 1)};
            uint32_t words[4];
            for (UINT j = 0; j < 2; ++j)
                for (UINT i = 0; i < 2; ++i)
                    std::memcpy(&words[2 * j + i], in + uint64_t(ys[j]) * from.rowBytes + uint64_t(xs[i]) * 4, 4);
            uint32_t texel = 0;
            for (UINT c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (const uint32_t word : words)
                    sum += (word >> kShifts[c]) & kMasks[c];
                texel |= ((sum + 2) / 4) << kShifts[c];
            }
            std::memcpy(out + uint64_t(y) * to.rowBytes + uint64_t(x) * 4, &texel, 4);
        }
        if (width < to.width)
            FillRow(out + uint64_t(y) * to.rowBytes, to.width, 4);
    }
}

// Four half floats a texel (the bloom chain's format).
bool IsFourHalfFloat(DXGI_FORMAT format)
{
    return uint32_t(format) == 9 || uint32_t(format) == 10; // R16G16B16A16 typeless and float
}

// The box filter below for four half floats: each channel averaged in float, rounded back to a half.
void BoxFilterFourHalf(const uint8_t* in, const SubresourceLayout& from, uint8_t* out, const SubresourceLayout& to)
{
    for (UINT y = 0; y < to.height; ++y)
    {
        const UINT ys[2] = {std::min(2 * y, from.height - 1), std::min(2 * y + 1, from.height - 1)};
        for (UINT x = 0; x < to.width; ++x)
        {
            const UINT xs[2] = {std::min(2 * x, from.width - 1), std::min(2 * x + 1, from.width - 1)};
            float sums[4] = {};
            for (UINT j = 0; j < 2; ++j)
                for (UINT i = 0; i < 2; ++i)
                {
                    uint16_t halves[4];
                    std::memcpy(halves, in + uint64_t(ys[j]) * from.rowBytes + uint64_t(xs[i]) * 8, 8);
                    for (UINT c = 0; c < 4; ++c)
                        sums[c] += HalfToFloat(halves[c]);
                }
            uint16_t texel[4];
            for (UINT c = 0; c < 4; ++c)
                texel[c] = FloatToHalf(sums[c] / 4.0f);
            std::memcpy(out + uint64_t(y) * to.rowBytes + uint64_t(x) * 8, texel, 8);
        }
    }
}

// The box filter below for four 8-bit channels, alpha last; `linear` averages the colour
// channels as decoded from sRGB.
void BoxFilterFourByte(const uint8_t* in, const SubresourceLayout& from, uint8_t* out, const SubresourceLayout& to,
                       bool linear)
{
    // Each byte's value, as read and as decoded from sRGB, worked out once: the decode is a power.
    struct ByteValues
    {
        double plain[256];
        double decoded[256];
    };
    static const ByteValues kBytes = [] {
        ByteValues values{};
        for (int b = 0; b < 256; ++b)
        {
            values.plain[b] = b / 255.0;
            values.decoded[b] = DecodeSrgb(values.plain[b]);
        }
        return values;
    }();
    // A channel's four source bytes and the byte they gave last: flat areas repeat them.
    uint32_t lastKey[4] = {}, lastByte[4] = {};
    bool known[4] = {};
    // The 2x2 block as two 8-byte rows (left texel in the low half), and the texel it gave: a
    // block equal to the last one gives the same four bytes, so it is copied as it is.
    uint64_t lastTop = 0, lastBottom = 0;
    uint32_t lastTexel = 0;
    bool blockKnown = false;
    const auto readPair = [&](UINT row, UINT left, UINT right) {
        uint64_t pair = 0;
        const uint8_t* line = in + uint64_t(row) * from.rowBytes;
        if (right == left + 1)
            std::memcpy(&pair, line + uint64_t(left) * 4, 8);
        else
        {
            uint32_t first = 0, second = 0;
            std::memcpy(&first, line + uint64_t(left) * 4, 4);
            std::memcpy(&second, line + uint64_t(right) * 4, 4);
            pair = uint64_t(first) | uint64_t(second) << 32;
        }
        return pair;
    };
    for (UINT y = 0; y < to.height; ++y)
    {
        const UINT top0 = std::min(2 * y, from.height - 1), top1 = std::min(2 * y + 1, from.height - 1);
        uint8_t* row = out + uint64_t(y) * to.rowBytes;
        // A flat pair of rows: the first block's texel, as below, stands for the whole row.
        const UINT width =
            UniformRows(in + uint64_t(top0) * from.rowBytes, in + uint64_t(top1) * from.rowBytes, from.width, 4)
                ? std::min(to.width, 1u)
                : to.width;
        for (UINT x = 0; x < width; ++x)
        {
            const UINT left = std::min(2 * x, from.width - 1), right = std::min(2 * x + 1, from.width - 1);
            const uint64_t top = readPair(top0, left, right), bottom = readPair(top1, left, right);
            if (blockKnown && top == lastTop && bottom == lastBottom)
            {
                std::memcpy(row + uint64_t(x) * 4, &lastTexel, 4);
                continue;
            }
            uint32_t texel = 0;
            for (UINT c = 0; c < 4; ++c)
            {
                const uint32_t shift = 8 * c;
                const uint32_t bytes[4] = {uint32_t(top >> shift) & 0xFF, uint32_t(top >> (32 + shift)) & 0xFF,
                                           uint32_t(bottom >> shift) & 0xFF, uint32_t(bottom >> (32 + shift)) & 0xFF};
                const uint32_t key = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
                if (!known[c] || key != lastKey[c])
                {
                    const bool gamma = linear && c < 3;
                    const double* values = gamma ? kBytes.decoded : kBytes.plain;
                    double sum = 0.0;
                    for (const uint32_t b : bytes)
                        sum += values[b];
                    double average = sum / 4.0;
                    if (gamma)
                        average = EncodeSrgb(average);
                    lastKey[c] = key;
                    lastByte[c] = uint32_t(std::floor(std::clamp(average, 0.0, 1.0) * 255.0 + 0.5));
                    known[c] = true;
                }
                texel |= lastByte[c] << shift;
            }
            std::memcpy(row + uint64_t(x) * 4, &texel, 4);
            lastTop = top;
            lastBottom = bottom;
            lastTexel = texel;
            blockKnown = true;
        }
        if (width < to.width)
            FillRow(row, to.width, 4);
    }
}

// True when every texel of the level holds the first one's value (most levels come from
// cleared targets): one pass over it, where the rows' checks below read each row twice.
bool UniformLevel(const uint8_t* in, const SubresourceLayout& from, size_t texelBytes)
{
    const size_t rowBytes = size_t(from.width) * texelBytes;
    if (from.rowBytes != rowBytes)
        return false;
    const size_t bytes = rowBytes * from.height;
    return bytes != 0 && (bytes == texelBytes || std::memcmp(in, in + texelBytes, bytes - texelBytes) == 0);
}

// Runs the filter over the level; for a uniform source, over the first texel only, whose value
// every other texel of the target then takes.
template <class Filter>
void FilterLevel(const uint8_t* in, const SubresourceLayout& from, uint8_t* out, const SubresourceLayout& to,
                 size_t texelBytes, Filter filter)
{
    if (to.width == 0 || to.height == 0 || !UniformLevel(in, from, texelBytes))
    {
        filter(in, from, out, to);
        return;
    }
    SubresourceLayout first = to;
    first.width = first.height = 1;
    filter(in, from, out, first);
    const size_t rowBytes = size_t(to.width) * texelBytes;
    if (to.rowBytes == rowBytes)
    {
        FillRow(out, to.width * to.height, texelBytes);
        return;
    }
    FillRow(out, to.width, texelBytes);
    for (UINT y = 1; y < to.height; ++y)
        std::memcpy(out + uint64_t(y) * to.rowBytes, out, rowBytes);
}

// Each texel of the target level averages the 2x2 texels of the source level under it (their
// coordinates clamped to the source, so a level of width 1 reads one column twice).
void BoxFilter(Resource& source, UINT sourceMip, Resource& target, UINT targetMip, bool linear)
{
    const D3D12_RESOURCE_DESC sourceDesc = source.GetDesc(), targetDesc = target.GetDesc();
    size_t texelBytes = 0;
    if (const UINT channels = NarrowUnormChannels(sourceDesc.Format);
        channels != 0 && channels == NarrowUnormChannels(targetDesc.Format))
        texelBytes = channels;
    else if (IsTenBitUnorm(sourceDesc.Format) && IsTenBitUnorm(targetDesc.Format))
        texelBytes = 4;
    else if (IsFourHalfFloat(sourceDesc.Format) && IsFourHalfFloat(targetDesc.Format))
        texelBytes = 8;
    else if (IsFourByteUnorm(sourceDesc.Format) && IsFourByteUnorm(targetDesc.Format))
        texelBytes = 4;
    SubresourceLayout from{}, to{};
    if (texelBytes == 0 || !StoredSubresource(sourceDesc, sourceMip, from) ||
        !StoredSubresource(targetDesc, targetMip, to) || from.samples != 1 || to.samples != 1)
    {
        CountRejected("mip generation: a view the reference path cannot read or write");
        return;
    }
    // A level already made from its source as that stands is left as it is.
    if (target.MipIsMadeFrom(targetMip, source, sourceMip, linear))
        return;
    target.MarkMipMade(targetMip, source, sourceMip, linear);
    // Every format here filters zeros to zeros: a level made from a level without storage
    // (an overlay cleared and not drawn on) needs none either.
    if (source.ReadsAsUnmadeZero(sourceMip) && target.UnmadeButForPattern(targetMip))
    {
        target.ForgetPattern(targetMip);
        return;
    }
    const uint8_t* in = source.Bytes() + from.offset;
    uint8_t* out = target.Bytes() + to.offset;
    if (NarrowUnormChannels(sourceDesc.Format) != 0)
        FilterLevel(in, from, out, to, texelBytes,
                    [&](const uint8_t* i, const SubresourceLayout& f, uint8_t* o, const SubresourceLayout& t) {
                        BoxFilterNarrow(sourceDesc, i, f, o, t);
                    });
    else if (IsTenBitUnorm(sourceDesc.Format))
        FilterLevel(in, from, out, to, texelBytes, BoxFilterTenBit);
    else if (IsFourHalfFloat(sourceDesc.Format))
        FilterLevel(in, from, out, to, texelBytes, BoxFilterFourHalf);
    else
        FilterLevel(in, from, out, to, texelBytes,
                    [&](const uint8_t* i, const SubresourceLayout& f, uint8_t* o, const SubresourceLayout& t) {
                        BoxFilterFourByte(i, f, o, t, linear);
                    });
}
std::atomic<uint64_t> g_undrawn{0};

const char* DrawingBehaviourName(uint8_t behaviour)
{
    if (const char* name = UIBehaviourName(behaviour))
        return name;
    if (IsScreenPassBehaviour(behaviour))
        return "screen pass";
    return IsWorldBehaviour(behaviour) ? "world mesh" : "colour times texture";
}
std::atomic<uint64_t> g_empty{0};

// A draw of no vertices or indices draws nothing on a device: it is not drawn here either,
// counted and said once, so a caller that forgot its primitive count is seen.
void CountEmpty(uint8_t behaviour)
{
    static std::atomic<bool> said{false};
    g_empty.fetch_add(1, std::memory_order_relaxed);
    if (said.exchange(true))
        return;
    char text[160];
    std::snprintf(text, sizeof(text), "Draws of no primitives (first: reference behaviour %u, %s) are not drawn",
                  unsigned(behaviour), DrawingBehaviourName(behaviour));
    RaiseMessage(D3D12_MESSAGE_SEVERITY_WARNING, D3D12_MESSAGE_ID_SOFTWARE_DEVICE_ERROR, text);
}

// A draw of a drawing behaviour that drew nothing: counted, and said once per behaviour.
void CountUndrawn(uint8_t behaviour)
{
    static std::atomic<bool> said[256];
    g_undrawn.fetch_add(1, std::memory_order_relaxed);
    if (said[behaviour].exchange(true))
        return;
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Draws of reference behaviour %u (%s) that the reference path cannot run are not drawn",
                  unsigned(behaviour), DrawingBehaviourName(behaviour));
    RaiseMessage(D3D12_MESSAGE_SEVERITY_INFO, D3D12_MESSAGE_ID_SOFTWARE_DEVICE_ERROR, text);
}
} // namespace

void RunReference(uint8_t behaviour, const D3D12Test::DrawLogEntry& entry, UINT targetMip, DXGI_FORMAT targetFormat)
{
    // Only UI draws are held: any other sees the pixels of those before it.
    if (!IsUIBehaviour(behaviour))
        Raster::DrawHeldDraws();
    if (IsBlockCompressBehaviour(behaviour))
    {
        RunBlockCompress(behaviour, entry);
        return;
    }
    if (behaviour == D3D12ShaderBlob::kColorTimesTexturePixel || IsUIBehaviour(behaviour) ||
        IsWorldBehaviour(behaviour) || IsScreenPassBehaviour(behaviour))
    {
        if (entry.kind != D3D12Test::DrawLogEntry::Dispatch && (entry.count == 0 || entry.instanceCount == 0))
        {
            CountEmpty(behaviour);
            return;
        }
        if (!Rasterize(entry, targetMip, targetFormat))
            CountUndrawn(behaviour);
        return;
    }
    Resource* source = nullptr;
    UINT sourceMip = 0;
    if (behaviour == kMipCompute)
    {
        Resource* target = nullptr;
        UINT mip = 0;
        if (!ReadTableView(entry.tables[1], Descriptor::ShaderResourceView, source, sourceMip) ||
            !ReadTableView(entry.tables[2], Descriptor::UnorderedAccessView, target, mip))
        {
            CountRejected("mip generation (compute): the source or target view is missing");
            return;
        }
        BoxFilter(*source, sourceMip, *target, mip, entry.constants[0] == 1);
        return;
    }
    if (behaviour == kMipPixel)
    {
        if (!ReadTableView(entry.tables[0], Descriptor::ShaderResourceView, source, sourceMip) ||
            entry.targetCount == 0)
        {
            CountRejected("mip generation (graphics): the source view or the target is missing");
            return;
        }
        auto* target = static_cast<Resource*>(entry.targets[0]);
        BoxFilter(*source, sourceMip, *target, targetMip, IsSrgb(targetFormat));
    }
}

void FinishReferenceDraws()
{
    Raster::DrawHeldDraws();
}
} // namespace D3D12Internal

namespace D3D12Test
{
uint64_t GetUndrawnReferenceCount()
{
    return D3D12Internal::g_undrawn.load(std::memory_order_relaxed);
}

uint64_t GetEmptyDrawCount()
{
    return D3D12Internal::g_empty.load(std::memory_order_relaxed);
}
} // namespace D3D12Test
