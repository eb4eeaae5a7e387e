// The generated module of our shader sources (ShaderAutoGen.cpp, written by the build's compile
// of Data/Shaders) compiled in this file with its support headers, the out-of-line half of
// those headers, and the registry's lookups as forwards to the generated functions. Only this
// file sees the generated text, so the registry's callers include none of it.
#include "ShaderAutoGen.cpp"

#include "Graphics/D3D12/DefaultObjects.h"
#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/ShaderRegistry.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstring>

namespace Graphics::ShaderRegistry
{
static_assert(kShaderPackageCount == uint32_t(SP_COUNT), "the registry's package count is the module's");
static_assert(kVertexFormatCount == uint32_t(Primitives::VF_COUNT), "the registry's format count is the module's");
static_assert(kMutableSetTypeCount == uint32_t(MCS_COUNT) && kNoMutableSet == uint32_t(MCS_NULL),
              "mutable constant-set types are the module's");
static_assert(kGlobalConstantSetCount == uint32_t(GCS_COUNT) && kGlobalConstantSetCount == uint32_t(GCS_NULL),
              "global constant-set types are the module's");
static_assert(kNoDynamicSet == uint32_t(DCS_NULL), "dynamic constant-set types are the module's");
static_assert(sizeof(PackageConsts) == sizeof(PackageConstants), "package rows are laid out alike");
static_assert(sizeof(ShaderPackageInstanceView) == sizeof(Vlq6ForkGlowShader) &&
                  sizeof(ShaderPackageInstanceView) == sizeof(FontShader) &&
                  sizeof(ComputePackageInstanceView) == sizeof(LeaderCompute),
              "a constructed set is the generated view and its four mutable handles");
static_assert(offsetof(ShaderPackageInstanceView, instance) ==
                      offsetof(ZhqShaderPackageInstanceView, m_InstanceHandle) &&
                  offsetof(ShaderPackageInstanceView, name) == offsetof(ZhqShaderPackageInstanceView, m_szName) &&
                  offsetof(ComputePackageInstanceView, instance) ==
                      offsetof(ZhqComputePackageInstanceView, m_InstanceHandle),
              "the registry's views are the generated ones");
// The generated descriptor tables the module itself reads only in some variants.
[[maybe_unused]] const void* const kGeneratedDescs[] = {g_GlobalDescs, g_DynamicDescs};

namespace
{
// Set by RegisterCustomVertexFormat when a format is refused.
bool s_formatRefused = false;
} // namespace
} // namespace Graphics::ShaderRegistry

bool Graphics::RegisterCustomVertexFormat(uint32 index, const Primitives::ZhqVertexElement* elements, uint32 count)
{
    static_assert(offsetof(Primitives::ZhqVertexElement, offset) == offsetof(Internal::VertexElement, offset));
    const bool registered =
        Internal::RegisterVertexFormat(index, reinterpret_cast<const Internal::VertexElement*>(elements), count);
    if (!registered)
        ShaderRegistry::s_formatRefused = true;
    return registered;
}

bool Graphics::_INTERNAL::InitFromShaderDef(const Types::IOPath*, Platform::MemoryBuffer& buffer,
                                            InitResultState& state, bool)
{
    if (ShaderRegistry::s_formatRefused)
        return false;
    return Renderer::UseShaderPackage(buffer.Data(), buffer.Size(), state.pGlobalHandles, state.nGlobalHandles);
}

bool Graphics::_INTERNAL::ReloadFromShaderDef(Platform::MemoryBuffer& buffer)
{
    return ShaderRegistry::ReloadPackageBytes(buffer.Data(), buffer.Size());
}

bool Graphics::_INTERNAL::DefaultObjects::CreateDefaultVBandIBs(const void* vertices, uint32 vertexFormat)
{
    return Internal::DefaultObjects::CreateDefaultVBandIBs(vertices, vertexFormat);
}

namespace Graphics::ShaderRegistry
{
bool InitVertexFormats()
{
    s_formatRefused = false;
    Graphics::InitVertexFormats();
    return !s_formatRefused;
}

namespace
{
// The generated per-package lookups stop the program on a package that has none of the names
// asked for; a package has them when its first value has a name.
bool HasSamplerSlots(uint32_t package)
{
    return package < kShaderPackageCount && getEnumName_SP_SAMPLER_SLOT(SHADERPACKAGE_IDS(package), 0) != nullptr;
}
bool HasTextureSlots(uint32_t package)
{
    return package < kShaderPackageCount && getEnumName_SP_TEXTURE_SLOT(SHADERPACKAGE_IDS(package), 0) != nullptr;
}
bool HasMethods(uint32_t package)
{
    return package < kShaderPackageCount && getEnumName_SP_SHADER_METHOD(SHADERPACKAGE_IDS(package), 0) != nullptr;
}

// The models' shadow and depth passes (packages 57-59) read the opacity map and the diffuse
// texture in that order, the other way round from the lit passes; our sources declare each
// texture once, for the lit passes, so these two slots are kept here.
inline constexpr uint32_t kFirstSecondPassPackage = 57;
inline constexpr uint32_t kLastSecondPassPackage = 59;
struct SecondPassSlot
{
    uint32_t nameHash;
    int32_t slot;
};
inline constexpr SecondPassSlot kSecondPassSlots[] = {
    {0xc94e0506u /* g_OpacityMap */, 0},
    {0x6918d6eau /* g_DiffuseTexture */, 1},
};
} // namespace

int32_t GetSamplerSlotByHash(uint32_t package, uint32_t nameHash)
{
    return HasSamplerSlots(package) ? int32_t(getEnumByHash_SP_SAMPLER_SLOT(SHADERPACKAGE_IDS(package), nameHash)) : -1;
}

const uint32_t* GetMutableSetDesc(uint32_t index, const uint32_t** desc, uint32_t* size)
{
    void* found = nullptr;
    uint bytes = 0;
    if (index < kMutableSetTypeCount)
        getMutableCSDesc_ShaderAutoGen(MutableConstantSetTypes(index), &found, &bytes);
    // The descriptor starts with its size.
    const uint32_t* first = static_cast<const uint32_t*>(found);
    if (desc)
        *desc = first;
    if (size)
        *size = first ? bytes : 0;
    return first;
}

namespace
{
// One record per package, made once: the registry hands out pointers to them. The generated
// enum names carry the kind's prefix ("SP_", "CP_"); the set's name is the rest.
struct NamedSets
{
    NamedShaderSet shaders[kShaderPackageCount];
    NamedShaderSet computes[CP_COUNT];

    NamedSets()
    {
        for (uint32_t i = 0; i < kShaderPackageCount; ++i)
        {
            const MutableConstantSetTypes* mutables = nullptr;
            const uint count = getShaderPackageMutableConsts_ShaderAutoGen(i, &mutables);
            shaders[i] = {getEnumName_SHADERPACKAGE_IDS(SHADERPACKAGE_IDS(i)) + 3, i,
                          count ? uint32_t(mutables[0]) : kNoMutableSet, false};
        }
        for (uint32_t i = 0; i < uint32_t(CP_COUNT); ++i)
            computes[i] = {getEnumName_COMPUTEPACKAGE_IDS(COMPUTEPACKAGE_IDS(i)) + 3, i, kNoMutableSet, true};
    }
};

const NamedSets& GetNamedSets()
{
    static const NamedSets* s_sets = new NamedSets; // lives until the program ends
    return *s_sets;
}
} // namespace

// The generated name lookups ignore case; the registry's names are exact.
const NamedShaderSet* FindNamedShaderSet(const char* name)
{
    if (!name)
        return nullptr;
    const NamedSets& sets = GetNamedSets();
    const uint package = dispatchShaderPackageGetID_ShaderAutoGen(name);
    if (package < kShaderPackageCount && std::strcmp(sets.shaders[package].name, name) == 0)
        return &sets.shaders[package];
    const byte compute = dispatchComputePackageGetID_ShaderAutoGen(name);
    if (compute < uint32_t(CP_COUNT) && std::strcmp(sets.computes[compute].name, name) == 0)
        return &sets.computes[compute];
    return nullptr;
}

const PackageConstants* GetPackageConstants(uint32_t package)
{
    return package < kShaderPackageCount ? reinterpret_cast<const PackageConstants*>(&g_ShaderPackageConstSets[package])
                                         : nullptr;
}

uint32_t GetMethodByHash(uint32_t package, uint32_t nameHash)
{
    return HasMethods(package) ? getEnumByHash_SP_SHADER_METHOD(SHADERPACKAGE_IDS(package), nameHash) : kUnknownMethod;
}

int32_t GetTextureSlotByHash(uint32_t package, uint32_t nameHash)
{
    if (package >= kFirstSecondPassPackage && package <= kLastSecondPassPackage)
    {
        for (const SecondPassSlot& slot : kSecondPassSlots)
        {
            if (slot.nameHash == nameHash)
                return slot.slot;
        }
        return -1;
    }
    return HasTextureSlots(package) ? int32_t(getEnumByHash_SP_TEXTURE_SLOT(SHADERPACKAGE_IDS(package), nameHash)) : -1;
}

namespace
{
// The generated format lookup stops the program on a hash it does not know: the hashes of the
// format names (the enum names without their "VF_" prefix), made once, say which it knows.
struct FormatHashes
{
    uint32_t hashes[kVertexFormatCount];

    FormatHashes()
    {
        for (uint32_t i = 0; i < kVertexFormatCount; ++i)
            hashes[i] = Renderer::HashName(getEnumName_ZHQ_SM_VERTEXFORMATS(Primitives::ZHQ_SM_VERTEXFORMATS(i)) + 3);
    }
    bool Knows(uint32_t hash) const
    {
        return std::find(std::begin(hashes), std::end(hashes), hash) != std::end(hashes);
    }
};

const FormatHashes& GetFormatHashes()
{
    static const FormatHashes* s_hashes = new FormatHashes; // lives until the program ends
    return *s_hashes;
}
} // namespace

// 0 (the full-screen quad's format) for a name no format has.
uint32_t GetVertexFormatByHash(uint32_t nameHash)
{
    if (!GetFormatHashes().Knows(nameHash))
        return 0;
    const uint32_t format = uint32_t(getEnumByHash_ZHQ_SM_VERTEXFORMATS(nameHash));
    return format < kVertexFormatCount ? format : 0;
}

uint32_t GetTextureHashes(uint32_t package, const uint32_t** first)
{
    uint* hashes = nullptr;
    const uint32_t count =
        package < kShaderPackageCount ? getTextureHashes_ShaderAutoGen(SHADERPACKAGE_IDS(package), &hashes) : 0;
    if (first)
        *first = count ? hashes : nullptr;
    return count;
}

// The generated constructors make the set's mutable constant sets and its instance; a refusal
// of either leaves nothing made.
bool ConstructShaderSet(const char* name, ShaderPackageInstanceView& view)
{
    view = {};
    const NamedShaderSet* set = FindNamedShaderSet(name);
    if (!set || set->compute)
        return false;
    ZhqShaderPackageInstanceView* made = dispatchShaderPackageCreateInPlace_ShaderAutoGen(set->package, &view);
    const uint32_t* mutables = nullptr;
    const uint32_t count = GetPackageMutables(set->package, &mutables);
    bool complete = made && view.instance != 0;
    for (uint32_t i = 0; i < count; ++i)
        complete = complete && view.mutables[i] != 0;
    if (!complete)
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
    dispatchComputePackageCreateInPlace_ShaderAutoGen(byte(set->package), &view);
    if (view.instance == 0)
    {
        view = {};
        return false;
    }
    return true;
}

namespace
{
Graphics::VextralInitParams GeneratedParams(const VextralInitParams& params)
{
    Graphics::VextralInitParams generated;
    String::Copy(generated.pUserDir, MAX_PATH, params.pUserDir);
    String::Copy(generated.pShaderBinaryDefDir, MAX_PATH, params.pShaderBinaryDefDir);
    return generated;
}
} // namespace

// The generated start-up reads the package from the folder, registers the vertex formats, hands
// the package to the renderer and makes the default quad.
bool initVextral_ShaderAutoGen(const VextralInitParams& params)
{
    return Graphics::initVextral_ShaderAutoGen(GeneratedParams(params));
}

// The generated reload compiles our sources again (named from the working directory, the
// package into the package folder) and reloads the package.
bool ReloadShaderAutoGen(const VextralInitParams& params)
{
    Graphics::VextralInitParams generated = GeneratedParams(params);
    return RecompileShaders_ShaderAutoGen(generated);
}
} // namespace Graphics::ShaderRegistry
