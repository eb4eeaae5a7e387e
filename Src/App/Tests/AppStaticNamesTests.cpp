// The application's static names: the app UI's highlight styles and previewer kinds, and the
// combat names, checked against the independent name-hash script; interned names by identity.
#include "Graphics/WorldView/Tests/NameHashCheck.h"

#include "App/Simulation/CombatNames.h"
#include "App/UI/AppUINames.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the application's static name hashes and lookups. Pairs of literal and compiled hash go
// to a Python script that recomputes the hashes, so an error shared by all the C++ code would
// still show. The previewer test hashes names at run time and maps them to small effect numbers.
// The state test walks the combat enum by index and compares the stored names with freshly
// interned ones.
const std::string kScript =
    std::string(AUREVANT_SOURCE_DIR) + "/Src/Graphics/WorldView/Tests/Fixtures/name_hash_check.py";

TEST(AppStaticNames, HashesAreNameHashes)
{
    std::vector<std::pair<const char*, uint32_t>> rows;
    for (const AppUINames::NameRow& row : AppUINames::kHighlightStyles)
        rows.emplace_back(row.literal, row.hash);
    rows.insert(rows.end(), {{"CITY", AppUINames::kPreviewCity},
                             {"WeaponVFX", AppUINames::kPreviewWeaponVFX},
                             {"TerrainVFX", AppUINames::kPreviewTerrainVFX},
                             {"MaterialVFX", AppUINames::kPreviewMaterialVFX},
                             {"FIRE", CombatNames::kTriggerFire},
                             {"HIT", CombatNames::kTriggerHit},
                             {"END", CombatNames::kTriggerEnd},
                             {"UNIT_WMD_TARGET_PLOT", CombatNames::kDefaultTargetArt}});
    int status = 0;
    const std::string output = WorldViewTest::CheckNameHashes(rows, kScript.c_str(), status);
    EXPECT_EQ(status, 0) << output;
    // Eight rows are listed by hand, so a total of 14 leaves six for kHighlightStyles. Adding a
    // style or a name means raising this number; the check catches a run that passes because rows
    // were dropped.
    EXPECT_NE(output.find("checked 14"), std::string::npos) << output;
}

TEST(AppStaticNames, PreviewerEffectKinds)
{
    struct Case
    {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {{"WeaponVFX", 1}, {"TerrainVFX", 2}, {"MaterialVFX", 3}, {"NormalVFX", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AppUINames::PreviewEffectKind(Platform::HashString(c.name)), c.kind) << c.name;
}

TEST(AppStaticNames, CombatStatesAreInterned)
{
    using CombatNames::State;
    const char* const literals[] = {"ATTACK",          "BACKWARD", "DEATH",       "DODGE",
                                    "FORWARD",         "IDLE",     "IDLE_COMBAT", "REACT",
                                    "REACT_RANGED",    "RUN",      "RUN_COMBAT",  "RUN_COMBAT_START",
                                    "RUN_COMBAT_STOP", "TURN_L",   "TURN_R",      "VICTORY"};
    // The loop casts the index to State, so the literals must stand in enum order. The assertion
    // catches a missing entry but not two swapped ones; those fail in the loop.
    static_assert(std::size(literals) == static_cast<size_t>(State::kCount));
    for (size_t i = 0; i < std::size(literals); ++i)
    {
        const auto state = static_cast<State>(i);
        const String::Global expected(literals[i]);
        EXPECT_EQ(CombatNames::StateName(state), expected) << literals[i];
        // Equal text would satisfy the line above; equal pointers show that both names share one
        // interned string.
        EXPECT_EQ(CombatNames::StateName(state).c_str(), expected.c_str()) << literals[i];
    }
    EXPECT_TRUE(CombatNames::StateName(State::kCount).IsEmpty());
    EXPECT_EQ(CombatNames::StateLiteral(State::kCount), nullptr);
}
} // namespace
