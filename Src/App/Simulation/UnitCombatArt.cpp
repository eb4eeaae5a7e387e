/*
 * Loads combat data from the "Units" art definition into tables keyed by name hash. Configure
 * clears everything, reads attacks and formations, copies them into the member and unit combats
 * that reference them, then maps member types and unit types to their combats and finally reads
 * the globals. A reader goes from a type's hash to a combat hash and from there to the definition.
 * Lookups return pointers into the tables, so none may be kept across another Configure or Clear.
 */
#include "App/Simulation/UnitCombatArt.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;

namespace AppSimulation
{
namespace
{
constexpr const char* kArt = "Units";

// The tables here are keyed by Platform::HashString. Era names and WMD target texts use
// GameCore::MakeHash instead, so the two kinds of hash must not be mixed in a lookup.
uint32_t NameHash(const ArtDefElement& element)
{
    return Platform::HashString(element.m_Name.c_str());
}

// The name hash of the element a reference names; 0 when absent, empty or not a reference.
uint32_t ReferenceHash(const ValueSet& values, const char* name)
{
    const char* target = FindReferencedName(values, name);
    return target != nullptr ? Platform::HashString(target) : 0;
}

// Degrees clamped to 0..360, returned as half the angle in radians.
float HalfAngle(float degrees)
{
    // For example, 90 gives about 0.785, while 400 is first cut to 360 and gives about 3.142.
    const double clamped = degrees < 0.0f ? 0.0 : (degrees > 360.0f ? 360.0 : static_cast<double>(degrees));
    return static_cast<float>(clamped * (std::numbers::pi / 180.0)) * 0.5f;
}

// Returns the address of the stored value, or null when the key is absent. It never inserts,
// unlike operator[], so it also works on the const tables.
template <class Map> const typename Map::mapped_type* FindIn(const Map& map, uint32_t key)
{
    auto found = map.find(key);
    return found != map.end() ? &found->second : nullptr;
}

// A set without the collection is not an error: nothing is visited and the matching table stays
// empty.
template <class F> void ForEachRootElement(const AssetObjects::ArtDefSet& set, const char* root, F&& f)
{
    if (const ArtDefCollection* collection = set.FindCollection(kArt, root))
        collection->ForEachElement(f);
}

// Sets both hashes or neither. The reference has to be resolved to an element and have both names;
// otherwise the attack keeps its default values.
void ReadVFXImpact(const ValueSet& values, CombatAttackDef& attack)
{
    const AssetObjects::Value* value = values.FindValue("VFXImpact");
    // The type check is what makes the static_cast below valid, as a value of another type may
    // carry the same name.
    if (value == nullptr || value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
        return;
    const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*value);
    if (reference.m_pElement == nullptr || reference.m_ElementName.IsEmpty() ||
        reference.m_RootCollectionName.IsEmpty())
        return;
    attack.VFXImpactElement = Platform::HashString(reference.m_ElementName.c_str());
    attack.VFXImpactCollection = Platform::HashString(reference.m_RootCollectionName.c_str());
}

// Collects the hashes of the resolved targets in art order, keeping duplicates. References that
// did not resolve are skipped, so the list can be shorter than the collection.
void ReadSpecificTargets(const ValueSet& values, CombatAttackDef& attack)
{
    const AssetObjects::CollectionValue* targets = values.GetCollection("SpecificTargets");
    if (targets == nullptr || targets->m_eValueType != AssetObjects::ValueType::ARTDEF_REF)
        return;
    targets->m_Values.ForEach([&attack](const AssetObjects::Value* value) {
        // Entries are checked one by one even though the collection declares its type, because the
        // cast relies on the entry's own type.
        if (value == nullptr || value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
            return;
        const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*value);
        if (reference.m_pElement != nullptr)
            attack.SpecificTargets.push_back(NameHash(*reference.m_pElement));
    });
}

// Absent keys read as 0 or false, so a sparse element still gives a complete definition. Both
// angles are stored as half angles in radians, ready to compare with a deviation to either side.
CombatAttackDef ReadAttack(const ValueSet& values)
{
    CombatAttackDef attack;
    attack.ProjectileSpeed = values.GetFloat("ProjectileSpeed", 0.0f);
    attack.ProjectileGravity = values.GetFloat("ProjectileGravity", 0.0f);
    attack.ProjectileAcceleration = values.GetFloat("ProjectileAcceleration", 0.0f);
    attack.AlignImpactWithWorld = values.GetBool("AlignImpactWithWorld", false);
    attack.CanInterceptProjectiles = values.GetBool("CanInterceptProjectiles", false);
    attack.Range = values.GetFloat("Range", 0.0f);
    attack.Offset = values.GetFloat("Offset", 0.0f);
    attack.BlastRadius = values.GetFloat("BlastRadius", 0.0f);
    attack.BulletSpreadHalfAngle = HalfAngle(values.GetFloat("BulletSpread", 0.0f));
    // The sign is dropped, so -30 and 30 give the same radius.
    attack.TorpedoTurnRadius = std::fabs(values.GetFloat("TorpedoTurnRadius", 0.0f));
    attack.AttackArcHalfAngle = HalfAngle(values.GetFloat("AttackArc", 0.0f));
    attack.ImpactRatio = values.GetFloat("ImpactRatio", 0.0f);
    attack.InterceptRatio = values.GetFloat("InterceptRatio", 0.0f);
    attack.HasMomentum = values.GetBool("HasMomentum", false);
    attack.IsNavalRam = values.GetBool("IsNavalRam", false);
    attack.IsBroadside = values.GetBool("IsBroadside", false);
    char name[24];
    // KillType_1 to KillType_31 map to bits 0 to 30, so KillType_3 alone gives 1 << 2, which is 4.
    // The shift is off by one from the name, and bit 31 stays unused.
    for (unsigned n = 1; n <= 31; ++n)
    {
        std::snprintf(name, sizeof name, "KillType_%u", n);
        if (values.GetBool(name, false))
            attack.KillTypes |= 1u << (n - 1);
    }
    ReadVFXImpact(values, attack);
    ReadSpecificTargets(values, attack);
    // Marks an attack that was read from art. Slots that copy it carry the mark along, whereas a
    // slot whose reference finds nothing keeps a default CombatAttackDef.
    attack.IsDefined = true;
    return attack;
}

// Offsets keep their order in the art, and a missing "Offsets" collection leaves the list empty
// while the formation still counts as defined.
CombatFormationDef ReadFormation(const ArtDefElement& element)
{
    CombatFormationDef formation;
    formation.RowSpacing = element.m_Fields.GetFloat("RowSpacing", 0.0f);
    if (const ArtDefCollection* offsets = element.FindChildCollection("Offsets"))
    {
        formation.Offsets.reserve(offsets->Count());
        offsets->ForEachElement([&formation](const ArtDefElement& offset) {
            formation.Offsets.push_back(
                {offset.m_Fields.GetFloat("Forward", 0.0f), offset.m_Fields.GetFloat("Left", 0.0f)});
        });
    }
    formation.IsDefined = true;
    return formation;
}

// Assigns all six values together, so when several combat elements have timeouts, the last one
// visited replaces the earlier ones completely.
void ReadTimeouts(const ValueSet& values, CombatArtGlobals& globals)
{
    // A present Timeouts element without a key gives 0, not the 5-second default.
    globals.TimeoutAnim = values.GetFloat("Timeout_Anim", 0.0f);
    globals.TimeoutAttack = values.GetFloat("Timeout_Attack", 0.0f);
    globals.TimeoutApply = values.GetFloat("Timeout_Apply", 0.0f);
    globals.TimeoutBlock = values.GetFloat("Timeout_Block", 0.0f);
    globals.TimeoutDodge = values.GetFloat("Timeout_Dodge", 0.0f);
    globals.TimeoutDeath = values.GetFloat("Timeout_Death", 0.0f);
}

void ReadProxies(const ValueSet& values, CombatArtGlobals& globals)
{
    // A missing or empty reference must not overwrite a unit that is already set, hence the test
    // for 0.
    if (const uint32_t icbm = ReferenceHash(values, "ICBMAttack"); icbm != 0)
        globals.ICBMAttackUnit = icbm;
    const AssetObjects::CollectionValue* plots = values.GetCollection("WMDTargetPlots");
    if (plots == nullptr || plots->m_eValueType != AssetObjects::ValueType::STRING)
        return;
    // Counts accepted entries, not visited ones, so an entry of the wrong type uses up neither a
    // number nor room under the limit.
    uint32_t appended = 0;
    plots->m_Values.ForEach([&](const AssetObjects::Value* value) {
        if (value == nullptr || value->m_eType != AssetObjects::ValueType::STRING ||
            appended == CombatArtGlobals::kMaxWMDTargetPlots)
            return;
        char proxy[48];
        // The first proxy has no suffix and the numbering starts with the second: three texts give
        // UNIT_WMD_TARGET_PLOT, then the same name with _1 and with _2.
        if (appended == 0)
            std::snprintf(proxy, sizeof proxy, "UNIT_WMD_TARGET_PLOT");
        else
            std::snprintf(proxy, sizeof proxy, "UNIT_WMD_TARGET_PLOT_%u", appended);
        const auto& text = static_cast<const AssetObjects::StringValue&>(*value);
        // Pairs the two hash kinds: Platform::HashString for the proxy's name, GameCore::MakeHash
        // for the text from the art.
        globals.WMDTargetPlots.push_back({Platform::HashString(proxy), GameCore::MakeHash(text.m_Value.c_str())});
        ++appended;
    });
}
} // namespace

// Created on first use and kept until the program ends, so the address that Register hands to the
// manager does not dangle.
UnitCombatArt& UnitCombatArt::Get()
{
    static UnitCombatArt art;
    return art;
}

// Names the roots that Configure and ReadGlobals look up; a root added there belongs here too, so
// that the manager knows this consumer reads it. The array is static because the returned span
// does not own it.
std::span<const char* const> UnitCombatArt::RootCollections()
{
    static constexpr const char* kRoots[] = {"CombatFormation", "CombatAttack", "MemberCombat", "UnitCombat",
                                             "UnitMemberTypes", "Units",        "UnitGlobals"};
    return kRoots;
}

void UnitCombatArt::Register(ArtDefManager& manager)
{
    manager.RegisterConsumer(kConsumerName, &Get(), 1, RootCollections());
}

// Assigning a fresh CombatArtGlobals brings back the defaults, which ReadGlobals relies on when
// the art has no value for a field.
void UnitCombatArt::Clear()
{
    m_UnitTypeToUnitCombat.clear();
    m_MemberTypeToMemberCombat.clear();
    m_CombatAttacks.clear();
    m_CombatFormations.clear();
    m_MemberCombats.clear();
    m_UnitCombats.clear();
    m_Globals = CombatArtGlobals{};
}

// Safe to repeat, as nothing from an earlier set survives. Where two elements of a root share a
// name, the later one replaces the earlier in the definition tables.
void UnitCombatArt::Configure(AssetObjects::ArtDefSet& set)
{
    // Attacks and formations first: member and unit combat copy them.
    Clear();
    ForEachRootElement(set, "CombatFormation", [this](const ArtDefElement& element) {
        m_CombatFormations[NameHash(element)] = ReadFormation(element);
    });
    ForEachRootElement(set, "CombatAttack", [this](const ArtDefElement& element) {
        m_CombatAttacks[NameHash(element)] = ReadAttack(element.m_Fields);
    });
    ForEachRootElement(set, "MemberCombat", [this](const ArtDefElement& element) {
        const ValueSet& values = element.m_Fields;
        MemberCombatDef member;
        member.Speed = values.GetFloat("Speed", 0.0f);
        member.Radius = values.GetFloat("Radius", 0.0f);
        member.PathTurnDist = values.GetFloat("PathTurnDist", 0.0f);
        member.MaxSmallMoveDistance = values.GetFloat("MaxSmallMoveDistance", 0.0f);
        member.VehicleTurnRadius = values.GetFloat("VehicleTurnRadius", 0.0f);
        member.CombatRunStopTime = values.GetFloat("CombatRunStopTime", 0.0f);
        member.CombatRunStartTime = values.GetFloat("CombatRunStartTime", 0.0f);
        member.NameHash = NameHash(element);
        member.TurnRate = values.GetInt("TurnRate", 0);
        member.NoDamage = values.GetBool("NoDamage", false);
        member.NoAttack = values.GetBool("NoAttack", false);
        member.DiesLast = values.GetBool("DiesLast", false);
        member.UsesTurnAnims = values.GetBool("UsesTurnAnims", false);
        member.IsNaval = values.GetBool("IsNaval", false);
        member.NoFormup = values.GetBool("NoFormup", false);
        char name[32];
        // Slot 0 reads the bare name and later slots add a number, so slot 1 of "CombatAttack"
        // reads "CombatAttack_1". The attack is copied, not pointed to, and an absent or unknown
        // reference leaves the slot at its default.
        auto fill = [&](const char* base, uint32_t slot, CombatAttackDef& out) {
            if (slot == 0)
                std::snprintf(name, sizeof name, "%s", base);
            else
                std::snprintf(name, sizeof name, "%s_%u", base, slot);
            if (const CombatAttackDef* attack = FindCombatAttack(ReferenceHash(values, name)))
                out = *attack;
        };
        for (uint32_t k = 0; k < MemberCombatDef::kAttackSlots; ++k)
        {
            fill("CombatAttack", k, member.CombatAttacks[k]);
            fill("HeroAttack", k, member.HeroAttacks[k]);
            fill("DefensiveAttack", k, member.DefensiveAttacks[k]);
        }
        // The key is read before the contents move, because std::move is just a cast and the
        // assignment runs after the table lookup.
        m_MemberCombats[member.NameHash] = std::move(member);
    });
    ForEachRootElement(set, "UnitCombat", [this](const ArtDefElement& element) {
        UnitCombatDef unit;
        unit.Cohesion = element.m_Fields.GetInt("Cohesion", 0);
        unit.SupportUnit = ReferenceHash(element.m_Fields, "SupportUnit");
        // Copied by value like the attacks, so the formations must already be loaded. A reference
        // that names no known formation leaves the default one in place.
        if (const CombatFormationDef* formation =
                FindCombatFormation(ReferenceHash(element.m_Fields, "CombatFormation")))
            unit.Formation = *formation;
        if (const CombatFormationDef* formation =
                FindCombatFormation(ReferenceHash(element.m_Fields, "DefensiveFormation")))
            unit.DefensiveFormation = *formation;
        m_UnitCombats[NameHash(element)] = std::move(unit);
    });
    // Stores the combat's hash without checking that such a combat exists, so a reader must still
    // handle null from FindMemberCombat. Types without a reference get no entry.
    ForEachRootElement(set, "UnitMemberTypes", [this](const ArtDefElement& element) {
        if (const uint32_t combat = ReferenceHash(element.m_Fields, "Combat"); combat != 0)
            m_MemberTypeToMemberCombat[NameHash(element)] = combat;
    });
    ForEachRootElement(set, "Units", [this](const ArtDefElement& element) {
        if (const uint32_t combat = ReferenceHash(element.m_Fields, "UnitCombat"); combat != 0)
            m_UnitTypeToUnitCombat[NameHash(element)] = combat;
    });
    ReadGlobals(set);
}

// Uses the first "UnitGlobals" element and its "Combat" children. If either is missing, the
// globals keep the defaults that Clear assigned.
void UnitCombatArt::ReadGlobals(const AssetObjects::ArtDefSet& set)
{
    const ArtDefCollection* globals = set.FindCollection(kArt, "UnitGlobals");
    const ArtDefElement* first = FirstElement(globals);
    const ArtDefCollection* combat = first != nullptr ? first->FindChildCollection("Combat") : nullptr;
    if (combat == nullptr)
        return;
    // Returning from the callback skips one element but does not stop the visit, so this flag
    // makes the remaining calls do nothing.
    bool ended = false;
    combat->ForEachElement([&](const ArtDefElement& element) {
        // Visiting stops after the first element that carries era proxies.
        if (ended)
            return;
        // Timeouts and proxies are read before the era check, so elements without era proxies
        // still contribute. If the second of three elements has era proxies, the first two are
        // read and the third is ignored.
        if (const ArtDefElement* timeouts = FirstElement(element.FindChildCollection("Timeouts")))
            ReadTimeouts(timeouts->m_Fields, m_Globals);
        if (const ArtDefElement* proxies = FirstElement(element.FindChildCollection("Proxies")))
            ReadProxies(proxies->m_Fields, m_Globals);
        const ArtDefCollection* eras = element.FindChildCollection("ERAProxies");
        if (eras == nullptr)
            return;
        eras->ForEachElement([this](const ArtDefElement& era) {
            if (era.m_Name.IsEmpty())
                return;
            // The era is keyed by GameCore::MakeHash, while the two garrison units are
            // Platform::HashString values, or 0 when the era names none.
            m_Globals.EraProxies.push_back({GameCore::MakeHash(era.m_Name.c_str()),
                                            ReferenceHash(era.m_Fields, "GarrisonAttackUnit"),
                                            ReferenceHash(era.m_Fields, "GarrisonDefenseUnit")});
        });
        // Set even if the collection held no named era: its presence ends the visit, not its
        // contents.
        ended = true;
    });
}

// First step of the unit lookup: the hash behind the pointer is the key for FindUnitCombat. Null
// means the type was not read or has no combat reference.
const uint32_t* UnitCombatArt::FindUnitTypeCombat(uint32_t unitTypeHash) const
{
    return FindIn(m_UnitTypeToUnitCombat, unitTypeHash);
}

const UnitCombatDef* UnitCombatArt::FindUnitCombat(uint32_t unitCombatHash) const
{
    return FindIn(m_UnitCombats, unitCombatHash);
}

const uint32_t* UnitCombatArt::FindMemberTypeCombat(uint32_t memberTypeHash) const
{
    return FindIn(m_MemberTypeToMemberCombat, memberTypeHash);
}

// The definition already contains copies of its attacks, so a caller needs no further
// FindCombatAttack for the slots.
const MemberCombatDef* UnitCombatArt::FindMemberCombat(uint32_t memberCombatHash) const
{
    return FindIn(m_MemberCombats, memberCombatHash);
}

// Also called from Configure while the tables are being filled, where hash 0 from an absent
// reference is expected to find nothing.
const CombatAttackDef* UnitCombatArt::FindCombatAttack(uint32_t attackHash) const
{
    return FindIn(m_CombatAttacks, attackHash);
}

const CombatFormationDef* UnitCombatArt::FindCombatFormation(uint32_t formationHash) const
{
    return FindIn(m_CombatFormations, formationHash);
}
} // namespace AppSimulation
