// The block compression kernels' reference path, and block-compressed textures as the
// samplers read them. A kernel's thread i encodes block (i & (w - 1), i >> s) of texture 0's
// mip m + its view's first, where the constant buffer (the first root CBV) holds the int4
// (m, offset, w - 1, s), then the sRGB flag: set, the blocks hold sRGB values. BC1 keeps a
// texel of alpha 0.5 or more opaque at its colour over its alpha (its colour at full coverage),
// the others transparent. BC1 and BC4 write the 64-bit blocks of u1, BC3 and BC5 the 128-bit
// blocks of u0; blocks outside the target's mip are not written, texels outside the source
// read 0, as loads past a resource do.
#include "D3D12/BlockFormats.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ShaderBlob.h"
#include "Internal.h"
#include "RasterCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace D3D12Internal
{
namespace
{
using D3D12BlockFormats::Kind;

// Where a kernel's pipeline finds its bindings: root parameters, and table entries of t0/u0.
struct BlockKernel
{
    uint8_t constants = 0xFF;
    uint8_t sourceTable = 0xFF;
    uint8_t targetTable = 0xFF;
    int64_t sourceEntry = 0;
    int64_t targetEntry = 0;
};

struct KernelRegistry
{
    std::mutex lock;
    std::unordered_map<ID3D12PipelineState*, BlockKernel> kernels;
};

KernelRegistry& Kernels()
{
    static KernelRegistry registry;
    return registry;
}

Kind KindOfBehaviour(uint8_t behaviour)
{
    switch (behaviour)
    {
    case D3D12ShaderBlob::kBlockCompressBC1:
        return Kind::BC1;
    case D3D12ShaderBlob::kBlockCompressBC3:
        return Kind::BC3;
    case D3D12ShaderBlob::kBlockCompressBC4:
        return Kind::BC4;
    case D3D12ShaderBlob::kBlockCompressBC5:
        return Kind::BC5;
    default:
        return Kind::None;
    }
}

// The table parameter and entry of register 0 of the range type, in space 0.
bool FindRegisterZero(const D3D12Test::RootSignatureCopy& root, D3D12_DESCRIPTOR_RANGE_TYPE type, uint8_t& table,
                      int64_t& entry)
{
    for (size_t p = 0; p < root.parameters.size() && p < 8; ++p)
    {
        const D3D12Test::RootParameterCopy& parameter = root.parameters[p];
        if (parameter.type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            continue;
        int64_t next = 0;
        for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
        {
            const int64_t first = range.OffsetInDescriptorsFromTableStart == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND
                                      ? next
                                      : int64_t(range.OffsetInDescriptorsFromTableStart);
            next = first + (range.NumDescriptors == UINT(-1) ? 1 : int64_t(range.NumDescriptors));
            if (range.RangeType == type && range.RegisterSpace == 0 && range.BaseShaderRegister == 0)
            {
                table = uint8_t(p);
                entry = first;
                return true;
            }
        }
    }
    return false;
}

const Descriptor* TableEntry(const D3D12Test::DrawLogEntry& entry, uint8_t table, int64_t index, Descriptor::Kind kind)
{
    if (table >= 8 || entry.tables[table] == 0)
        return nullptr;
    const uint64_t handle = entry.tables[table] + uint64_t(index) * sizeof(Descriptor);
    DescriptorHeapObject* heap = FindHeapOf(entry.tables[table]);
    if (!heap || FindHeapOf(handle) != heap)
        return nullptr;
    const Descriptor* descriptor = DescriptorAt(handle);
    return descriptor->kind == kind && descriptor->resource != 0 ? descriptor : nullptr;
}

bool IsSrgbFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT(29) || format == DXGI_FORMAT(91);
}

// A source texel's stored values in 0..1 (sRGB forms not decoded); false for a format the
// kernels do not read.
using SourceReader = void (*)(const uint8_t* texel, float out[4]);
SourceReader SourceReaderFor(DXGI_FORMAT format, UINT& texelBytes)
{
    switch (uint32_t(format))
    {
    case 28:
    case 29:
        texelBytes = 4;
        return [](const uint8_t* t, float out[4]) {
            for (int c = 0; c < 4; ++c)
                out[c] = t[c] / 255.0f;
        };
    case 87:
    case 91:
        texelBytes = 4;
        return [](const uint8_t* t, float out[4]) {
            out[0] = t[2] / 255.0f, out[1] = t[1] / 255.0f, out[2] = t[0] / 255.0f, out[3] = t[3] / 255.0f;
        };
    case 49:
        texelBytes = 2;
        return [](const uint8_t* t, float out[4]) { out[0] = t[0] / 255.0f, out[1] = t[1] / 255.0f; };
    case 61:
        texelBytes = 1;
        return [](const uint8_t* t, float out[4]) { out[0] = t[0] / 255.0f; };
    default:
        texelBytes = 0;
        return nullptr;
    }
}

float SrgbToLinear(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float value)
{
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

// The bake blends its decals over a clear target, so a texel's colour is weighted by its
// coverage (in linear values). A texel BC1's one-bit alpha keeps opaque takes the colour it has
// where it covers wholly: kept as it is, a decal's edge would show the darker weighted colour.
void TakeFullCoverage(float texel[4], bool srgb)
{
    const float alpha = texel[3];
    if (!(alpha >= 0.5f) || alpha >= 1.0f)
        return;
    for (int c = 0; c < 3; ++c)
    {
        const float weighted = srgb ? SrgbToLinear(texel[c]) : texel[c];
        const float whole = std::min(weighted / alpha, 1.0f);
        texel[c] = srgb ? LinearToSrgb(whole) : whole;
    }
}

struct KernelSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    SourceReader read = nullptr;
    UINT texelBytes = 0;
    bool srgb = false;
};

bool FindSource(const D3D12Test::DrawLogEntry& entry, const BlockKernel& kernel, int32_t level, KernelSource& source)
{
    const Descriptor* descriptor =
        TableEntry(entry, kernel.sourceTable, kernel.sourceEntry, Descriptor::ShaderResourceView);
    Resource* resource = descriptor ? FindResource(descriptor->resource) : nullptr;
    if (!resource || level < 0)
        return false;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    std::memcpy(&view, descriptor->view, sizeof(view));
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    const DXGI_FORMAT format = view.Format != DXGI_FORMAT_UNKNOWN ? view.Format : desc.Format;
    const UINT first = view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D ? view.Texture2D.MostDetailedMip : 0;
    source.read = SourceReaderFor(format, source.texelBytes);
    if (!source.read || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        source.texelBytes != Raster::StoredTexelBytes(desc.Format) ||
        !StoredSubresource(desc, first + UINT(level), source.layout) || source.layout.samples != 1)
        return false;
    source.bytes = resource->Bytes() + source.layout.offset;
    source.srgb = IsSrgbFormat(format);
    return true;
}
} // namespace

bool IsBlockCompressBehaviour(uint8_t behaviour)
{
    return KindOfBehaviour(behaviour) != Kind::None;
}

void RegisterBlockKernel(ID3D12PipelineState* pipeline, const D3D12Test::RootSignatureCopy& root)
{
    BlockKernel kernel;
    for (size_t p = 0; p < root.parameters.size() && p < 8 && kernel.constants == 0xFF; ++p)
        if (root.parameters[p].type == D3D12_ROOT_PARAMETER_TYPE_CBV)
            kernel.constants = uint8_t(p);
    FindRegisterZero(root, D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kernel.sourceTable, kernel.sourceEntry);
    FindRegisterZero(root, D3D12_DESCRIPTOR_RANGE_TYPE_UAV, kernel.targetTable, kernel.targetEntry);
    KernelRegistry& registry = Kernels();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.kernels[pipeline] = kernel;
}

void UnregisterBlockKernel(ID3D12PipelineState* pipeline)
{
    KernelRegistry& registry = Kernels();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.kernels.erase(pipeline);
}

void RunBlockCompress(uint8_t behaviour, const D3D12Test::DrawLogEntry& entry)
{
    const Kind kind = KindOfBehaviour(behaviour);
    BlockKernel kernel;
    {
        KernelRegistry& registry = Kernels();
        std::lock_guard<std::mutex> guard(registry.lock);
        const auto found = registry.kernels.find(entry.pipeline);
        if (found == registry.kernels.end())
            return;
        kernel = found->second;
    }
    int32_t record[5] = {};
    uint64_t available = 0;
    const uint8_t* constants =
        kernel.constants < 8 ? Raster::BufferBytes(entry.constantBuffers[kernel.constants], sizeof(record), available)
                             : nullptr;
    if (!constants || available < sizeof(record))
    {
        CountRejected("block compression: the dispatch has no constants");
        return;
    }
    std::memcpy(record, constants, sizeof(record));
    const bool srgb = record[4] != 0;
    KernelSource source;
    if (record[2] < 0 || record[3] < 0 || record[3] > 15 || !FindSource(entry, kernel, record[0], source))
    {
        CountRejected("block compression: the source or the constants are not ones the kernel reads");
        return;
    }
    const size_t blockBytes = D3D12BlockFormats::BlockBytes(kind);
    const int64_t targetIndex = kernel.targetEntry + (blockBytes == 8 ? 1 : 0);
    const Descriptor* descriptor = TableEntry(entry, kernel.targetTable, targetIndex, Descriptor::UnorderedAccessView);
    Resource* target = descriptor ? FindResource(descriptor->resource) : nullptr;
    D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
    if (descriptor)
        std::memcpy(&view, descriptor->view, sizeof(view));
    const UINT mip = view.ViewDimension == D3D12_UAV_DIMENSION_TEXTURE2D ? view.Texture2D.MipSlice : 0;
    SubresourceLayout to{};
    if (!target || target->GetDesc().Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        Raster::StoredTexelBytes(target->GetDesc().Format) != blockBytes ||
        !StoredSubresource(target->GetDesc(), mip, to))
    {
        CountRejected("block compression: the target is not a texture of the kernel's block size");
        return;
    }
    target->NoteMipWrite(mip);
    uint8_t* out = target->Bytes() + to.offset;
    const uint32_t widthMask = uint32_t(record[2]), shift = uint32_t(record[3]);
    const uint64_t threads = uint64_t(entry.groups[0]) * 64;
    float texels[16][4];
    for (uint64_t i = 0; i < threads; ++i)
    {
        const uint64_t bx = i & widthMask, by = i >> shift;
        if (by >= to.height)
            break;
        if (bx >= to.width)
            continue;
        for (uint32_t j = 0; j < 16; ++j)
        {
            const uint64_t x = 4 * bx + (j & 3), y = 4 * by + (j >> 2);
            float* texel = texels[j];
            texel[0] = texel[1] = texel[2] = texel[3] = 0.0f;
            if (x >= source.layout.width || y >= source.layout.height)
                continue;
            source.read(source.bytes + y * source.layout.rowBytes + x * source.texelBytes, texel);
            if (kind == Kind::BC1)
                TakeFullCoverage(texel, source.srgb);
            if (source.srgb != srgb)
                for (int c = 0; c < 3; ++c)
                    texel[c] = source.srgb ? SrgbToLinear(texel[c]) : LinearToSrgb(texel[c]);
        }
        D3D12BlockFormats::EncodeBlock(kind, texels, out + by * to.rowBytes + bx * blockBytes);
    }
    target->ReleaseIfRepeatedOnceWritten();
}

namespace Raster
{
bool ReadBlockTexture(Resource& resource, UINT subresource, DXGI_FORMAT format, TextureSource& texture)
{
    const D3D12_RESOURCE_DESC desc = resource.GetDesc();
    const D3D12BlockFormats::Kind kind = D3D12BlockFormats::KindOf(uint32_t(format));
    if (kind == Kind::None || D3D12BlockFormats::KindOf(uint32_t(desc.Format)) != kind ||
        desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || !StoredSubresource(desc, subresource, texture.layout))
        return false;
    texture.bytes = resource.SampledBytes(subresource, texture.layout);
    texture.blocks = kind;
    texture.blockBytes = UINT(D3D12BlockFormats::BlockBytes(kind));
    // BC4 has only red, BC5 red and green (blue 0, alpha 1, as the one- and two-channel
    // formats read); BC1 and BC3 all four.
    const bool srgb = uint32_t(format) == 72 || uint32_t(format) == 78;
    texture.read = TexelReaderFor(DXGI_FORMAT(kind == Kind::BC4 ? 61 : kind == Kind::BC5 ? 49 : srgb ? 29 : 28));
    texture.texelBytes = 0;
    return true;
}
} // namespace Raster
} // namespace D3D12Internal
