/*
 * Feeds art documents to UnitCombatArt through Configure and checks what its lookups return. The
 * fixture merges CombatUnits.artdef and configures one instance before each test; the tests then
 * look elements up by the hash of their name. Types lead to definitions in two steps: a member or
 * unit type hash gives the key of a combat definition, and that key gives the definition, with its
 * attacks or formations copied in. Two tests configure the same instance again from a small
 * in-memory document, to show that a reload replaces everything. The last test dumps the keys as
 * JSON for a Python script to check.
 */
#include "App/Simulation/UnitCombatArt.h"
#include "App/Simulation/Tests/SimulationArtTestSupport.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numbers>

using namespace AppSimulation;

namespace
{
// Art element names are hashed this way; the era and WMD names further down go through
// GameCore::MakeHash instead, so the two must not be swapped in an expectation.
uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

// gtest builds a new fixture for each test, so a test that configures art a second time does not
// disturb the others.
class UnitCombatArtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed merge returns from SetUp before Configure, and gtest then skips the test body,
        // so no test runs on half-read art.
        ASSERT_TRUE(ArtTest::MergeDocuments(SimulationArtTest::DataFiles({"CombatUnits.artdef"}), set));
        art.Configure(set);
    }

    // ASSERT macros need a void function, so a missing attack is reported with EXPECT and a
    // default definition is returned. The caller's comparisons then run on without dereferencing
    // null.
    const CombatAttackDef& Attack(const char* name)
    {
        const CombatAttackDef* attack = art.FindCombatAttack(H(name));
        EXPECT_NE(attack, nullptr) << name;
        static const CombatAttackDef none;
        return attack != nullptr ? *attack : none;
    }

    AssetObjects::ArtDefSet set;
    UnitCombatArt art;
};

TEST_F(UnitCombatArtTest, AttacksClampConvertAndMask)
{
    struct Case
    {
        const char* attack;
        float spreadHalfAngle;
        float arcHalfAngle;
        float torpedoRadius;
        uint32_t killTypes;
    };
    // The art gives full angles in degrees and the definition holds half angles in radians: an arc
    // of 90 degrees is pi/2, and half of that is pi/4, about 0.785.
    const float quarter = static_cast<float>(std::numbers::pi / 4.0);
    // 360 degrees is 2 pi; half of it is pi.
    const float half = static_cast<float>(2.0 * std::numbers::pi) * 0.5f;
    // Kill type n sets bit n - 1, so types 1 and 31 give 1 << 0 | 1 << 30 = 0x40000001. Negative
    // input is treated differently by field: a spread of -10 clamps to 0, while a radius of -3
    // becomes 3.
    const Case cases[] = {
        {"ATTACK_NARROW", 0.0f, quarter, 3.0f, 0x40000001u}, // spread -10, arc 90, radius -3, kill types 1 and 31
        {"ATTACK_WIDE", half, half, 0.0f, 0x2u},             // spread 720 and arc 400 clamp to 360
        {"ATTACK_LOOSE", 0.0f, 0.0f, 0.0f, 0u},
    };
    for (const Case& c : cases)
    {
        const CombatAttackDef& attack = Attack(c.attack);
        EXPECT_TRUE(attack.IsDefined) << c.attack;
        EXPECT_FLOAT_EQ(attack.BulletSpreadHalfAngle, c.spreadHalfAngle) << c.attack;
        EXPECT_FLOAT_EQ(attack.AttackArcHalfAngle, c.arcHalfAngle) << c.attack;
        EXPECT_FLOAT_EQ(attack.TorpedoTurnRadius, c.torpedoRadius) << c.attack;
        EXPECT_EQ(attack.KillTypes, c.killTypes) << c.attack;
    }
    EXPECT_FLOAT_EQ(Attack("ATTACK_NARROW").ProjectileSpeed, 300.0f);
    EXPECT_TRUE(Attack("ATTACK_NARROW").IsNavalRam);
    EXPECT_FLOAT_EQ(Attack("ATTACK_TWICE").Range, 2.0f) << "the later of two equal names";
}

TEST_F(UnitCombatArtTest, ImpactEffectAndTargetsNeedResolvedReferences)
{
    // A resolved effect reference is stored as two hashes, the element and the collection it was
    // found in; ATTACK_LOOSE below shows both staying 0 together.
    const CombatAttackDef& wide = Attack("ATTACK_WIDE");
    EXPECT_EQ(wide.VFXImpactElement, H("VFX_HIT"));
    EXPECT_EQ(wide.VFXImpactCollection, H("ImpactEffects"));
    // The vectors are compared in order and by length, so a skipped target must leave neither a
    // gap nor a zero entry.
    const std::vector<uint32_t> targets = {H("UNIT_ALPHA"), H("UNIT_BETA")};
    EXPECT_EQ(wide.SpecificTargets, targets) << "the unresolved target is skipped";
    const CombatAttackDef& loose = Attack("ATTACK_LOOSE");
    EXPECT_EQ(loose.VFXImpactElement, 0u) << "an unresolved effect reference sets nothing";
    EXPECT_EQ(loose.VFXImpactCollection, 0u);
}

TEST_F(UnitCombatArtTest, MemberCombatCopiesTheAttackSlots)
{
    // First step of the lookup: the result points to the key of the combat definition, not to the
    // definition itself. Null means the type has no entry, so it has to be checked before the
    // dereference below.
    const uint32_t* combat = art.FindMemberTypeCombat(H("MEMBER_TYPE_A"));
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(art.FindMemberTypeCombat(H("MEMBER_TYPE_B")), nullptr) << "no Combat reference, no entry";
    const MemberCombatDef* member = art.FindMemberCombat(*combat);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->NameHash, H("MEMBER_ALPHA"));
    EXPECT_FLOAT_EQ(member->Speed, 20.0f);
    EXPECT_FLOAT_EQ(member->Radius, 2.5f);
    EXPECT_EQ(member->TurnRate, 180);
    EXPECT_TRUE(member->NoDamage);
    EXPECT_TRUE(member->IsNaval);
    EXPECT_FALSE(member->NoAttack);
    // Points at one of the member's three attack arrays, so that a single loop can check chosen
    // slots of all of them.
    struct Slot
    {
        const std::array<CombatAttackDef, 5>* slots;
        uint32_t index;
        bool defined;
        float spread; // tells which attack was copied
        float range;
    };
    const float half = static_cast<float>(std::numbers::pi);
    // Slots keep their index and are not packed together: hero slots 1 and 3 are filled while 0
    // and 2 stay undefined. Range 2 marks ATTACK_TWICE, range 6 ATTACK_LOOSE and a spread of pi
    // ATTACK_WIDE. ATTACK_NARROW has 0 for both values, like an empty slot, so there only
    // IsDefined tells them apart.
    const Slot slots[] = {
        {&member->CombatAttacks, 0, true, 0.0f, 0.0f}, // ATTACK_NARROW
        {&member->CombatAttacks, 1, false, 0.0f, 0.0f},    {&member->HeroAttacks, 0, false, 0.0f, 0.0f},
        {&member->HeroAttacks, 1, true, half, 0.0f},      // ATTACK_WIDE
        {&member->HeroAttacks, 2, false, 0.0f, 0.0f},     // names no attack
        {&member->HeroAttacks, 3, true, 0.0f, 2.0f},      // ATTACK_TWICE, the later one
        {&member->DefensiveAttacks, 4, true, 0.0f, 6.0f}, // ATTACK_LOOSE
        {&member->DefensiveAttacks, 0, false, 0.0f, 0.0f},
    };
    for (const Slot& slot : slots)
    {
        const CombatAttackDef& attack = (*slot.slots)[slot.index];
        SCOPED_TRACE(testing::Message() << "slot " << slot.index);
        EXPECT_EQ(attack.IsDefined, slot.defined);
        EXPECT_FLOAT_EQ(attack.BulletSpreadHalfAngle, slot.spread);
        EXPECT_FLOAT_EQ(attack.Range, slot.range);
    }
    EXPECT_EQ(member->HeroAttacks[1].SpecificTargets.size(), 2u) << "a slot copies the whole attack";
    EXPECT_TRUE(member->HeroAttacks[2].SpecificTargets.empty());
}

TEST_F(UnitCombatArtTest, UnitCombatCopiesFormations)
{
    // The same two steps as for members: the unit type gives a key, and the key gives the
    // UnitCombatDef.
    const uint32_t* combat = art.FindUnitTypeCombat(H("UNIT_ALPHA"));
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(art.FindUnitTypeCombat(H("UNIT_BETA")), nullptr);
    const UnitCombatDef* unit = art.FindUnitCombat(*combat);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Cohesion, 3);
    EXPECT_EQ(unit->SupportUnit, H("UNIT_BETA"));
    EXPECT_TRUE(unit->Formation.IsDefined);
    EXPECT_FLOAT_EQ(unit->Formation.RowSpacing, 4.0f);
    // Fatal on a wrong count, because the lines below index up to Offsets[2].
    ASSERT_EQ(unit->Formation.Offsets.size(), 3u);
    EXPECT_FLOAT_EQ(unit->Formation.Offsets[1].Left, 5.0f);
    EXPECT_FLOAT_EQ(unit->Formation.Offsets[2].Forward, 8.0f);
    EXPECT_FLOAT_EQ(unit->Formation.Offsets[2].Left, -5.0f);
    EXPECT_FALSE(unit->DefensiveFormation.IsDefined) << "a reference to no formation keeps the default";
    EXPECT_TRUE(unit->DefensiveFormation.Offsets.empty());
}

TEST_F(UnitCombatArtTest, GlobalsReadUntilTheEraProxies)
{
    // The timeouts show that reading follows element order: a Combat element placed after the era
    // proxies would otherwise have replaced the 2.0 here.
    const CombatArtGlobals& globals = art.Globals();
    EXPECT_FLOAT_EQ(globals.TimeoutAnim, 2.0f) << "the Combat element after the era proxies is not read";
    EXPECT_FLOAT_EQ(globals.TimeoutAttack, 3.0f);
    EXPECT_FLOAT_EQ(globals.TimeoutApply, 4.0f);
    // Zero and the default are different cases. A Timeouts element that lacks this key gives 0,
    // while globals with no Timeouts element keep 5.0, as WithoutTimeoutsTheDefaultsStay checks.
    EXPECT_FLOAT_EQ(globals.TimeoutBlock, 0.0f) << "a present Timeouts element without the key gives 0";
    EXPECT_FLOAT_EQ(globals.TimeoutDodge, 6.0f);
    EXPECT_FLOAT_EQ(globals.TimeoutDeath, 7.0f);
    EXPECT_EQ(globals.ICBMAttackUnit, H("UNIT_BETA"));
    EXPECT_EQ(globals.TargetPlotUnit, H("UNIT_TARGET_PLOT"));
    ASSERT_EQ(globals.WMDTargetPlots.size(), 20u) << "25 strings give 20 proxies";
    // The first proxy has the bare name and later ones add their index, so the 20 entries run from
    // no suffix, then _1, up to _19.
    EXPECT_EQ(globals.WMDTargetPlots[0].ProxyNameHash, H("UNIT_WMD_TARGET_PLOT"));
    EXPECT_EQ(globals.WMDTargetPlots[1].ProxyNameHash, H("UNIT_WMD_TARGET_PLOT_1"));
    EXPECT_EQ(globals.WMDTargetPlots[19].ProxyNameHash, H("UNIT_WMD_TARGET_PLOT_19"));
    EXPECT_EQ(globals.WMDTargetPlots[19].WMDHash, GameCore::MakeHash("WMD_19"));
    ASSERT_EQ(globals.EraProxies.size(), 2u);
    EXPECT_EQ(globals.EraProxies[0].EraHash, GameCore::MakeHash("ERA_ANCIENT"));
    EXPECT_EQ(globals.EraProxies[0].GarrisonAttackUnit, H("UNIT_ALPHA"));
    EXPECT_EQ(globals.EraProxies[0].GarrisonDefenseUnit, 0u);
    EXPECT_EQ(globals.EraProxies[1].GarrisonDefenseUnit, H("UNIT_BETA"));
}

TEST_F(UnitCombatArtTest, WithoutTimeoutsTheDefaultsStay)
{
    using SimulationArtTest::Element;
    // GLOBALS gets a Combat collection whose one element carries no timeouts, so the collection is
    // present but has nothing to read.
    const std::string globals = ArtTest::CollectionXml(
        "UnitGlobals", Element("GLOBALS", "", ArtTest::CollectionXml("Combat", Element("ONLY"))));
    AssetObjects::ArtDefSet bare;
    ASSERT_TRUE(ArtTest::MergeDocuments({ArtTest::ArtDefDocument("Units", globals)}, bare));
    // art already holds the values of CombatUnits.artdef from SetUp. The checks below therefore
    // prove a reset as well: TimeoutAnim goes from 2 back to 5, and ICBMAttackUnit from UNIT_BETA
    // to its default.
    art.Configure(bare);
    const CombatArtGlobals& read = art.Globals();
    for (float timeout : {read.TimeoutAnim, read.TimeoutAttack, read.TimeoutApply, read.TimeoutBlock, read.TimeoutDodge,
                          read.TimeoutDeath})
        EXPECT_FLOAT_EQ(timeout, 5.0f);
    EXPECT_EQ(read.ICBMAttackUnit, H("UNIT_MISSILE_SILO"));
    EXPECT_TRUE(read.WMDTargetPlots.empty()) << "a reload starts from empty";
    EXPECT_TRUE(read.EraProxies.empty());
}

TEST_F(UnitCombatArtTest, ASecondConfigureDropsRemovedElements)
{
    using SimulationArtTest::Element;
    const std::string attacks =
        ArtTest::CollectionXml("CombatAttack", Element("ATTACK_KEPT", ArtTest::FloatXml("Range", 9.0f)));
    AssetObjects::ArtDefSet smaller;
    ASSERT_TRUE(ArtTest::MergeDocuments({ArtTest::ArtDefDocument("Units", attacks)}, smaller));
    art.Configure(smaller);
    // Each kind of definition is looked up once, since a reload that merged into the old maps
    // would still find these.
    EXPECT_EQ(art.FindCombatAttack(H("ATTACK_NARROW")), nullptr);
    EXPECT_EQ(art.FindUnitTypeCombat(H("UNIT_ALPHA")), nullptr);
    EXPECT_EQ(art.FindMemberCombat(H("MEMBER_ALPHA")), nullptr);
    EXPECT_TRUE(art.CombatFormations().empty());
    ASSERT_NE(art.FindCombatAttack(H("ATTACK_KEPT")), nullptr);
    EXPECT_FLOAT_EQ(art.FindCombatAttack(H("ATTACK_KEPT"))->Range, 9.0f);
}

// Writes one map as a JSON object. Keys are quoted because JSON names must be strings. With values
// true, an entry 7 -> 9 becomes "7": 9; with false it becomes "7": 0, and only the key carries
// meaning.
void WriteKeys(FILE* out, const char* name, const auto& map, bool values)
{
    std::fprintf(out, "\"%s\": {", name);
    const char* comma = "";
    for (const auto& [key, value] : map)
    {
        uint32_t shown = 0;
        // Decided at compile time, because the same template is used with maps of whole
        // definitions, which could not be assigned to a uint32_t.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, uint32_t>)
            shown = value;
        std::fprintf(out, "%s\"%u\": %u", comma, key, values ? shown : 0u);
        comma = ", ";
    }
    std::fprintf(out, "}");
}

// An independent recomputation of the keys: the script hashes the fixture's names itself.
TEST_F(UnitCombatArtTest, KeysMatchAnIndependentHashOfTheFixtureNames)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    // The seed and the fixture's address are part of the name, so that test runs going on at the
    // same time are unlikely to write to the same file.
    const std::string dump = (std::filesystem::temp_directory_path() /
                              ("combat_art_keys_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".json"))
                                 .string();
    FILE* out = std::fopen(dump.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "{");
    WriteKeys(out, "CombatFormation", art.CombatFormations(), false);
    std::fprintf(out, ", ");
    WriteKeys(out, "CombatAttack", art.CombatAttacks(), false);
    std::fprintf(out, ", ");
    WriteKeys(out, "MemberCombat", art.MemberCombats(), false);
    std::fprintf(out, ", ");
    WriteKeys(out, "UnitCombat", art.UnitCombats(), false);
    std::fprintf(out, ", ");
    // In this map and in Units below the values are themselves keys of combat definitions, so both
    // sides are written for the script to check.
    WriteKeys(out, "UnitMemberTypes", art.MemberTypeToMemberCombat(), true);
    std::fprintf(out, ", ");
    WriteKeys(out, "Units", art.UnitTypeToUnitCombat(), true);
    std::fprintf(out, ", \"WMDTargetPlots\": [");
    const char* comma = "";
    // Written as an array of pairs rather than an object, which keeps the order of the proxies.
    for (const WMDTargetPlotProxy& proxy : art.Globals().WMDTargetPlots)
    {
        std::fprintf(out, "%s[%u, %u]", comma, proxy.ProxyNameHash, proxy.WMDHash);
        comma = ", ";
    }
    std::fprintf(out, "]}\n");
    // The script reads the file by its path, so the buffered output has to be flushed by the close
    // before it starts.
    std::fclose(out);
    int status = 0;
    const std::string output =
        WorldViewTest::RunCapturingOutput(python + " '" + SimulationArtTest::DataPath("combat_art_keys.py") + "' '" +
                                              SimulationArtTest::DataPath("CombatUnits.artdef") + "' '" + dump + "'",
                                          status);
    // Removed before the status is checked, so a failing run leaves no dump behind either.
    std::filesystem::remove(dump);
    EXPECT_EQ(status, 0) << output;
}
} // namespace
