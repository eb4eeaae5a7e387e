/*
 * Turns the "VFX" art definition into an impact table and answers lookups in it by hashed name,
 * category and type. Configure fills the plain list itself and the three typed tables through
 * ReadTyped; those tables share one variant array, in which each entry holds a slice that Find
 * searches. The same object keeps the libraries of the current effect and light registries
 * registered, and passes art changes on to the systems that joined through Load. The table holds
 * raw pointers to effect records and owns none of them.
 */
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"

#include "Audio/LLAudio.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace Graphics
{
namespace
{
constexpr uint32_t kWeaponCategory = Platform::HashStringConstexpr("WeaponVFX");
constexpr uint32_t kTerrainCategory = Platform::HashStringConstexpr("TerrainVFX");
constexpr uint32_t kMaterialCategory = Platform::HashStringConstexpr("MaterialVFX");
// ReadTyped compares this with a run-time HashString result, so both hash functions must agree on
// the same text.
constexpr uint32_t kDefaultType = Platform::HashStringConstexpr("DEFAULT");

// A missing and an empty "Audio" field both give 0xFFFFFFFF, the value an ImpactResult starts
// with, so callers see one form of "no sound".
uint32_t SoundIdOf(const AssetObjects::ValueSet& fields)
{
    const char* audio = fields.GetString("Audio", nullptr);
    return audio && *audio ? LLAudio::GetIDFromString(audio) : 0xFFFFFFFFu;
}

// Null means "not a typed category" and sends Find to the plain list. An empty typed table is not
// null, so a miss there never falls back to plain impacts.
const std::vector<ImpactTable::Typed>* TypedTable(const ImpactTable& table, uint32_t categoryHash)
{
    if (categoryHash == kTerrainCategory)
        return &table.terrain;
    if (categoryHash == kMaterialCategory)
        return &table.material;
    if (categoryHash == kWeaponCategory)
        return &table.weapon;
    return nullptr;
}
} // namespace

ImpactResult ImpactTable::Find(uint32_t nameHash, uint32_t categoryHash, uint32_t typeHash) const
{
    ImpactResult result;
    // Echoed even on a miss, so a filled nameHash does not show that an impact was found.
    result.nameHash = nameHash;
    const std::vector<Typed>* typed = TypedTable(*this, categoryHash);
    if (!typed)
    {
        for (const Plain& impact : plain)
            if (impact.nameHash == nameHash)
            {
                result.asset = impact.asset;
                result.soundId = impact.soundId;
                return result;
            }
        return result;
    }
    for (const Typed& impact : *typed)
    {
        // The first entry with the name settles the lookup; a later duplicate is not reached, even
        // when this one lacks the type.
        if (impact.nameHash != nameHash)
            continue;
        // The ranges are checked after every parse; the bound keeps a bad one harmless.
        const uint32_t end = std::min<uint32_t>(impact.endVariant, uint32_t(variants.size()));
        // With firstVariant 3 and endVariant 5, slots 3 and 4 are compared.
        for (uint32_t i = impact.firstVariant; i < end; ++i)
            if (variants[i].typeHash == typeHash)
            {
                result.asset = variants[i].asset;
                result.soundId = variants[i].soundId;
                return result;
            }
        // Also the answer to a request for "DEFAULT" itself, as such children are not stored as
        // variants. Without one, the asset stays null and the sound 0xFFFFFFFF.
        result.asset = impact.defaultAsset;
        result.soundId = impact.defaultSoundId;
        return result;
    }
    return result;
}

// An empty range is valid: with 5 variants, [3,5) and [5,5) pass while [4,6) fails.
bool ImpactTable::RangesAreValid() const
{
    for (const std::vector<Typed>* table : {&weapon, &terrain, &material})
        for (const Typed& impact : *table)
            if (impact.firstVariant > impact.endVariant || impact.endVariant > variants.size())
                return false;
    return true;
}

const VFXEffectRecord* VFXArtDefConsumer::EffectOfEntry(const void* resolvedEntry)
{
    if (!resolvedEntry)
        return nullptr;
    // The entry must be the header of a VFX package entry; the cast takes that on trust.
    auto* header = static_cast<BLP::PackageEntryRef*>(const_cast<void*>(resolvedEntry));
    return &VFXEntry::FromHeader(header)->m_Effect;
}

void VFXArtDefConsumer::ReadTyped(const AssetObjects::ArtDefCollection* collection, const char* typeField,
                                  std::vector<ImpactTable::Typed>& out)
{
    // Cleared before the null check, so a collection that has gone leaves an empty table and not
    // the previous one.
    out.clear();
    if (!collection)
        return;
    out.reserve(collection->Count());
    std::vector<ImpactTable::Variant>& variants = m_Impacts.variants;
    collection->ForEachElement([&](AssetObjects::ArtDefElement& element) {
        ImpactTable::Typed impact;
        impact.nameHash = Platform::HashString(element.m_Name.c_str());
        // Indices, not pointers, because push_back may move the array. With 3 variants already
        // stored, children DEFAULT, A and B give the range [3,5).
        impact.firstVariant = uint32_t(variants.size());
        if (const AssetObjects::ArtDefCollection* children = element.FindChildCollection("VFX"))
            children->ForEachElement([&](AssetObjects::ArtDefElement& child) {
                const AssetObjects::ArtDefElement* type = child.m_Fields.GetArtDefReference(typeField);
                // Leaves only the inner lambda: a child without a type reference is skipped and
                // its siblings are still read.
                if (!type)
                    return;
                const uint32_t typeHash = Platform::HashString(type->m_Name.c_str());
                const VFXEffectRecord* asset = EffectOfEntry(child.m_Fields.GetBLPEntry("Asset"));
                const uint32_t sound = SoundIdOf(child.m_Fields);
                if (typeHash == kDefaultType)
                {
                    // Of several DEFAULT children the last one visited wins, whereas among equal
                    // variant types Find returns the first.
                    impact.defaultAsset = asset;
                    impact.defaultSoundId = sound;
                }
                else
                    variants.push_back(ImpactTable::Variant{asset, typeHash, sound});
            });
        impact.endVariant = uint32_t(variants.size());
        // Added even without "VFX" children; the name then matches with an empty range and no
        // asset.
        out.push_back(impact);
    });
}

void VFXArtDefConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // ReadTyped only appends to the shared variants, so they are emptied once here, before the
    // first of its three calls.
    m_Impacts.variants.clear();
    m_Impacts.plain.clear();
    if (const AssetObjects::ArtDefCollection* normal = set.FindCollection("VFX", "NormalVFX"))
    {
        m_Impacts.plain.reserve(normal->Count());
        normal->ForEachElement([&](AssetObjects::ArtDefElement& element) {
            m_Impacts.plain.push_back(ImpactTable::Plain{EffectOfEntry(element.m_Fields.GetBLPEntry("Asset")),
                                                         Platform::HashString(element.m_Name.c_str()),
                                                         SoundIdOf(element.m_Fields)});
        });
    }
    ReadTyped(set.FindCollection("VFX", "WeaponVFX"), "ImpactType", m_Impacts.weapon);
    ReadTyped(set.FindCollection("VFX", "TerrainVFX"), "TerrainType", m_Impacts.terrain);
    ReadTyped(set.FindCollection("VFX", "MaterialVFX"), "MaterialType", m_Impacts.material);
    // Art decides the indices: a table that does not hold together is dropped whole rather
    // than read out of bounds.
    if (!m_Impacts.RangesAreValid())
    {
        // The typed tables go together with the array they index. Plain impacts hold no ranges and
        // stay usable.
        m_Impacts.weapon.clear();
        m_Impacts.terrain.clear();
        m_Impacts.material.clear();
        m_Impacts.variants.clear();
    }
}

void VFXArtDefConsumer::OnArtDefsChanged(uint32_t workerIndex)
{
    OnArtDefinitionsChanged(workerIndex);
}

void VFXArtDefConsumer::OnArtDefinitionsChanged(uint32_t workerIndex)
{
    // A system must not call Load or Teardown on this consumer from its handler, since changing
    // the list would invalidate the loop.
    for (VisualEffectSystem* system : m_Systems)
        system->OnArtDefinitionsChanged(workerIndex);
}

VFXArtDefConsumer::~VFXArtDefConsumer()
{
    // Only what this consumer registered; a cleared one leaves the provider's registry alone.
    if (m_pEffectLibrary || m_pLightLibrary)
        ClearRegistries();
}

void VFXArtDefConsumer::SetRegistries(const VFXEffectRegistry* effects, const VFXLightRegistry* lights)
{
    m_pEffects = effects;
    m_pLights = lights;
    AssetLibraryRegistry& libraries = AssetLibraryRegistry::Get();
    // Takes the member by reference, so the stored pointer always names what is registered now.
    // The previous registry object is not called again.
    const auto swap = [&libraries](AssetLibrary*& registered, AssetLibrary* library, const char* kind) {
        // Same library under a new registry: the registration stays as it is.
        if (registered == library)
            return;
        if (registered)
            libraries.UnregisterLibrary(registered);
        registered = library;
        if (library)
            libraries.RegisterLibrary(kind, library);
    };
    swap(m_pEffectLibrary, effects ? effects->GetLibrary() : nullptr, "VFX");
    swap(m_pLightLibrary, lights ? lights->GetLibrary() : nullptr, "Light");
    // Must follow the swaps, because it reads the new m_pEffectLibrary.
    ApplyDrawSettings();
}

void VFXArtDefConsumer::ApplyDrawSettings()
{
    // The cast gives null for no library or one of another type, which makes this a no-op, also
    // when the registries are cleared.
    if (auto* models = dynamic_cast<ModelLibrary*>(m_pEffectLibrary))
        models->SetDrawSettings(m_DrawSettings);
}

// Call once per system: a second Load adds a second entry, and the system would be told of each
// change twice.
void VFXArtDefConsumer::Load(VisualEffectSystem* system)
{
    if (!system)
        return;
    system->SetOwner(this);
    m_Systems.push_back(system);
}

void VFXArtDefConsumer::Teardown(VisualEffectSystem* system)
{
    const auto found = std::find(m_Systems.begin(), m_Systems.end(), system);
    // Null ends here too, as Load never stores it, so the system is not dereferenced below.
    if (found == m_Systems.end())
        return;
    m_Systems.erase(found);
    // Another consumer may have become the owner since; its claim is left in place.
    if (system->GetOwner() == this)
        system->SetOwner(nullptr);
}
} // namespace Graphics
