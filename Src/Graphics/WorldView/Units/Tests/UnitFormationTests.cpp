/*
 * Checks how formations are laid out and how members are given slots. Block and Arc make formation
 * types in code, LayOut turns one into a flat list of floats, and the tests compare such lists
 * with expected values, with one another, with golden tables or across threads. The golden tables
 * are also recomputed by a Python script, so the C++ code is not its own only witness. The slot
 * test calls AssignFormationSlots directly and reuses one table and one request, so its steps
 * depend on the flags set before them.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Units/Tests/UnitArtTestSupport.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitFormationTypes.h"

#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace UnitFormationTests
{
// Pi / 180, to turn degrees into the radians of arcSize: 90 degrees become about 1.5708.
constexpr float kDegrees = 0.017453292519943295f;

// Sets the spacing and leaves the other fields at their defaults. The edge cases rely on this:
// with 9 members the default type has rows of 4, 4 and 1.
UnitFormationType Block(float sx = 2.0f, float sy = 3.0f)
{
    UnitFormationType type;
    type.spacingX = sx;
    type.spacingY = sy;
    type.spacingMultiplier = 1.0f;
    return type;
}

// The angle is passed on without a clamp, so that 5 and 400 degrees reach the layout code as they
// are. Callers that need the automatic row width must set firstRowWidth back to 0.
UnitFormationType Arc(float degrees)
{
    UnitFormationType type = Block(2.0f, 2.0f);
    type.type = UnitFormationKind::RowArc;
    type.arcSize = degrees * kDegrees;
    type.firstRowWidth = 3;
    type.facingBlend = 0.5f;
    return type;
}

struct Layout
{
    std::vector<float> values; // x, y, facing per member
    // Compares bits, not numbers: 0.0 and -0.0 count as different, and equal NaN patterns as
    // equal. The size test comes first so that memcmp cannot read past the shorter list.
    bool operator==(const Layout& other) const
    {
        return values.size() == other.values.size() &&
               std::memcmp(values.data(), other.values.data(), values.size() * sizeof(float)) == 0;
    }
};

// A new table for each call keeps one layout from influencing the next and lets threads call this
// at the same time. The seed has to be set before LayoutMembers, which may use it.
Layout LayOut(const UnitFormationType& type, int32_t count, int32_t seed = -1)
{
    UnitFormationTypeTable table;
    table.SetLayoutSeed(seed);
    // The returned number bounds the loop, not the requested count: 10000 requested members give
    // 64, and -5 gives none.
    const int32_t laid = table.LayoutMembers(count, type, count);
    Layout layout;
    for (int32_t i = 0; i < laid; ++i)
        layout.values.insert(layout.values.end(), {table.Positions()[i].x, table.Positions()[i].y, table.Facings()[i]});
    return layout;
}

TEST(UnitFormation, EdgeCasesOfTheLayout)
{
    // Each check is a lambda, so a failed ASSERT leaves that check alone and the following rows
    // still run.
    const struct
    {
        const char* name;
        std::function<void()> check;
    } rows[] = {
        {"first row width 0 with 9 members is 4",
         [] {
             const UnitFormationType type = Block();
             EXPECT_EQ(UnitFormation::FirstRowWidth(type, 9), 4);
             int32_t ends[8] = {};
             // Row ends are inclusive member indices: rows of 4, 4 and 1 members end at 3, 7 and
             // 8.
             ASSERT_EQ(UnitFormation::ComputeRowEnds(9, type, 9, ends), 3u);
             EXPECT_EQ(ends[0], 3);
             EXPECT_EQ(ends[1], 7);
             EXPECT_EQ(ends[2], 8) << "the last row is not full";
         }},
        {"first row widths of 1 and 11 are kept, 12 is not",
         [] {
             UnitFormationType type = Block();
             type.firstRowWidth = 1;
             EXPECT_EQ(UnitFormation::FirstRowWidth(type, 9), 1);
             type.firstRowWidth = 11;
             EXPECT_EQ(UnitFormation::FirstRowWidth(type, 9), 11);
             type.firstRowWidth = 12;
             // 12 is not cut down to 11; it gives the same width as 0 does, 4 for 9 members.
             EXPECT_EQ(UnitFormation::FirstRowWidth(type, 9), 4);
         }},
        {"an arc of 5 degrees lays out as 10", [] { EXPECT_EQ(LayOut(Arc(5.0f), 7), LayOut(Arc(10.0f), 7)); }},
        {"an arc of 400 degrees lays out as 360", [] { EXPECT_EQ(LayOut(Arc(400.0f), 7), LayOut(Arc(360.0f), 7)); }},
        {"FillArc lays out as Block",
         [] {
             // Jitter, growing rows and block gaps are switched on so that a difference between
             // the two kinds would show in more than the plain grid.
             UnitFormationType block = Block();
             block.memberRandomness = 0.5f;
             block.perRowIncrement = 1;
             block.xBlockSize = 1;
             block.xBlockSpacingCount = 2;
             UnitFormationType fill = block;
             fill.type = UnitFormationKind::FillArc;
             // Both sides need the same seed, since the randomness is above 0.
             EXPECT_EQ(LayOut(block, 12, 77), LayOut(fill, 12, 77));
         }},
        {"randomness 0 does not depend on the generator",
         [] { EXPECT_EQ(LayOut(Block(), 10, 1), LayOut(Block(), 10, 999)); }},
        {"randomness above 0 is reproduced by its seed",
         [] {
             UnitFormationType type = Block();
             type.memberRandomness = 1.0f;
             EXPECT_EQ(LayOut(type, 10, 5), LayOut(type, 10, 5));
             // A different seed has to change at least one bit; otherwise the equality above would
             // also pass if the randomness were ignored.
             EXPECT_FALSE(LayOut(type, 10, 5) == LayOut(type, 10, 6));
         }},
        {"one member stands at (sx / 4, 0)",
         [] {
             const Layout one = LayOut(Block(2.0f, 3.0f), 1);
             ASSERT_EQ(one.values.size(), 3u);
             // With sx = 2 the expected x is 2 / 4 = 0.5.
             EXPECT_FLOAT_EQ(one.values[0], 0.5f);
             EXPECT_FLOAT_EQ(one.values[1], 0.0f);
         }},
        {"one arc member stands on the arc's centre line",
         [] {
             UnitFormationType type = Arc(90.0f);
             type.firstRowWidth = 0;
             type.spacingY = 0.0f;
             const Layout one = LayOut(type, 1);
             ASSERT_EQ(one.values.size(), 3u);
             EXPECT_FLOAT_EQ(one.values[0], 0.0f);
             // A 90 degree arc over a chord of 2 has radius sqrt(2) and rises sqrt(2) - 1 =
             // 0.41421 above the chord. The expected y is minus half of that, about -0.20711.
             EXPECT_NEAR(one.values[1], -0.5f * (std::sqrt(2.0f) - 1.0f), 1e-5f);
         }},
        {"counts are clamped to 0 .. 64",
         [] {
             // 64 members with three floats each make 192 values.
             EXPECT_EQ(LayOut(Block(), 10000).values.size(), 64u * 3u);
             EXPECT_EQ(LayOut(Arc(90.0f), 10000).values.size(), 64u * 3u);
             EXPECT_TRUE(LayOut(Block(), -5).values.empty());
         }},
        {"members beyond 16 arc rows extend the last row",
         [] {
             UnitFormationType type = Arc(120.0f);
             type.firstRowWidth = 1;
             const Layout many = LayOut(type, 64);
             ASSERT_EQ(many.values.size(), 64u * 3u);
             for (float value : many.values)
                 EXPECT_TRUE(std::isfinite(value));
         }},
        {"rows the art makes empty still take members",
         [] {
             UnitFormationType type = Block();
             type.firstRowWidth = 2;
             // The second row would hold 2 - 3 = -1 members. It takes one instead, as do the rows
             // after it, so 20 members need 1 + 18 = 19 rows.
             type.perRowIncrement = -3;
             const Layout layout = LayOut(type, 20);
             ASSERT_EQ(layout.values.size(), 60u);
             int32_t ends[64] = {};
             EXPECT_EQ(UnitFormation::ComputeRowEnds(20, type, 20, ends), 19u);
         }},
        {"rows as long as an int holds lay out",
         [] {
             UnitFormationType type = Block();
             type.firstRowWidth = 11;
             // The second row is 11 + 2000000000 wide, which still fits in 32 bits; one more
             // increment would not. The 40 members end in that second row, 11 in the first and 29
             // in the second.
             type.perRowIncrement = 2000000000;
             type.staggerIncrement = 2000000000;
             type.yOffsetIsCurved = true;
             type.yOffsetIncrement = 1.0f;
             for (float value : LayOut(type, 40).values)
                 EXPECT_TRUE(std::isfinite(value));
             // The huge stagger and the curved offset stay set, so the shrinking rows are laid out
             // together with them.
             type.firstRowWidth = 0;
             type.perRowIncrement = -2000000000;
             EXPECT_EQ(LayOut(type, 64).values.size(), 192u);
         }},
        {"zero spacing puts every member on the origin",
         [] {
             UnitFormationType type = Arc(90.0f);
             type.spacingMultiplier = 0.0f;
             // The loop also covers the facings, so these must be 0 too, although the arc blends
             // them by half.
             for (float value : LayOut(type, 9).values)
                 EXPECT_EQ(value, 0.0f);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

// Five decimals decide whether two tables agree, so differences that vanish in rounding are
// accepted. The sign of a negative zero is still printed: -0.0 becomes -0.00000 and differs from
// 0.00000.
std::string Csv(const Layout& layout)
{
    std::string text = "member,x,y,facing\n";
    for (size_t i = 0; i * 3 < layout.values.size(); ++i)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%zu,%.5f,%.5f,%.5f\n", i, static_cast<double>(layout.values[i * 3]),
                      static_cast<double>(layout.values[i * 3 + 1]), static_cast<double>(layout.values[i * 3 + 2]));
        text += line;
    }
    return text;
}

// One line of the Python oracle's cases: the golden table, the count, the seed and the fields.
std::string OracleCase(const std::string& golden, int32_t count, int32_t seed, const UnitFormationType& type)
{
    // Indexed by the value of the kind, so the order must follow the enum. The % 3 below keeps the
    // index inside the array.
    const char* kinds[] = {"Block", "RowArc", "FillArc"};
    char line[640];
    // Nine significant digits are enough to restore a float exactly, so the script works with the
    // same inputs as the C++ code. The newline at the end lets the cases be joined by appending.
    std::snprintf(
        line, sizeof line,
        "%s %d %d %s SpacingX=%.9g SpacingY=%.9g SpacingMultiplier=%.9g PerRowIncrement=%d "
        "YOffsetIncrement=%.9g StaggerIncrement=%d MemberRandomness=%.9g FirstRowWidth=%d XBlockSize=%d "
        "XBlockSpacingCount=%d YBlockSize=%d YBlockSpacingCount=%d CenterBlockWidth=%d FacingBlend=%.9g "
        "MinimumRadius=%.9g ArcSize=%.9g YOffsetIsCurved=%d\n",
        golden.c_str(), count, seed, kinds[static_cast<uint32_t>(type.type) % 3], static_cast<double>(type.spacingX),
        static_cast<double>(type.spacingY), static_cast<double>(type.spacingMultiplier), type.perRowIncrement,
        static_cast<double>(type.yOffsetIncrement), type.staggerIncrement, static_cast<double>(type.memberRandomness),
        type.firstRowWidth, type.xBlockSize, type.xBlockSpacingCount, type.yBlockSize, type.yBlockSpacingCount,
        type.centerBlockWidth, static_cast<double>(type.facingBlend), static_cast<double>(type.minimumRadius),
        static_cast<double>(type.arcSize), type.yOffsetIsCurved ? 1 : 0);
    return line;
}

TEST(UnitFormation, TheFixtureFormationsMatchTheirGoldenTables)
{
    std::string oracleCases;
    UnitArtDefinitions art;
    AssetObjects::ArtDefSet set;
    // Stops here if the fixture does not merge, since the formations looked up below come from it.
    ASSERT_TRUE(ArtTest::MergeDocuments(UnitArtTest::FixtureDocuments(), set));
    art.Configure(set);
    const struct
    {
        const char* formation;
        int32_t count;
        int32_t seed;
        const char* golden;
    } cases[] = {{"FORM_BLOCK", 7, -1, "FormationBlock7.csv"},
                 {"FORM_ARC", 9, -1, "FormationArc9.csv"},
                 {"FORM_BLOCK", 16, 1234, "FormationBlock16.csv"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.golden);
        const UnitFormationType* type = art.Formations().Find(Platform::HashString(entry.formation));
        ASSERT_NE(type, nullptr);
        // A copy, because Find returns a pointer to const and the jitter must not touch the art.
        UnitFormationType jittered = *type;
        // The -1 cases keep the randomness of the art; the seeded one gets 0.5, so that its table
        // depends on the generator.
        if (entry.seed != -1)
            jittered.memberRandomness = 0.5f;
        const std::string csv = Csv(LayOut(jittered, entry.count, entry.seed));
        const std::string path = std::string(UNITS_TEST_DATA_DIR) + "/" + entry.golden;
        // With the variable set, the table is written before it is read back, so the comparison
        // below then checks little more than the file access. The script's check still tests the
        // new values.
        if (std::getenv("AUREVANT_WRITE_GOLDEN") != nullptr)
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(csv.data(), 1, csv.size(), out);
            std::fclose(out);
        }
        EXPECT_EQ(csv, UnitArtTest::ReadFile(path));
        // Passes the changed type, not the one from the art, so the script sees the same
        // randomness as LayOut did.
        oracleCases += OracleCase(path, entry.count, entry.seed, jittered);
    }

    // The golden tables themselves are recomputed from the formulas in Python.
    const std::string casesPath = "/tmp/aurevant-unit-layouts-" + std::to_string(getpid()) + ".txt";
    {
        // The block closes the stream, which flushes the cases to disk before the script opens the
        // file.
        std::ofstream out(casesPath);
        out << oracleCases;
    }
    const std::string python = WorldViewTest::PythonWith("struct");
    // Without a usable interpreter the test fails instead of passing with the tables unverified.
    ASSERT_FALSE(python.empty());
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " '" UNITS_TEST_FIXTURES_DIR "/unit_formation_layout.py' '" + casesPath + "'", status);
    std::remove(casesPath.c_str());
    EXPECT_EQ(status, 0) << output;
    // The cases have 7 + 9 + 16 = 32 members. Looking for the number catches a script that ends
    // well after checking too few; it must change along with the cases.
    EXPECT_NE(output.find("checked 32"), std::string::npos) << output;
}

TEST(UnitFormation, ASeedGivesByteIdenticalLayoutsOnOneAndOnEightThreads)
{
    UnitFormationType type = Block();
    type.memberRandomness = 0.7f;
    type.perRowIncrement = 1;
    type.yOffsetIsCurved = true;
    type.yOffsetIncrement = 0.3f;
    UnitFormationType arc = Arc(140.0f);
    arc.minimumRadius = 2.0f;
    // Joins the layouts of both formations for 1 to 16 members into one list: 136 members per
    // formation, 816 floats in total. Each count has its own seed, 41 to 56 for run(40).
    auto run = [&](int32_t seed) {
        Layout all;
        for (int32_t count = 1; count <= 16; ++count)
            for (const UnitFormationType* formation : {&type, &arc})
            {
                const Layout one = LayOut(*formation, count, seed + count);
                all.values.insert(all.values.end(), one.values.begin(), one.values.end());
            }
        return all;
    };
    const Layout first = run(40);
    EXPECT_EQ(first, run(40));
    // Each thread writes to its own element and only reads the two shared types, so no lock is
    // needed.
    Layout threaded[8];
    std::vector<std::thread> threads;
    for (Layout& out : threaded)
        threads.emplace_back([&out, &run] { out = run(40); });
    // The results may be read only after the joins, which also order the writes before the
    // comparisons.
    for (std::thread& thread : threads)
        thread.join();
    for (const Layout& out : threaded)
        EXPECT_EQ(out, first);
}

TEST(UnitFormation, SlotsGoToTheNearestLiveMember)
{
    UnitFormationTypeTable table;
    UnitFormationType type = Block(2.0f, 2.0f);
    // Two per row puts the four slots on the corners of a square, which keeps the distances below
    // easy to work out.
    type.firstRowWidth = 2;
    type.canMirrorFrontToBack = true;
    std::vector<ZhqVector3> positions;
    // The request keeps pointers to type and positions, so both must outlive it, and later changes
    // to the type are seen through it.
    UnitFormationSlotRequest request{&type, -1, false, false, &positions};

    // All members out of the formation: nothing changes, no layout is written.
    UnitFormationMember idle[3] = {{100, 2}, {100, 1}, {100, 0}};
    UnitFormation::AssignFormationSlots(table, request, idle);
    EXPECT_EQ(idle[0].slot, 2);
    EXPECT_EQ(idle[2].slot, 0);
    EXPECT_TRUE(positions.empty());

    // Quarter-turned slots: 0 (1, 1), 1 (1, -1), 2 (-1, 1), 3 (-1, -1). Each slot in order
    // takes the live member whose old slot lies nearest; the dead member keeps its slot.
    UnitFormationMember members[4] = {{0, 3}, {0, 2}, {100, 1}, {0, 0}};
    // Slot 0 takes member 3, which already stands there. For slot 1, member 0 is 2 away and member
    // 1 about 2.83, so member 0 gets it; slot 2 goes to member 1. Slot 3 stays free, as three
    // members are live.
    UnitFormation::AssignFormationSlots(table, request, members);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_NEAR(positions[1].x, 1.0f, 1e-5f);
    EXPECT_NEAR(positions[1].y, -1.0f, 1e-5f);
    EXPECT_EQ(members[3].slot, 0);
    EXPECT_EQ(members[0].slot, 1);
    EXPECT_EQ(members[1].slot, 2);
    // The member out of the formation still holds slot 1, which member 0 now has as well, so slot
    // numbers are unique only among live members.
    EXPECT_EQ(members[2].slot, 1);

    // Mirrored front to back, the old slots are matched with x negated.
    UnitFormationMember mirrored[4] = {{0, 3}, {0, 2}, {100, 1}, {0, 0}};
    request.mirrorFrontToBack = true;
    // Negating x moves member 1 from (-1, 1) to (1, 1), exactly slot 0. Member 0 lands on slot 1
    // and member 3 on slot 2 in the same way.
    UnitFormation::AssignFormationSlots(table, request, mirrored);
    EXPECT_EQ(mirrored[1].slot, 0);
    EXPECT_EQ(mirrored[0].slot, 1);
    EXPECT_EQ(mirrored[3].slot, 2);
    // Past 32 members every member still has a bit of its own: mirrored, the 40 members take
    // the 40 slots once each.
    std::vector<UnitFormationMember> crowd(40);
    for (size_t k = 0; k < crowd.size(); ++k)
        crowd[k] = {0, static_cast<int32_t>(k)};
    UnitFormationType wide = Block(2.0f, 2.0f);
    wide.canMirrorFrontToBack = true;
    // No position list is asked for here; the check needs just the slots.
    UnitFormationSlotRequest crowded{&wide, -1, true, false, nullptr};
    UnitFormation::AssignFormationSlots(table, crowded, crowd);
    std::vector<int32_t> taken;
    for (size_t k = 0; k < crowd.size(); ++k)
        taken.push_back(crowd[k].slot);
    // Without this check, an assignment that left each member where it was would also pass the
    // test below.
    EXPECT_NE(taken[0], 0) << "the mirror moves members";
    // Once sorted, the slots must read 0 to 39. A slot given out twice would push another one out
    // and break the sequence.
    std::sort(taken.begin(), taken.end());
    for (size_t k = 0; k < taken.size(); ++k)
        EXPECT_EQ(taken[k], static_cast<int32_t>(k));

    // A formation that cannot flip left to right ignores the request.
    UnitFormationMember flipped[4] = {{0, 3}, {0, 2}, {100, 1}, {0, 0}};
    // The request is reused, so the mirror has to be switched off first. The expected slots are
    // then those of the plain case above.
    request.mirrorFrontToBack = false;
    request.flipLeftToRight = true;
    UnitFormation::AssignFormationSlots(table, request, flipped);
    EXPECT_EQ(flipped[3].slot, 0);
    EXPECT_EQ(flipped[0].slot, 1);
}
} // namespace UnitFormationTests
