#pragma once
// The combat tables of the "Units" art: formations, attacks, member and unit combat and the
// combat globals, looked up by Platform::HashString of element names. Registered under "Units"
// beside the world view's unit art; each reads its own collections. Configure runs on an
// art-load worker and rebuilds every table from empty; combat and the unit visuals read them
// only between loads, so there is no lock. Returned pointers last until the next configure.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Platform/TextHash.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

class ArtDefManager;

namespace AppSimulation
{
struct FormationOffset
{
    float Forward = 0.0f;
    float Left = 0.0f;
};

struct CombatFormationDef
{
    float RowSpacing = 0.0f;
    bool IsDefined = false; // false: not applied, members keep their offsets
    std::vector<FormationOffset> Offsets;
};

struct CombatAttackDef
{
    float ProjectileSpeed = 0.0f;
    float ProjectileGravity = 0.0f;
    float ProjectileAcceleration = 0.0f;
    float Range = 0.0f;
    float Offset = 0.0f;
    float BlastRadius = 0.0f;
    float BulletSpreadHalfAngle = 0.0f; // radians, half the spread cone
    float TorpedoTurnRadius = 0.0f;
    float AttackArcHalfAngle = 0.0f; // radians
    float ImpactRatio = 0.0f;
    float InterceptRatio = 0.0f;
    uint32_t KillTypes = 0; // bit n - 1 for "KillType_n", n 1 to 31
    uint32_t VFXImpactElement = 0;
    uint32_t VFXImpactCollection = 0;
    bool HasMomentum = false;
    bool IsNavalRam = false;
    bool IsBroadside = false;
    bool IsDefined = false;
    bool AlignImpactWithWorld = false;
    bool CanInterceptProjectiles = false;
    std::vector<uint32_t> SpecificTargets;
};

struct MemberCombatDef
{
    static constexpr uint32_t kAttackSlots = 5;
    float Speed = 0.0f;
    float Radius = 0.0f;
    float PathTurnDist = 0.0f;
    float MaxSmallMoveDistance = 0.0f;
    float VehicleTurnRadius = 0.0f;
    float CombatRunStopTime = 0.0f;
    float CombatRunStartTime = 0.0f;
    uint32_t NameHash = 0;
    int32_t TurnRate = 0; // degrees per second
    bool NoDamage = false;
    bool NoAttack = false;
    bool DiesLast = false;
    bool UsesTurnAnims = false;
    bool IsNaval = false;
    bool NoFormup = false;
    std::array<CombatAttackDef, kAttackSlots> CombatAttacks;
    std::array<CombatAttackDef, kAttackSlots> HeroAttacks;
    std::array<CombatAttackDef, kAttackSlots> DefensiveAttacks;
};

struct UnitCombatDef
{
    int32_t Cohesion = 0;
    uint32_t SupportUnit = 0;
    CombatFormationDef Formation;
    CombatFormationDef DefensiveFormation;
};

struct EraProxy
{
    uint32_t EraHash = 0; // GameCore::MakeHash of the era element's name
    uint32_t GarrisonAttackUnit = 0;
    uint32_t GarrisonDefenseUnit = 0;
};

struct WMDTargetPlotProxy
{
    uint32_t ProxyNameHash = 0;
    uint32_t WMDHash = 0; // GameCore::MakeHash of the weapon's name
};

struct CombatArtGlobals
{
    static constexpr uint32_t kMaxWMDTargetPlots = 20;
    float TimeoutDeath = 5.0f;
    float TimeoutAnim = 5.0f;
    float TimeoutDodge = 5.0f;
    float TimeoutBlock = 5.0f;
    float TimeoutAttack = 5.0f;
    float TimeoutApply = 5.0f;
    uint32_t ICBMAttackUnit = Platform::HashStringConstexpr("UNIT_MISSILE_SILO");
    uint32_t TargetPlotUnit = Platform::HashStringConstexpr("UNIT_TARGET_PLOT");
    uint32_t TargetPlotFailedUnit = Platform::HashStringConstexpr("UNIT_TARGET_PLOT_FAILED");
    std::vector<EraProxy> EraProxies;
    std::vector<WMDTargetPlotProxy> WMDTargetPlots;
};

class UnitCombatArt final : public IArtDefConsumer
{
public:
    static constexpr const char* kConsumerName = "Units";

    static UnitCombatArt& Get();
    static void Register(ArtDefManager& manager);
    static std::span<const char* const> RootCollections();

    void Configure(AssetObjects::ArtDefSet& set) override;
    void Clear();

    const uint32_t* FindUnitTypeCombat(uint32_t unitTypeHash) const;
    const UnitCombatDef* FindUnitCombat(uint32_t unitCombatHash) const;
    const uint32_t* FindMemberTypeCombat(uint32_t memberTypeHash) const;
    const MemberCombatDef* FindMemberCombat(uint32_t memberCombatHash) const;
    const CombatAttackDef* FindCombatAttack(uint32_t attackHash) const;
    const CombatFormationDef* FindCombatFormation(uint32_t formationHash) const;
    // Phased combat copies these when a combat starts.
    const CombatArtGlobals& Globals() const { return m_Globals; }

    const std::map<uint32_t, uint32_t>& UnitTypeToUnitCombat() const { return m_UnitTypeToUnitCombat; }
    const std::map<uint32_t, uint32_t>& MemberTypeToMemberCombat() const { return m_MemberTypeToMemberCombat; }
    const std::map<uint32_t, CombatAttackDef>& CombatAttacks() const { return m_CombatAttacks; }
    const std::map<uint32_t, CombatFormationDef>& CombatFormations() const { return m_CombatFormations; }
    const std::map<uint32_t, MemberCombatDef>& MemberCombats() const { return m_MemberCombats; }
    const std::map<uint32_t, UnitCombatDef>& UnitCombats() const { return m_UnitCombats; }

private:
    void ReadGlobals(const AssetObjects::ArtDefSet& set);

    std::map<uint32_t, uint32_t> m_UnitTypeToUnitCombat;
    std::map<uint32_t, uint32_t> m_MemberTypeToMemberCombat;
    std::map<uint32_t, CombatAttackDef> m_CombatAttacks;
    std::map<uint32_t, CombatFormationDef> m_CombatFormations;
    std::map<uint32_t, MemberCombatDef> m_MemberCombats;
    std::map<uint32_t, UnitCombatDef> m_UnitCombats;
    CombatArtGlobals m_Globals;
};
} // namespace AppSimulation
