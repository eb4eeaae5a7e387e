#include "Graphics/ShaderRegistry.h"

#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ShaderDef.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Graphics::ShaderRegistry
{
namespace
{
using Internal::VertexElement;

// Semantics, in the package's order.
enum : uint32_t
{
    POSITION,
    NORMAL,
    TEXCOORD0,
    TEXCOORD1,
    TEXCOORD2,
    TEXCOORD3,
    COLOR0,
    COLOR1,
    BLENDWEIGHT0,
    BLENDWEIGHT1,
    BLENDINDICES0,
    BLENDINDICES1,
    TANGENT,
    BINORMAL,
};

// Element formats used by the table (their index in the element-format list).
enum : uint32_t
{
    FLOAT2 = 1,
    FLOAT3 = 2,
    FLOAT4 = 3,
    UINT1 = 4,
    UINT2 = 5,
    HALF2 = 13,
    HALF4 = 14,
    SHORT2_SINT = 25,
    SHORT4_UINT = 23,
    BYTE4_UNORM = 29,
    BYTE4_SNORM = 32,
    BYTE2_UINT = 34,
    BYTE4_UINT = 35,
};

constexpr uint32_t kMaxFormatElements = 10;

struct FormatRow
{
    uint32_t count;
    VertexElement elements[kMaxFormatElements];
};

constexpr VertexElement E(uint32_t semantic, uint32_t format, uint16_t offset)
{
    return {semantic, format, offset, 0};
}

constexpr FormatRow kPosTex{2, {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12)}};
constexpr FormatRow kPos2Tex2{2, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT2, 8)}};

constexpr FormatRow kFormats[kVertexFormatCount] = {
    kPosTex,
    {1, {E(POSITION, BYTE4_UINT, 0)}},
    {3, {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(TEXCOORD0, FLOAT2, 24)}},
    {3, {E(POSITION, HALF4, 0), E(NORMAL, HALF4, 8), E(TEXCOORD0, HALF2, 16)}},
    {5,
     {E(POSITION, FLOAT3, 0), E(BLENDWEIGHT0, BYTE4_UNORM, 12), E(BLENDINDICES0, BYTE4_UINT, 16),
      E(NORMAL, FLOAT3, 20), E(TEXCOORD0, FLOAT2, 32)}},
    {5,
     {E(POSITION, HALF4, 0), E(BLENDWEIGHT0, BYTE4_UNORM, 8), E(BLENDINDICES0, BYTE4_UINT, 12),
      E(NORMAL, HALF4, 16), E(TEXCOORD0, HALF2, 24)}},
    {5,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(COLOR0, BYTE4_UNORM, 24), E(COLOR1, BYTE4_UNORM, 28),
      E(TEXCOORD0, FLOAT2, 32)}},
    {7,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TANGENT, FLOAT4, 28), E(BINORMAL, FLOAT3, 44), E(NORMAL, FLOAT3, 56)}},
    {9,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TANGENT, FLOAT4, 28), E(BINORMAL, FLOAT3, 44), E(NORMAL, FLOAT3, 56),
      E(BLENDWEIGHT0, BYTE4_UNORM, 68), E(BLENDINDICES0, BYTE4_UINT, 72)}},
    {8,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(COLOR0, BYTE4_UNORM, 24), E(COLOR1, BYTE4_UNORM, 28),
      E(TEXCOORD0, FLOAT2, 32), E(TEXCOORD1, FLOAT2, 40), E(TEXCOORD2, FLOAT2, 48),
      E(TEXCOORD3, FLOAT2, 56)}},
    // 10
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12), E(TEXCOORD1, FLOAT2, 20),
      E(COLOR0, BYTE4_UNORM, 28)}},
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12), E(COLOR0, BYTE4_UNORM, 20),
      E(BLENDINDICES0, BYTE4_UINT, 24)}},
    {1, {E(POSITION, FLOAT3, 0)}},
    {1, {E(POSITION, FLOAT2, 0)}},
    {1, {E(POSITION, FLOAT4, 0)}},
    {2, {E(POSITION, HALF2, 0), E(TEXCOORD0, HALF2, 4)}},
    kPos2Tex2,
    {10,
     {E(TEXCOORD0, FLOAT4, 0), E(TEXCOORD1, FLOAT4, 16), E(TEXCOORD2, FLOAT2, 32), E(COLOR0, BYTE4_UNORM, 40),
      E(COLOR1, BYTE4_UNORM, 44), E(POSITION, FLOAT4, 48), E(TEXCOORD3, FLOAT3, 64), E(TANGENT, FLOAT3, 76),
      E(BINORMAL, FLOAT3, 88), E(NORMAL, FLOAT3, 100)}},
    kPos2Tex2,
    kPosTex,
    // 20
    {9,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(TANGENT, FLOAT3, 24), E(BINORMAL, FLOAT3, 36),
      E(TEXCOORD0, FLOAT2, 48), E(BLENDINDICES0, SHORT4_UINT, 56), E(BLENDINDICES1, SHORT4_UINT, 64),
      E(BLENDWEIGHT0, BYTE4_UNORM, 72), E(BLENDWEIGHT1, BYTE4_UNORM, 76)}},
    kPos2Tex2,
    {1, {E(POSITION, FLOAT3, 0)}},
    {2, {E(POSITION, SHORT2_SINT, 0), E(TEXCOORD0, UINT1, 4)}},
    {5,
     {E(POSITION, UINT2, 0), E(TEXCOORD0, HALF2, 8), E(TANGENT, BYTE4_SNORM, 12), E(TEXCOORD1, HALF2, 16),
      E(TEXCOORD2, HALF2, 20)}},
    {7,
     {E(POSITION, UINT2, 0), E(TEXCOORD0, HALF2, 8), E(BLENDINDICES0, BYTE4_UINT, 12),
      E(BLENDWEIGHT0, BYTE4_UNORM, 16), E(TANGENT, BYTE4_SNORM, 20), E(TEXCOORD1, HALF2, 24),
      E(TEXCOORD2, HALF2, 28)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, HALF4, 8), E(COLOR0, HALF4, 16)}},
    {2, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, HALF2, 8)}},
    {7,
     {E(POSITION, FLOAT4, 0), E(TEXCOORD0, FLOAT4, 16), E(TEXCOORD1, FLOAT4, 32), E(TEXCOORD2, FLOAT4, 48),
      E(TEXCOORD3, FLOAT4, 64), E(COLOR0, FLOAT4, 80), E(COLOR1, FLOAT4, 96)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT4, 8), E(TEXCOORD1, UINT1, 24)}},
    // 30
    kPosTex,
    {1, {E(POSITION, FLOAT2, 0)}},
    {2, {E(POSITION, FLOAT2, 0), E(COLOR0, BYTE4_UNORM, 8)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT2, 8), E(TEXCOORD1, FLOAT2, 16)}},
    kPos2Tex2,
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT3, 12), E(TEXCOORD1, FLOAT3, 24), E(TEXCOORD2, FLOAT3, 36)}},
    {7,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TEXCOORD2, FLOAT2, 28), E(TEXCOORD3, FLOAT2, 36),
      E(TEXCOORD1, FLOAT2, 44)}},
    {3, {E(POSITION, SHORT2_SINT, 0), E(TEXCOORD0, BYTE2_UINT, 4), E(TEXCOORD1, BYTE2_UINT, 6)}},
};

// Each row's count must match its elements: the last counted element is set, the next is not.
constexpr bool RowCountsMatch()
{
    for (const FormatRow& row : kFormats)
    {
        if (row.count == 0 || row.count > kMaxFormatElements)
            return false;
        if (row.count > 1 && row.elements[row.count - 1].offset == 0)
            return false;
        if (row.count < kMaxFormatElements && row.elements[row.count].offset != 0)
            return false;
    }
    return true;
}
static_assert(RowCountsMatch(), "vertex format row counts");

constexpr uint32_t kMutableSetBytes[kMutableSetTypeCount] = {128, 16, 16, 16, 16, 16, 48, 48};

// Only the layered packages have sampler slots.
constexpr uint32_t kLayerSamplerHashes[3] = {0x6723384du /* sLayer0 */, 0x662336bau /* sLayer1 */,
                                             0xc385e872u};

constexpr NamedShaderSet kNamedSets[] = {
    {"Vlq6ForkDefaultShader", 2, kNoMutableSet, false},
    {"Vlq6ForkGlowShader", 3, 1, false},
    {"Vlq6ForkBrightnessShader", 4, 4, false},
    {"Vlq6ForkMaskShader", 5, 5, false},
    {"Vlq6ForkFakeVolumeShader", 6, kNoMutableSet, false},
    {"LeaderTest", 14, kNoMutableSet, false},
    {"MinimapShader", 17, kNoMutableSet, false},
    {"FontShader", 69, kNoMutableSet, false},
    {"GridShader", 72, kNoMutableSet, false},
    {"MenuShader", 73, kNoMutableSet, false},
    {"UILineShader", 74, kNoMutableSet, false},
    {"TerrainDecalShader", 77, kNoMutableSet, false},
    {"LeaderCompute", 2, kNoMutableSet, true},
};

// One row per package: no dynamic set, no globals, the mutables of the named sets that have one.
constexpr PackageConstants MakePackageRow(uint32_t package)
{
    PackageConstants row{kNoDynamicSet,
                         {kGlobalConstantSetCount, kGlobalConstantSetCount, kGlobalConstantSetCount,
                          kGlobalConstantSetCount, kGlobalConstantSetCount, kGlobalConstantSetCount},
                         {kNoMutableSet, kNoMutableSet, kNoMutableSet, kNoMutableSet},
                         0,
                         0};
    for (const NamedShaderSet& set : kNamedSets)
    {
        if (!set.compute && set.package == package && set.mutableSet != kNoMutableSet)
            row.mutables[row.mutableCount++] = set.mutableSet;
    }
    return row;
}

struct PackageTable
{
    PackageConstants rows[kShaderPackageCount];
};

constexpr PackageTable MakePackageTable()
{
    PackageTable table{};
    for (uint32_t i = 0; i < kShaderPackageCount; ++i)
        table.rows[i] = MakePackageRow(i);
    return table;
}

constexpr PackageTable kPackageTable = MakePackageTable();
static_assert(kPackageTable.rows[3].mutableCount == 1 && kPackageTable.rows[3].mutables[0] == 1);
} // namespace

bool InitVertexFormats()
{
    bool all = true;
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
        all = Internal::RegisterVertexFormat(i, kFormats[i].elements, kFormats[i].count) && all;
    return all;
}

int32_t GetSamplerSlotByHash(uint32_t package, uint32_t nameHash)
{
    if (package != 22 && package != 23)
        return -1;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        if (kLayerSamplerHashes[slot] == nameHash)
            return slot;
    }
    return -1;
}

const uint32_t* GetMutableSetDesc(uint32_t index, const uint32_t** desc, uint32_t* size)
{
    const uint32_t* found = index < kMutableSetTypeCount ? &kMutableSetBytes[index] : nullptr;
    if (desc)
        *desc = found;
    if (size)
        *size = found ? *found : 0;
    return found;
}

const NamedShaderSet* FindNamedShaderSet(const char* name)
{
    if (!name)
        return nullptr;
    for (const NamedShaderSet& set : kNamedSets)
    {
        if (std::strcmp(set.name, name) == 0)
            return &set;
    }
    return nullptr;
}

const PackageConstants* GetPackageConstants(uint32_t package)
{
    return package < kShaderPackageCount ? &kPackageTable.rows[package] : nullptr;
}

uint32_t GetPackageDynamicSet(uint32_t package)
{
    const PackageConstants* row = GetPackageConstants(package);
    return row ? row->dynamics : kNoDynamicSet;
}

uint32_t GetPackageMutables(uint32_t package, const uint32_t** first)
{
    const PackageConstants* row = GetPackageConstants(package);
    if (first)
        *first = row ? row->mutables : nullptr;
    return row ? row->mutableCount : 0;
}

uint32_t GetMethodByHash(uint32_t, uint32_t)
{
    return kUnknownMethod;
}

int32_t GetTextureSlotByHash(uint32_t, uint32_t)
{
    return -1;
}

uint32_t GetVertexFormatByHash(uint32_t)
{
    return 0;
}

uint32_t GetTextureHashes(uint32_t, const uint32_t** first)
{
    if (first)
        *first = nullptr;
    return 0;
}

bool ConstructShaderSet(const char* name, ShaderPackageInstanceView& view)
{
    view = {};
    const NamedShaderSet* set = FindNamedShaderSet(name);
    if (!set || set->compute)
        return false;
    const uint32_t* mutables = nullptr;
    const uint32_t count = GetPackageMutables(set->package, &mutables);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t size = 0;
        GetMutableSetDesc(mutables[i], nullptr, &size);
        view.mutables[i] = Renderer::CreateConstantSet(2, size);
        if (view.mutables[i] == 0)
        {
            DestroyShaderSet(view);
            return false;
        }
    }
    view.name = set->name;
    view.package = set->package;
    view.instance = Renderer::CreateShaderPackageInstance(view.mutables, count, set->package);
    if (view.instance == 0)
    {
        DestroyShaderSet(view);
        return false;
    }
    return true;
}

bool ConstructComputeSet(const char* name, ComputePackageInstanceView& view)
{
    view = {};
    const NamedShaderSet* set = FindNamedShaderSet(name);
    if (!set || !set->compute)
        return false;
    view.package = uint8_t(set->package);
    view.name = set->name;
    view.instance = Renderer::CreateComputePackageInstance(nullptr, 0, set->package);
    if (view.instance == 0)
    {
        view = {};
        return false;
    }
    return true;
}

void DestroyShaderSet(ShaderPackageInstanceView& view)
{
    // The instance owns its mutable sets; without one they are released here.
    if (view.instance != 0)
        Renderer::ReleaseShaderPackageInstance(view.instance);
    else
    {
        for (uint16_t mutableSet : view.mutables)
        {
            if (mutableSet != 0)
                Renderer::ReleaseConstantSet(mutableSet);
        }
    }
    view = {};
}

void DestroyComputeSet(ComputePackageInstanceView& view)
{
    if (view.instance != 0)
        Renderer::ReleaseComputePackageInstance(view.instance);
    view = {};
}

namespace
{
// The bytes of the last reload: the rebuilt pipelines may read them until the next one.
struct ReloadedPackage
{
    void* bytes = nullptr;
};

ReloadedPackage& GetReloadedPackage()
{
    static ReloadedPackage* s_package = new ReloadedPackage; // lives until the program ends
    return *s_package;
}

constexpr long kMaxReloadBytes = 256l << 20;
} // namespace

bool ReloadShaderAutoGen(const char* shaderBinaryDir)
{
    static RendererLog::Site unreadable, unusable;
    const std::string path =
        std::string(shaderBinaryDir && shaderBinaryDir[0] ? shaderBinaryDir : ".") + "/" + Internal::kShaderDefFileName;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long length = -1;
    if (file && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    void* bytes = nullptr;
    if (file && length > 0 && length <= kMaxReloadBytes && std::fseek(file, 0, SEEK_SET) == 0)
    {
        bytes = Platform::AllocateAligned(size_t(length), 16);
        if (bytes && std::fread(bytes, 1, size_t(length), file) != size_t(length))
        {
            Platform::Free(bytes);
            bytes = nullptr;
        }
    }
    if (file)
        std::fclose(file);
    if (!bytes)
    {
        RendererLog::Counted(unreadable, "Shader reload: %s could not be read; the shaders are kept", path.c_str());
        return false;
    }
    Platform::MemoryBuffer buffer(bytes, uint64_t(length));
    buffer.SetSize(uint64_t(length));
    if (!Internal::ReloadFromShaderDef(buffer))
    {
        RendererLog::Counted(unusable, "Shader reload: %s is not a usable package; the shaders are kept", path.c_str());
        Platform::Free(bytes);
        return false;
    }
    ReloadedPackage& reloaded = GetReloadedPackage();
    Platform::Free(reloaded.bytes);
    reloaded.bytes = bytes;
    return true;
}
} // namespace Graphics::ShaderRegistry
