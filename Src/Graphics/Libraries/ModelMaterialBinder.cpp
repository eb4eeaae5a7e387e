/*
 * Translates the material records of a model package into what a draw needs: shader passes,
 * textures, samplers, buffers and constants. GetPasses picks the shader sets and techniques,
 * FillDrawState binds geometry and textures by the slots of the pass's set, and FillConstantBlock
 * and WriteMaterialData write the bytes the shaders read. Passes and bindings both choose the
 * material kind through KindsOf, so they work from the same record. Texture names are resolved to
 * slots through one table built on first use. Texture indices from the package are checked, and a
 * fallback handle replaces a missing texture.
 */
#include "Graphics/Libraries/ModelMaterialBinder.h"
#include "Graphics/Libraries/ModelLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Entries/VFXModelColorCurve.h"
#include "BLP/Package/Package.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

namespace
{
using ZhqModel::DrawResourceBinding;
using ZhqModel::ModelDrawContext;
using ZhqModel::ModelDrawPass;

constexpr const char16_t* kArtDefLog = u"ArtDef.log";
// Marks a texture index as unset. It is never below an array's size, so TextureRecord turns it
// into null and the fallback is bound.
constexpr uint32_t kNone = UINT32_MAX;
constexpr uint16_t kBlack = 1;
constexpr uint16_t kWhite = 4;
constexpr uint16_t kFlatLean = 9;

// The descriptors of the kinds read here, taken once.
template <class K> const Reflection::TypeInfo* KindOf()
{
    static const Reflection::TypeInfo* const s_kind = Serialization::GetTypeInfo<K>();
    return s_kind;
}

template <class K> const K* Find(const ZhqModel::UserDataCollection* collection)
{
    return collection != nullptr ? static_cast<const K*>(collection->FindKind(KindOf<K>())) : nullptr;
}

bool IsKind(const Reflection::TypeInfo* type, const Reflection::TypeInfo* kind)
{
    return type == kind || type->IsDerivedFrom(kind);
}

// The material's kind records, found in one walk: the standard record decides over the effect
// record, which decides over the lens record, wherever they lie in the list.
struct MaterialKinds
{
    const ModelMaterialData* standard = nullptr;
    const ModelMaterialData_VFX* effect = nullptr;
    const UILensMaterialData* lens = nullptr;
};

// Keeps the first record of each kind and ignores later ones of that kind. With an effect record
// ahead of a standard one, both are filled in and the caller's order of tests decides.
MaterialKinds KindsOf(const ZhqModel::UserDataCollection* collection)
{
    MaterialKinds kinds;
    if (collection == nullptr)
        return kinds;
    const Reflection::TypeInfo* standard = KindOf<ModelMaterialData>();
    const Reflection::TypeInfo* effect = KindOf<ModelMaterialData_VFX>();
    const Reflection::TypeInfo* lens = KindOf<UILensMaterialData>();
    for (uint32_t i = 0, n = collection->Size(); i < n; ++i)
    {
        const ZhqModel::IUserData* object = (*collection)[i];
        if (object == nullptr)
            continue;
        // The kinds themselves first; classes derived from them only then.
        const Reflection::TypeInfo* type = object->GetTypeInfo();
        // An exact match with another kind rules the standard kind out before derivation is tried.
        // Otherwise a kind that derives from another would be filed under its base.
        const bool isStandard = type == standard || (type != effect && type != lens && IsKind(type, standard));
        if (isStandard)
        {
            if (kinds.standard == nullptr)
                kinds.standard = static_cast<const ModelMaterialData*>(object);
        }
        else if (type == effect || (type != lens && IsKind(type, effect)))
        {
            if (kinds.effect == nullptr)
                kinds.effect = static_cast<const ModelMaterialData_VFX*>(object);
        }
        else if (kinds.lens == nullptr && IsKind(type, lens))
            kinds.lens = static_cast<const UILensMaterialData*>(object);
    }
    return kinds;
}

// The renderer's name hash (FNV-1a), taken when the binder is compiled.
consteval uint32_t Hash(const char* name)
{
    return Platform::HashBytesFNV1aConstexpr(name, std::char_traits<char>::length(name));
}

uint16_t Technique(uint32_t set, uint32_t nameHash)
{
    // An unknown technique falls back to method 0 of the set rather than failing the pass.
    const uint32_t method = Graphics::ShaderRegistry::GetMethodByHash(set, nameHash);
    return method == Graphics::ShaderRegistry::kUnknownMethod ? 0 : uint16_t(method);
}

// Indices come from the file: one past the array names nothing.
const BLP::TextureEntry* TextureRecord(const ModelDrawContext& context, uint32_t index)
{
    if (context.pPackage == nullptr || index >= context.pPackage->m_Textures.Size())
        return nullptr;
    return &context.pPackage->m_Textures[index];
}

uint16_t TextureOr(const ModelDrawContext& context, uint32_t index, uint16_t fallback)
{
    const BLP::TextureEntry* texture = TextureRecord(context, index);
    // The fallback covers a missing record only; a record whose own handle is 0 is bound as it is.
    // Handles are cut to 16 bits, the width that Bind takes.
    return texture != nullptr ? uint16_t(texture->m_hGraphicsHandle) : fallback;
}

uint16_t Scene(const ModelDrawContext& context, uint32_t oneBased)
{
    // The compiling library keeps the scene's shared handles.
    const auto* library = static_cast<const ModelLibrary*>(context.pLibrary);
    // Callers count from 1: 4 reads element 3, kShadowMap. The context's library must be a
    // ModelLibrary, since the cast is not checked, and 0 must not be passed, as the index would
    // wrap.
    return library != nullptr ? library->GetSceneHandles()[oneBased - 1] : 0;
}

// The parameter names the binder binds, and their slots in every shader set as the registry
// gives them by name hash, asked once (the compiled-in tables do not change).
constexpr uint32_t kNamedParameters[] = {Hash("g_DiffuseTexture"),
                                         Hash("g_Roughness"),
                                         Hash("g_Metalness"),
                                         Hash("g_LeanMap0"),
                                         Hash("g_LeanMap1"),
                                         Hash("g_OpacityMap"),
                                         Hash("g_AOMap"),
                                         Hash("g_LightMap"),
                                         Hash("g_EmissionMap"),
                                         Hash("g_BurnMap"),
                                         Hash("g_NoiseMap"),
                                         Hash("g_BurnRoughness"),
                                         Hash("g_BurnMetalness"),
                                         Hash("g_Environment_Cube"),
                                         Hash("g_Beckman_LUT"),
                                         Hash("g_ShadowMap"),
                                         Hash("g_GGX_LUT"),
                                         Hash("g_Opacity_ShadowMap"),
                                         Hash("LightIndexRanges"),
                                         Hash("FlattenedLightInfo"),
                                         Hash("g_PrimaryOverlayMap"),
                                         Hash("g_SSOverlayMap"),
                                         Hash("g_FOWMask"),
                                         Hash("tLayer0"),
                                         Hash("tLayer1"),
                                         Hash("tLayer0_StationaryMask"),
                                         Hash("tLayer1_StationaryMask"),
                                         Hash("tLayer0_ScrollMask"),
                                         Hash("tLayer1_ScrollMask")};
constexpr uint32_t kParameterCount = uint32_t(std::size(kNamedParameters));

constexpr uint32_t ParameterIndex(uint32_t nameHash)
{
    for (uint32_t i = 0; i < kParameterCount; ++i)
        if (kNamedParameters[i] == nameHash)
            return i;
    return kParameterCount;
}

struct SlotTable
{
    int8_t slots[Graphics::ShaderRegistry::kShaderPackageCount][kParameterCount];
};

const SlotTable& Slots()
{
    static const SlotTable s_table = [] {
        SlotTable table{};
        for (uint32_t set = 0; set < Graphics::ShaderRegistry::kShaderPackageCount; ++set)
            for (uint32_t i = 0; i < kParameterCount; ++i)
            {
                const int32_t slot = Graphics::ShaderRegistry::GetTextureSlotByHash(set, kNamedParameters[i]);
                // A slot outside the binding's texture array is stored as -1, like an undeclared
                // name, so Bind can index the array without a check of its own.
                table.slots[set][i] =
                    slot >= 0 && slot < int32_t(DrawResourceBinding::kMaxTextures) ? int8_t(slot) : -1;
            }
        return table;
    }();
    return s_table;
}

// A parameter's row in the slot table, taken when the binder is compiled.
consteval uint32_t Param(const char* name)
{
    // A misspelt name fails the build: reaching the throw is not allowed in a consteval call.
    const uint32_t index = ParameterIndex(Hash(name));
    if (index == kParameterCount)
        throw "not a parameter of the slot table";
    return index;
}

// The named rule over one set's row of the slot table: a parameter the set does not declare
// is skipped. The texture count is kept here and written once.
class NamedSlots
{
public:
    // A set number past the table leaves the row null, and every Bind then does nothing.
    explicit NamedSlots(DrawResourceBinding& binding)
        : m_binding(binding),
          m_row(binding.nShaderSet < Graphics::ShaderRegistry::kShaderPackageCount ? Slots().slots[binding.nShaderSet]
                                                                                   : nullptr),
          m_count(binding.nTextureCount)
    {
    }
    // The binding's count is stale until this runs, so the object has to go out of scope before
    // that count is read.
    ~NamedSlots() { m_binding.nTextureCount = m_count; }
    NamedSlots(const NamedSlots&) = delete;
    NamedSlots& operator=(const NamedSlots&) = delete;

    void Bind(uint32_t parameter, uint16_t handle)
    {
        const int32_t slot = m_row != nullptr ? m_row[parameter] : -1;
        if (slot < 0)
            return;
        m_binding.ahTextures[slot] = handle;
        // The count is the highest used slot plus one: binding slot 5 after slot 2 gives 6, and
        // slots 3 and 4 keep what they held.
        m_count = std::max(m_count, uint32_t(slot) + 1);
    }

private:
    DrawResourceBinding& m_binding;
    const int8_t* m_row;
    uint32_t m_count;
};

void BindSampler(DrawResourceBinding& binding, uint32_t nameHash, uint16_t state)
{
    const int32_t slot = Graphics::ShaderRegistry::GetSamplerSlotByHash(binding.nShaderSet, nameHash);
    // Two sampler states are kept, so slots other than 0 and 1 are ignored; a negative slot means
    // that the set has no such sampler.
    if (slot < 0 || slot > 1)
        return;
    binding.nSamplerStates[slot] = state;
    binding.nSamplerCount = std::max(binding.nSamplerCount, uint32_t(slot) + 1);
}

struct Pass
{
    uint32_t set;
    uint32_t technique;
    uint32_t passClass;
    uint32_t mask;
};

uint8_t Write(ModelDrawPass* out, std::initializer_list<Pass> passes)
{
    uint8_t count = 0;
    for (const Pass& pass : passes)
        out[count++] =
            ModelDrawPass{uint16_t(pass.set), Technique(pass.set, pass.technique), pass.passClass, pass.mask};
    return count;
}

// Picks a main shader set and a second one, then lists them by class and mask. Up to six passes
// result; asset flags remove some, and opacity changes the techniques and the masks of the class 1
// passes.
uint8_t StandardPasses(ModelDrawPass* out, const ModelDrawContext& context, const ModelMaterialData& material)
{
    // A mesh with no or one bound bone counts as rigid, as does a missing mesh; from two bones on
    // the other sets are used.
    const bool rigid = context.pMesh == nullptr || context.pMesh->m_nBoundBones < 2;
    const bool unit =
        context.pContainer != nullptr && std::strcmp(context.pContainer->m_AssetClassName.c_str(), "Unit") == 0;
    const AssetMaterialData* asset =
        context.pContainer ? Find<AssetMaterialData>(&context.pContainer->m_UserData) : nullptr;
    const uint32_t assetFlags = asset != nullptr ? asset->m_nBitFlags : 0;
    // Asset bit 1 selects the alternative rigid sets, bit 2 drops the extra unit pass, and bit 4
    // drops both the class 1 pass with mask 4 or 8 and the osm pass.
    const bool a0 = (assetFlags & 1) != 0, a1 = (assetFlags & 2) != 0, a2 = (assetFlags & 4) != 0;
    const bool m0 = (material.m_nBitFlags & 1) != 0, m1 = (material.m_nBitFlags & 2) != 0;
    const bool burn = Find<ModelBurnMaterialData>(context.MaterialUserData()) != nullptr;
    const bool opacity = material.m_nOpacity != kNone;
    const uint32_t t = opacity ? Hash("alpha") : Hash("opaque");
    const uint32_t osm = opacity ? Hash("alpha_osm") : Hash("opaque_osm");

    // Material bit 2 matters only when bit 1 is set as well. For models that are not rigid,
    // neither burn nor the asset bits change the set.
    uint32_t main = 0;
    if (rigid)
    {
        // Burn is tested before unit, so a unit with a burn record takes 55 or 56 and not 43. A
        // plain rigid model with no bits set gets 51, and with asset bit 1 it gets 50.
        if (!m0)
            main = burn ? (a0 ? 56 : 55) : unit ? 43 : (a0 ? 50 : 51);
        else if (!m1)
            main = burn ? (a0 ? 49 : 48) : (a0 ? 47 : 44);
        else
            main = 45;
    }
    else
        main = !m0 ? (unit ? 52 : 53) : (!m1 ? 54 : 46);
    const uint32_t second = rigid ? (a0 ? 58 : 57) : 59;

    uint8_t count = 0;
    auto add = [&](uint32_t set, uint32_t technique, uint32_t passClass, uint32_t mask) {
        out[count++] = ModelDrawPass{uint16_t(set), Technique(set, technique), passClass, mask};
    };
    // An opaque rigid unit with no flags and no burn gives, in order, set 43 with mask 1, 57 with
    // 4, 57 with 0x40, 43 with 0x10, 57 with 0x20 and 57 with 0x100. With opacity the first three
    // masks become 2, 8 and 0x80.
    add(main, t, 1, opacity ? 2 : 1);
    if (!a2)
        add(second, t, 1, opacity ? 8 : 4);
    if (unit && !a1)
        add(second, t, 1, opacity ? 0x80 : 0x40);
    add(main, t, 2, 0x10);
    add(second, t, 2, 0x20);
    if (!a2)
        add(second, osm, 2, 0x100);
    return count;
}

uint8_t EffectPasses(ModelDrawPass* out, const ModelDrawContext& context, const ModelMaterialData_VFX& material)
{
    const bool rigid = context.pMesh == nullptr || context.pMesh->m_nBoundBones < 2;
    const uint32_t set = rigid ? 22 : 23;
    const bool noExposure = (material.m_nBitFlags & 4) != 0;
    // Mode 0 is drawn masked in class 1, every other mode blended in class 3; mode 2 differs from
    // the remaining ones only in leaving out the depth pass.
    if (material.m_eAlphaMode == 0)
        return Write(out, {{set, noExposure ? Hash("visual_masked_no_exposure") : Hash("visual_masked"), 1, 1},
                           {set, Hash("depth_masked"), 1, 4}});
    const uint32_t visual = noExposure ? Hash("visual_blended_no_exposure") : Hash("visual_blended");
    if (material.m_eAlphaMode == 2)
        return Write(out, {{set, visual, 3, 0x10}, {set, Hash("osm"), 3, 0x100}});
    return Write(out, {{set, visual, 3, 0x10}, {set, Hash("osm"), 3, 0x100}, {set, Hash("depth"), 3, 0x20}});
}

void BindStandard(DrawResourceBinding& binding, const ModelDrawContext& context, const ModelMaterialData& material)
{
    const ZhqModel::UserDataCollection* data = context.MaterialUserData();
    const AssetMaterialData* asset =
        context.pContainer ? Find<AssetMaterialData>(&context.pContainer->m_UserData) : nullptr;
    const ModelBurnMaterialData* burn = Find<ModelBurnMaterialData>(data);
    const ModelSnowMaterialData* snow = Find<ModelSnowMaterialData>(data);
    // The asset's AO map wins over the material's, but only if it is set; an asset record with
    // kNone leaves the material's in use.
    const uint32_t ao = asset != nullptr && asset->m_nAOMap != kNone ? asset->m_nAOMap : material.m_nAOMap;
    const uint32_t none = kNone;
    // Snow and burn share one noise slot. Snow has priority when a material carries both, even if
    // its own map is unset.
    const uint32_t noise = snow != nullptr ? snow->m_nNoiseMap : burn != nullptr ? burn->m_nNoiseMap : none;
    struct Row
    {
        uint32_t name;
        uint32_t index;
        uint16_t fallback;
    };
    // One row per texture: parameter, index from the package, fallback handle. Burn rows without a
    // burn record carry kNone, so they bind black instead of keeping an old handle.
    const Row rows[] = {
        {Param("g_DiffuseTexture"), material.m_nDiffuseTint, kWhite},
        {Param("g_Roughness"), material.m_nRoughness, kWhite},
        {Param("g_Metalness"), material.m_nMetalness, kBlack},
        {Param("g_LeanMap0"), material.m_nLeanMap0, kFlatLean},
        {Param("g_LeanMap1"), material.m_nLeanMap1, kFlatLean},
        {Param("g_OpacityMap"), material.m_nOpacity, kWhite},
        {Param("g_AOMap"), ao, kWhite},
        {Param("g_LightMap"), material.m_nLightMap, kBlack},
        {Param("g_EmissionMap"), material.m_nEmissionMap, kBlack},
        {Param("g_BurnMap"), burn ? burn->m_nBurnMap : none, kBlack},
        {Param("g_NoiseMap"), noise, kBlack},
        {Param("g_BurnRoughness"), burn ? burn->m_nBurnRoughnessMap : none, kBlack},
        {Param("g_BurnMetalness"), burn ? burn->m_nBurnMetalnessMap : none, kBlack},
    };
    NamedSlots slots(binding);
    for (const Row& row : rows)
        slots.Bind(row.name, TextureOr(context, row.index, row.fallback));
    struct SceneRow
    {
        uint32_t name;
        uint32_t handle;
    };
    // The scene's handles; our model shaders also read the fog's mask, the block's seventh.
    const SceneRow scene[] = {{Param("g_Environment_Cube"), 1},  {Param("g_Beckman_LUT"), 2},
                              {Param("g_ShadowMap"), 4},         {Param("g_GGX_LUT"), 3},
                              {Param("g_Opacity_ShadowMap"), 5}, {Param("LightIndexRanges"), 8},
                              {Param("FlattenedLightInfo"), 9},  {Param("g_PrimaryOverlayMap"), 10},
                              {Param("g_SSOverlayMap"), 11},     {Param("g_FOWMask"), 7}};
    for (const SceneRow& row : scene)
        slots.Bind(row.name, Scene(context, row.handle));
}

void BindEffect(DrawResourceBinding& binding, const ModelDrawContext& context, const ModelMaterialData_VFX& material)
{
    {
        NamedSlots slots(binding);
        slots.Bind(Param("tLayer0"), TextureOr(context, material.m_nLayer0Map, kBlack));
        slots.Bind(Param("tLayer1"), TextureOr(context, material.m_nLayer1Map, kWhite));
        slots.Bind(Param("tLayer0_StationaryMask"), TextureOr(context, material.m_nLayer0StationaryMask, kWhite));
        slots.Bind(Param("tLayer1_StationaryMask"), TextureOr(context, material.m_nLayer1StationaryMask, kWhite));
        slots.Bind(Param("tLayer0_ScrollMask"), TextureOr(context, material.m_nLayer0ScrollMask, kBlack));
        slots.Bind(Param("tLayer1_ScrollMask"), TextureOr(context, material.m_nLayer1ScrollMask, kWhite));
    }
    // Bit 2 belongs to layer 0 and bit 1 to layer 1, the reverse of the layer order. A set bit
    // selects sampler state 2, a clear one state 0.
    BindSampler(binding, Hash("sLayer0"), (material.m_nBitFlags & 2) != 0 ? 2 : 0);
    BindSampler(binding, Hash("sLayer1"), (material.m_nBitFlags & 1) != 0 ? 2 : 0);
}

void PutFloat(void* buffer, uint32_t offset, float value)
{
    std::memcpy(static_cast<uint8_t*>(buffer) + offset, &value, sizeof(value));
}

// Fills the block in steps: defaults first, then burn and bounding-box values over them, and the
// snow values last. The highest offset written is 120, so the buffer needs at least 124 bytes.
// Offsets without a source for this material keep what the buffer held.
void StandardConstants(void* buffer, const ModelDrawContext& context, const ModelMaterialData& material)
{
    const ZhqModel::UserDataCollection* data = context.MaterialUserData();
    const ZhqModel::UserDataCollection* container = context.pContainer ? &context.pContainer->m_UserData : nullptr;
    Graphics::TextureRecord lean;
    const BLP::TextureEntry* leanEntry = TextureRecord(context, material.m_nLeanMap0);
    // Width and height come from the renderer's record of the texture, not from the package entry;
    // the scale at offset 8 needs only the entry and is 1 without it.
    if (leanEntry != nullptr &&
        Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(leanEntry->m_hGraphicsHandle), lean))
    {
        PutFloat(buffer, 0, float(lean.width));
        PutFloat(buffer, 4, float(lean.height));
    }
    PutFloat(buffer, 8, leanEntry != nullptr ? leanEntry->m_vChannelScales.x : 1.0f);
    PutFloat(buffer, 12, (material.m_nBitFlags & 4) != 0 ? 1.0f : 0.0f);
    PutFloat(buffer, 24, 1.0f);
    PutFloat(buffer, 28, 1.0f);
    PutFloat(buffer, 32, material.m_afExtraConstants[0]);
    PutFloat(buffer, 36, material.m_afExtraConstants[1]);
    PutFloat(buffer, 40, 1.0f);
    PutFloat(buffer, 48, 1.0f);
    PutFloat(buffer, 64, 16.0f);
    PutFloat(buffer, 72, material.m_afExtraConstants[2]);
    PutFloat(buffer, 76, material.m_afExtraConstants[3]);
    if (const ModelBurnMaterialData* burn = Find<ModelBurnMaterialData>(data))
    {
        const BLP::TextureEntry* diffuse = TextureRecord(context, material.m_nDiffuseTint);
        const BLP::TextureEntry* burnMap = TextureRecord(context, burn->m_nBurnMap);
        // Both textures must exist and the burn map must have a size, which keeps the divisions
        // from zero; otherwise both ratios stay at 1.
        if (diffuse != nullptr && burnMap != nullptr && burnMap->m_nWidth != 0 && burnMap->m_nHeight != 0)
        {
            PutFloat(buffer, 24, float(diffuse->m_nWidth / burnMap->m_nWidth));
            PutFloat(buffer, 28, float(diffuse->m_nHeight / burnMap->m_nHeight));
        }
        // An asset record overrides the gradient scale, height and edge blend; the noise frequency
        // and the gloss and metalness blends are always the material's.
        const AssetBurnMaterialData* asset = Find<AssetBurnMaterialData>(container);
        PutFloat(buffer, 40, asset ? asset->m_fGradientScale : burn->m_fBurnGradientScale);
        PutFloat(buffer, 44, asset ? asset->m_fBurnheight : burn->m_fBurnheight);
        PutFloat(buffer, 68, asset ? asset->m_fBurnEdgeBlend : burn->m_fBurnEdgeBlend);
        PutFloat(buffer, 48, burn->m_fNoiseFreq);
        PutFloat(buffer, 52, burn->m_fBurnGlossBlend);
        PutFloat(buffer, 56, burn->m_fBurnMetalnessBlend);
    }
    if (const AssetAABBData* box = Find<AssetAABBData>(container))
    {
        // Base and height of the box, the latter replacing the default of 16: z from -2 to 10
        // stores -2 at offset 60 and 12 at offset 64.
        PutFloat(buffer, 60, box->m_AABB.m_v3Min.z);
        PutFloat(buffer, 64, box->m_AABB.m_v3Max.z - box->m_AABB.m_v3Min.z);
    }
    // These stay when the material has no snow record; an asset's snow record alone changes
    // nothing.
    float color[3] = {1, 1, 1}, roughness[4] = {1, 1, 1, 0}, threshold[2] = {2, 3}, scale = 1;
    if (const ModelSnowMaterialData* snow = Find<ModelSnowMaterialData>(data))
    {
        const AssetSnowMaterialData* asset = Find<AssetSnowMaterialData>(container);
        auto take = [&](const auto& from) {
            color[0] = from.m_vSnowColor.x, color[1] = from.m_vSnowColor.y, color[2] = from.m_vSnowColor.z;
            roughness[0] = from.m_vSnowRoughness.x, roughness[1] = from.m_vSnowRoughness.y;
            roughness[2] = from.m_vSnowRoughness.z, roughness[3] = from.m_vSnowRoughness.w;
            threshold[0] = from.m_vSnowNoiseThreshold.x, threshold[1] = from.m_vSnowNoiseThreshold.y;
            scale = from.m_fSnowUVScale;
        };
        // Three cases: without an asset record the material's values are taken, an asset record
        // with m_bSnow set supplies its own, and one with it clear leaves the defaults.
        if (asset == nullptr)
            take(*snow);
        else if (asset->m_bSnow)
            take(*asset);
    }
    // Colour fills three floats from offset 80 and the roughness starts at 96, so offset 92 is
    // skipped and each vector begins at a multiple of 16.
    for (uint32_t i = 0; i < 3; ++i)
        PutFloat(buffer, 80 + 4 * i, color[i]);
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(buffer, 96 + 4 * i, roughness[i]);
    PutFloat(buffer, 112, threshold[0]);
    PutFloat(buffer, 116, threshold[1]);
    PutFloat(buffer, 120, scale);
}

void EffectConstants(void* buffer, const ModelMaterialData_VFX& material)
{
    // Maps operations 0, 1 and 2 to elements 1, 2 and 3, and any other to element 0. Just that
    // element is 1: operation 1 gives 0, 0, 1, 0.
    const uint32_t hot = material.m_eAlphaOp == 0 ? 1 : material.m_eAlphaOp == 1 ? 2 : material.m_eAlphaOp == 2 ? 3 : 0;
    for (uint32_t i = 0; i < 4; ++i)
        PutFloat(buffer, 4 * i, i == hot ? 1.0f : 0.0f);
    PutFloat(buffer, 16, material.m_fFresnelXParentThreshold);
    PutFloat(buffer, 20, material.m_fFresnelOpaqueThreshold);
    PutFloat(buffer, 24, material.m_fLayer0LightAmount);
    PutFloat(buffer, 28, material.m_fLayer1LightAmount);
    PutFloat(buffer, 32, material.m_eColorMode0 != 0 ? 1.0f : 0.0f);
    PutFloat(buffer, 36, material.m_eColorMode1 != 0 ? 1.0f : 0.0f);
    PutFloat(buffer, 40, material.m_fLayer0Multiplier);
    PutFloat(buffer, 44, material.m_fLayer1Multiplier);
}
} // namespace

// Writes the passes and returns their number; 0 leaves the group undrawn. `out` must have room for
// six passes, the most StandardPasses can write.
uint8_t ModelMaterialBinder::GetPasses(ModelDrawPass* out, const ModelDrawContext& context)
{
    const ModelPrimGroupData* range =
        context.pPrimGroup ? Find<ModelPrimGroupData>(&context.pPrimGroup->m_UserData) : nullptr;
    // The counter is tested before it is raised, so the first miss is logged, then the 101st; the
    // number printed already includes the current one.
    if (range == nullptr)
    {
        // Nothing to draw without its index range; reported once a hundred.
        if (m_nMissingRanges++ % 100 == 0)
            Platform::LogPrintf(kArtDefLog,
                                " A model primitive group has no range data (%u so far); drawn with no pass.\r\n",
                                m_nMissingRanges);
        return 0;
    }
    // Same order of kinds as in FillDrawState; if the two differed, a pass would get textures
    // meant for another kind's shader set.
    const MaterialKinds kinds = KindsOf(context.MaterialUserData());
    if (kinds.standard != nullptr)
        return StandardPasses(out, context, *kinds.standard);
    if (kinds.effect != nullptr)
        return EffectPasses(out, context, *kinds.effect);
    if (kinds.lens != nullptr)
    {
        out[0] = ModelDrawPass{42, 0, 1, 1};
        return 1;
    }
    return 0;
}

// Expects the shader set of the pass to be in the binding already, because texture and sampler
// slots are looked up by it.
void ModelMaterialBinder::FillDrawState(DrawResourceBinding& binding, const ModelDrawContext& context)
{
    if (const ModelPrimGroupData* range =
            context.pPrimGroup ? Find<ModelPrimGroupData>(&context.pPrimGroup->m_UserData) : nullptr)
    {
        // Three indices make a triangle: 36 indices give 12 primitives, and a remainder under 3 is
        // dropped.
        binding.nPrimitiveCount = range->m_nIndexCount / 3;
        binding.nFirstIndex = range->m_nFirstIndex;
        binding.nBaseVertex = int32_t(range->m_nBaseVertexIndex);
        if (context.pPackage != nullptr)
        {
            const auto* ib = static_cast<const BLP::GPUResourceEntry*>(
                context.pPackage->GetBigDataEntry(BLP::BigDataType::IB, range->m_IndexBuffer));
            const auto* vb = static_cast<const BLP::GPUResourceEntry*>(
                context.pPackage->GetBigDataEntry(BLP::BigDataType::VB, range->m_VertexBuffer));
            // An index that finds no buffer gives handle 0; without a package the handles are left
            // as they were.
            binding.hIndexBuffer = ib != nullptr ? ib->m_hGraphicsHandle : 0;
            binding.hVertexBuffer = vb != nullptr ? vb->m_hGraphicsHandle : 0;
        }
    }
    const MaterialKinds kinds = KindsOf(context.MaterialUserData());
    if (const ModelMaterialData* material = kinds.standard)
        BindStandard(binding, context, *material);
    else if (const ModelMaterialData_VFX* effect = kinds.effect)
        BindEffect(binding, context, *effect);
    else if (const UILensMaterialData* lens = kinds.lens)
    {
        // Bound by position.
        binding.nTextureCount = 2;
        binding.ahTextures[0] = TextureOr(context, lens->m_nDiffuseMap, kWhite);
        binding.ahTextures[1] = TextureOr(context, lens->m_nTransitionMap, kBlack);
    }
}

// Two block kinds are served, 0 for standard materials and 6 for effects; any other combination
// leaves the buffer untouched. A standard record shuts out the effect constants, in line with its
// priority in GetPasses and FillDrawState.
void ModelMaterialBinder::FillConstantBlock(uint32_t blockKind, void* buffer, const ModelDrawContext& context)
{
    const ZhqModel::UserDataCollection* data = context.MaterialUserData();
    const ModelMaterialData* material = Find<ModelMaterialData>(data);
    if (blockKind == 0 && material != nullptr)
        StandardConstants(buffer, context, *material);
    else if (blockKind == 6 && material == nullptr)
    {
        if (const ModelMaterialData_VFX* effect = Find<ModelMaterialData_VFX>(data))
            EffectConstants(buffer, *effect);
    }
}

// Writes the 96-byte effect record and returns its size, or returns 0 and writes nothing when
// there is no effect record or too little room. Layout: eight pairs (0 to 63), two radii (64, 68),
// two key counts (72, 76), two key pointers (80, 88).
uint32_t ModelMaterialBinder::WriteMaterialData(void* buffer, uint32_t capacity, const ModelDrawContext& context)
{
    const ModelMaterialData_VFX* effect = Find<ModelMaterialData_VFX>(context.MaterialUserData());
    if (effect == nullptr || capacity < 96)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const ZhqVector2 pairs[] = {effect->m_vScrollRate0,      effect->m_vUVOffset0,       effect->m_vScrollRate1,
                                effect->m_vUVOffset1,        effect->m_vUVOffset0Alpha,  effect->m_vUVOffset1Alpha,
                                effect->m_vScrollRate0Alpha, effect->m_vScrollRate1Alpha};
    for (uint32_t i = 0; i < 8; ++i)
    {
        PutFloat(out, 8 * i, pairs[i].x);
        PutFloat(out, 8 * i + 4, pairs[i].y);
    }
    PutFloat(out, 64, effect->m_fRandomOffsetRadius0);
    PutFloat(out, 68, effect->m_fRandomOffsetRadius1);
    const VFXModelColorCurve* curves[] = {effect->m_pLayer0Curve.Get(), effect->m_pLayer1Curve.Get()};
    for (uint32_t i = 0; i < 2; ++i)
    {
        const uint32_t points = curves[i] != nullptr ? curves[i]->m_Keys.Size() : 0;
        // The keys are not copied: the record holds their address, so they must stay where they
        // are as long as it is read. A missing curve gives a null pointer and 0 points.
        const void* first = curves[i] != nullptr ? static_cast<const void*>(curves[i]->m_Keys.Data()) : nullptr;
        std::memcpy(out + 72 + 4 * i, &points, sizeof(points));
        std::memcpy(out + 80 + 8 * i, &first, sizeof(first));
    }
    return 96;
}
