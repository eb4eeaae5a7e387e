#pragma once
// The "Units" art consumer: unit types, member types with their cultures and variations,
// attachment bins, tints, era tags, activity animations and modifiers, read into flat tables
// with the formation and movement types. The one reader of "Units" art: the unit previewer and
// the unit context listen to it. Configure takes no lock; the tables must not be read while it
// runs.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/WorldView/Units/UnitArtRecords.h"
#include "Graphics/WorldView/Units/UnitFormationTypes.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"
#include "Types/Math/MersenneTwister.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ModelLibrary;
namespace AssetObjects
{
class ArtDefCollection;
}

class UnitArtDefinitions final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    static constexpr const char* kConsumerName = "Units";
    static constexpr uint32_t kGeneratorSeed = 0x7FFF5047u;

    UnitArtDefinitions();
    ~UnitArtDefinitions() override;
    UnitArtDefinitions(const UnitArtDefinitions&) = delete;
    UnitArtDefinitions& operator=(const UnitArtDefinitions&) = delete;

    // The process-wide tables.
    static UnitArtDefinitions& Get();
    // The members' models resolve through the asset class "Unit"; registered before the
    // consumer, kept for the process.
    void RegisterModelLibrary();
    // The root collections Configure reads, for the manager's registration.
    static std::span<const char* const> RootCollections();

    // Rebuilds the tables. Era tags and activities are rebuilt only when their art is there;
    // modifiers are never dropped. Ends with one line in "ArtDef.log" naming what was read.
    void Configure(AssetObjects::ArtDefSet& art) override;
    // Back to no art, as constructed: every table empty and the generator at its seed (the
    // model library stays, registered or not). For an owner whose art manager went away: the
    // tables are the process's, and the next manager may never configure them.
    void Clear();

    const std::vector<UnitArtType>& UnitTypes() const { return m_UnitTypes; }
    const std::vector<UnitMemberType>& MemberTypes() const { return m_MemberTypes; }
    std::vector<UnitMemberType>& MemberTypes() { return m_MemberTypes; }
    const std::vector<UnitAttachmentBin>& AttachmentBins() const { return m_AttachmentBins; }
    const std::vector<UnitTintType>& TintTypes() const { return m_TintTypes; }
    const std::vector<UnitEraTag>& EraTags() const { return m_EraTags; }
    const std::vector<uint32_t>& FadingDistricts() const { return m_FadingDistricts; }
    const std::vector<UnitActivityEntry>& Activities() const { return m_Activities; }
    const std::vector<UnitModifier>& Modifiers() const { return m_Modifiers; }
    const UnitFormationTypeTable& Formations() const { return m_Formations; }
    UnitFormationTypeTable& Formations() { return m_Formations; }
    const UnitMovementTypeTable& Movements() const { return m_Movements; }
    Math::MersenneTwister& Random() { return m_Random; }
    ModelLibrary& Models() { return *m_pModels; }

    // Linear searches on the name hash; null when none.
    const UnitArtType* FindUnitType(uint32_t lookupHash) const;
    const UnitMemberType* FindMemberType(uint32_t nameHash) const;
    const UnitTintType* FindTintType(uint32_t nameHash) const;
    const UnitModifier* FindModifier(uint32_t nameHash) const;
    // Bisection on the sorted keys; null when none.
    const UnitActivityAnimations* FindActivity(uint32_t key) const;
    // The activity's animations; an absent activity (or -1) gives "IDLE", "IDLE" and "".
    const std::string& GetActivityAnimation(uint32_t activity) const;
    const std::string& GetExpendAnimation(uint32_t activity) const;
    const std::string& GetActivationAnimation(uint32_t activity) const;

private:
    void ReadTintTypes(const AssetObjects::ArtDefCollection* tints);
    void ReadAttachmentBins(const AssetObjects::ArtDefCollection* bins);
    void ReadMemberTypes(const AssetObjects::ArtDefCollection* members, const std::vector<uint32_t>& noDamage,
                         const std::vector<uint32_t>& diesLast);
    void ReadUnitTypes(const AssetObjects::ArtDefCollection* units);
    void ReadGlobals(const AssetObjects::ArtDefCollection* globals);
    void ReadEraTags(const AssetObjects::ArtDefCollection* eras);
    void ReadActivities(const AssetObjects::ArtDefCollection* activities);

    // The unit models' library compiles with the world view's draw settings.
    void ApplyDrawSettings() override;

    std::unique_ptr<ModelLibrary> m_pModels;
    std::vector<UnitAttachmentBin> m_AttachmentBins;
    std::vector<UnitMemberType> m_MemberTypes;
    std::vector<UnitArtType> m_UnitTypes;
    std::vector<UnitEraTag> m_EraTags;
    std::vector<UnitTintType> m_TintTypes;
    std::vector<uint32_t> m_FadingDistricts;
    std::vector<UnitActivityEntry> m_Activities; // sorted by key, unsigned ascending
    std::vector<UnitModifier> m_Modifiers;
    Math::MersenneTwister m_Random{kGeneratorSeed};
    UnitFormationTypeTable m_Formations;
    UnitMovementTypeTable m_Movements;
};
