#pragma once
// The effect tables of the visual effect systems: the effect and light registries the world
// view hands over when it loads, and the impact table read from the "VFX" art definition
// (plain impacts by name; weapon, terrain and material impacts with per-type variants and a
// "DEFAULT" fallback). One consumer serves every system in its list and tells them when the
// art changes. Configure may run on a job worker: it must not overlap a system's frame step
// or posting, which the art pass guarantees by running while the world view is not drawing.
#include <cstdint>
#include <vector>

#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"

struct VFXEffectRecord;
struct LightEntry;
class AssetLibrary;

namespace AssetObjects
{
class ArtDefCollection;
}

namespace Graphics
{
class VisualEffectSystem;

// Assets by name hash and the registry's default; the package loading decides the default.
class VFXEffectRegistry
{
public:
    virtual ~VFXEffectRegistry() = default;
    virtual const VFXEffectRecord* FindEffect(uint32_t nameHash) const = 0;
    virtual const VFXEffectRecord* DefaultEffect() const = 0;
    // The package library the art provider fills for this registry; null for one of its own.
    virtual AssetLibrary* GetLibrary() const { return nullptr; }
};

class VFXLightRegistry
{
public:
    virtual ~VFXLightRegistry() = default;
    virtual const LightEntry* FindLight(uint32_t nameHash) const = 0;
    virtual const LightEntry* DefaultLight() const = 0;
    virtual AssetLibrary* GetLibrary() const { return nullptr; }
};

struct ImpactResult
{
    const VFXEffectRecord* asset = nullptr;
    uint32_t nameHash = 0;
    uint32_t soundId = 0xFFFFFFFFu;
};

struct ImpactTable
{
    struct Variant
    {
        const VFXEffectRecord* asset = nullptr;
        uint32_t typeHash = 0;
        uint32_t soundId = 0xFFFFFFFFu;
    };
    struct Plain
    {
        const VFXEffectRecord* asset = nullptr;
        uint32_t nameHash = 0;
        uint32_t soundId = 0xFFFFFFFFu;
    };
    // Its variants are [firstVariant, endVariant) of the variant array.
    struct Typed
    {
        const VFXEffectRecord* defaultAsset = nullptr;
        uint32_t defaultSoundId = 0xFFFFFFFFu;
        uint32_t nameHash = 0;
        uint32_t firstVariant = 0;
        uint32_t endVariant = 0;
    };

    std::vector<Variant> variants;
    std::vector<Plain> plain;
    std::vector<Typed> weapon;
    std::vector<Typed> terrain;
    std::vector<Typed> material;

    // Category "WeaponVFX", "TerrainVFX" or "MaterialVFX" selects that table, anything else
    // the plain impacts. First match in table order.
    ImpactResult Find(uint32_t nameHash, uint32_t categoryHash, uint32_t typeHash) const;
    // Every variant range inside the variant array (the parse keeps it so; checked after each).
    bool RangesAreValid() const;
};

class VFXArtDefConsumer final : public IArtDefConsumer, public IArtDefListener, public ModelDrawSettingsHolder
{
public:
    VFXArtDefConsumer() = default;
    ~VFXArtDefConsumer() override;
    VFXArtDefConsumer(const VFXArtDefConsumer&) = delete;
    VFXArtDefConsumer& operator=(const VFXArtDefConsumer&) = delete;

    // Rebuilds the impact table from the "VFX" art definition of the set.
    void Configure(AssetObjects::ArtDefSet& set) override;
    void OnArtDefsChanged(uint32_t workerIndex) override;
    // Tells every system of the list, in order, that the art changed.
    void OnArtDefinitionsChanged(uint32_t workerIndex);

    // The world view's, at load; null clears. Their libraries are registered with the art
    // provider under "VFX" and "Light" so effect and light packages load into them; a library
    // replaced or cleared here is unregistered, so the provider never keeps one that went.
    void SetRegistries(const VFXEffectRegistry* effects, const VFXLightRegistry* lights);
    void ClearRegistries() { SetRegistries(nullptr, nullptr); }
    const VFXEffectRegistry* GetEffectRegistry() const { return m_pEffects; }
    const VFXLightRegistry* GetLightRegistry() const { return m_pLights; }

    // A system joins the list when it loads and leaves it at teardown (first equal pointer).
    void Load(VisualEffectSystem* system);
    void Teardown(VisualEffectSystem* system);
    const std::vector<VisualEffectSystem*>& GetSystems() const { return m_Systems; }

    const ImpactTable& GetImpacts() const { return m_Impacts; }
    ImpactResult FindImpact(uint32_t nameHash, uint32_t categoryHash, uint32_t typeHash) const
    {
        return m_Impacts.Find(nameHash, categoryHash, typeHash);
    }

    // The effect a resolved "Asset" entry names: the entry's effect record; null for none.
    static const VFXEffectRecord* EffectOfEntry(const void* resolvedEntry);

private:
    // The effect library (effect models) compiles with the world view's draw settings.
    void ApplyDrawSettings() override;

    void ReadTyped(const AssetObjects::ArtDefCollection* collection, const char* typeField,
                   std::vector<ImpactTable::Typed>& out);

    const VFXEffectRegistry* m_pEffects = nullptr;
    const VFXLightRegistry* m_pLights = nullptr;
    AssetLibrary* m_pEffectLibrary = nullptr; // as registered by this consumer
    AssetLibrary* m_pLightLibrary = nullptr;
    ImpactTable m_Impacts;
    std::vector<VisualEffectSystem*> m_Systems;
};
} // namespace Graphics
