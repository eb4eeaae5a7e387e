/*
 * Reads the water settings from the art definitions and makes the GPU objects that every map's
 * water shares. Configure turns art elements into entries keyed by the hash of their name, and
 * Load creates the technique sets and the river index buffer and points the entries at the current
 * bindings. Attach copies the handles into a context by value, so Load has to come first and a
 * context that is still attached does not see later changes. Unload releases the objects but keeps
 * the entries, and leaves copies held by contexts stale.
 */
#include "Graphics/WorldView/Terrain/Water/WaterLibrary.h"

#include "Graphics/WorldView/Terrain/Water/WaterContext.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/Terrain/Water/RiverWaterMesh.h"
#include "Platform/TempHeap.h"
#include "Platform/TextHash.h"

#include <cstring>

namespace
{
// A missing field comes back as null and stays null through the cast; Configure relies on that to
// skip incomplete elements.
const BLP::PackageEntryRef* WaterEntryRef(const AssetObjects::ValueSet& values, const char* field)
{
    return static_cast<const BLP::PackageEntryRef*>(values.GetBLPEntry(field));
}

// The order must follow WaterSettingsEntry::Material, because one index picks both the field name
// here and the slot in the entry's materials.
constexpr const char* kMaterialFields[WaterSettingsEntry::kMaterialCount] = {
    "DeepMaterial", "CoastMaterial", "LakeMaterial", "IceMaterial", "RiverMaterial"};
} // namespace

WaterLibrary& WaterLibrary::Get()
{
    static WaterLibrary s_Library;
    return s_Library;
}

void WaterLibrary::Configure(AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* collection = set.FindCollection("WaterSettings", "WaterSettings");
    // Without the collection nothing is changed, so entries from an earlier read remain.
    if (collection == nullptr)
        return;
    collection->ForEachElement([this](AssetObjects::ArtDefElement& element) {
        const AssetObjects::ValueSet& values = element.m_Fields;
        // The materials are gathered in a local array first, so an element that turns out to be
        // incomplete halfway has not yet touched the entry of the same name.
        const BLP::PackageEntryRef* materials[WaterSettingsEntry::kMaterialCount] = {};
        for (uint32_t m = 0; m < WaterSettingsEntry::kMaterialCount; ++m)
        {
            materials[m] = WaterEntryRef(values, kMaterialFields[m]);
            // Without all five materials the element makes no entry (an earlier one stays).
            if (materials[m] == nullptr)
                return;
        }
        const uint32_t hash = Platform::HashString(element.m_Name.c_str());
        WaterSettingsEntry* entry = nullptr;
        // An element whose name hash is already known overwrites its entry in place, so reading
        // the art again makes no duplicates. Adding an entry can move the vector's storage, which
        // invalidates pointers handed out earlier by FindEntry.
        for (WaterSettingsEntry& existing : m_Entries)
            if (existing.nameHash == hash)
                entry = &existing;
        if (entry == nullptr)
            entry = &m_Entries.emplace_back();
        WaterSettingsEntry& e = *entry;
        e.nameHash = hash;
        // Still null when the art is read before the first Load, which then fills it in.
        e.bindings = m_pBindings;
        std::memcpy(e.materials, materials, sizeof materials);
        // The fallback values here equal the member initialisers of WaterSettingsEntry, after the
        // scaling and inversion below; change both together.
        e.fresnelF0 = values.GetFloat("FresnelF0", 0.0f);
        e.environmentFresnelExponent = values.GetFloat("EnvironmentFresnelExponent", 0.0f);
        e.specExponentSun = values.GetFloat("SpecExponentSun", 0.0f);
        e.specExponentDynamic = values.GetFloat("SpecExponentDynamic", 0.0f);
        e.currentNoiseStrength = values.GetFloat("CurrentNoiseStrength", 0.0f);
        e.currentNoiseScale = values.GetFloat("CurrentNoiseScale", 0.0f);
        e.wsOverlayRippleStrength = values.GetFloat("WSOverlayRippleStrength", 0.0f);
        // Scaled once here, so readers must not scale again: an art value of 0.5 is stored as 16.
        e.ssOverlayRippleStrength = values.GetFloat("SSOverlayRippleStrength", 0.0f) * 32.0f;
        e.whitecapMin = values.GetFloat("WhitecapMin", 0.0f);
        e.whitecapMax = values.GetFloat("WhitecapMax", 0.35f);
        e.whitecapPower = values.GetFloat("WhitecapPower", 4.0f);
        e.hazeFalloff = values.GetFloat("CoastalHaze_Falloff", 1.0f);
        // Inverted here: an art width of 0.25 is stored as 0.75, and the fallback of 0 becomes 1.
        e.hazeWidth = 1.0f - values.GetFloat("CoastalHaze_Width", 0.0f);
        e.hazeOpacity = values.GetFloat("CoastalHaze_Opacity", 0.5f);
        e.refractionScale = values.GetFloat("RefractionScale", 0.4f);
    });
}

bool WaterLibrary::Load(uint32_t frame, const std::vector<TerrainWaterTypeBinding>* bindings, int32_t reflectionPasses,
                        bool dropTopMip)
{
    m_nRefCount = 0;
    m_nReflectionPasses = reflectionPasses;
    m_bDropTopMip = dropTopMip;
    m_pBindings = bindings;
    // Entries read earlier hold the pointer that was current then, so each is moved to the new
    // bindings.
    for (WaterSettingsEntry& entry : m_Entries)
        entry.bindings = bindings;
    for (uint32_t t = 0; t < kWaterTechniqueCount; ++t)
    {
        if (m_Techniques[t] != 0)
            continue;
        // The handle set is built from the instance, so it is only tried when the instance exists.
        // A failure shows as 0 in the technique slot and not in the return value of Load.
        m_Instances[t] = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kWaterTechniqueTags[t]);
        m_Techniques[t] = m_Instances[t] != 0
                              ? Graphics::Renderer::CreateHandleSet(kWaterTechniqueTags[t], m_Instances[t], nullptr, 0)
                              : 0;
    }
    // The river vertex is the water's own layout; a shader package naming it keeps its stride.
    if (Graphics::GetVertexFormatStride(WorldView::RiverWaterMesh::kVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(WorldView::RiverWaterMesh::kVertexFormat, sizeof(WorldView::RiverVertex));
    // 0 means no buffer yet, or a failed attempt, which the next Load repeats.
    if (m_uRiverIndexBuffer == 0)
        m_uRiverIndexBuffer = CreateRiverIndexBuffer(frame);
    return true;
}

void WaterLibrary::Unload()
{
    // Each handle set goes before the instance it was made from. Zeroing both slots makes a second
    // Unload harmless and lets a later Load build them again.
    for (uint32_t t = 0; t < kWaterTechniqueCount; ++t)
    {
        if (m_Techniques[t] != 0)
            Graphics::Renderer::ReleaseHandleSet(m_Techniques[t]);
        if (m_Instances[t] != 0)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_Instances[t]);
        m_Techniques[t] = m_Instances[t] = 0;
    }
    if (m_uRiverIndexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_uRiverIndexBuffer);
    m_uRiverIndexBuffer = 0;
    m_nRefCount = 0;
}

bool WaterLibrary::Attach(WaterContext& context, uint32_t frame)
{
    (void)frame;
    ++m_nRefCount;
    context.m_nReflectionPasses = m_nReflectionPasses;
    context.m_bDropTopMip = m_bDropTopMip;
    // The new context has no drawn noise or masks yet, so it is told to regenerate them.
    context.m_uFlags |= WaterContext::kFlagRegenerate;
    std::memcpy(context.m_Techniques, m_Techniques, sizeof m_Techniques);
    std::memcpy(context.m_TechniqueInstances, m_Instances, sizeof m_Instances);
    context.m_pLibrary = this;
    context.m_uRiverIndexBuffer = m_uRiverIndexBuffer;
    return true;
}

void WaterLibrary::Detach(WaterContext& context)
{
    // The library keeps the sets (they live until Unload); the context only forgets its copies.
    if (context.m_pLibrary == this && m_nRefCount > 0)
        --m_nRefCount;
    context.m_Techniques[kWaterTechniqueRiver] = 0;
    context.m_Techniques[kWaterTechniqueSurface] = 0;
    context.m_TechniqueInstances[kWaterTechniqueRiver] = 0;
    context.m_TechniqueInstances[kWaterTechniqueSurface] = 0;
}

uint32_t WaterLibrary::CreateRiverIndexBuffer(uint32_t frame)
{
    (void)frame;
    auto* indices =
        static_cast<uint16_t*>(Platform::TempHeapAllocateWithFallback(kRiverIndexCount * sizeof(uint16_t), 16));
    // No memory gives 0, the same value as no buffer, so callers have one case to test.
    if (indices == nullptr)
        return 0;
    WorldView::RiverWaterMesh::FillIndices(indices);
    const uint32_t buffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kRiverIndexCount, indices, 0, 0);
    Platform::TempHeapFreeWithFallback(indices);
    return buffer;
}

// Returns null for an unknown hash. The pointer leads into m_Entries and lasts only until that
// vector grows or is cleared.
const WaterSettingsEntry* WaterLibrary::FindEntry(uint32_t nameHash) const
{
    for (const WaterSettingsEntry& entry : m_Entries)
        if (entry.nameHash == nameHash)
            return &entry;
    return nullptr;
}

// CreateRiverIndexBuffer sizes its array by the library's count while RiverWaterMesh fills it, so
// the two counts must agree.
static_assert(WaterLibrary::kRiverIndexCount == WorldView::RiverWaterMesh::kIndexCount, "one river index layout");
