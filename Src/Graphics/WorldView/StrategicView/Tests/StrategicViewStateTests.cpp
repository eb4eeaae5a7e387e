// The strategic view's run state: switched off for world-only games, refused map sizes, the
// seeded variant picks and several games in a row.
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using StrategicView::StrategicViewLoadRecord;
using StrategicView::StrategicViewState;

// Takes the run state through its life, from Init and Load over Update and variant draws to
// ReleaseGame and Shutdown, and checks what each step leaves behind. Colours owns the arrays that
// a load record merely points into, so it has to outlive the Load call that reads them. The colour
// values carry their own index, which lets a test tell exactly which entry came back. Other tests
// compare the seeded variant sequence with a generator of their own and run several games through
// one state.
struct Colours
{
    std::vector<ZhqVector4> primary;
    std::vector<ZhqVector4> secondary;
};

// The index goes into x of the primary and y of the secondary colour: entry 3 is (3, 0.25, 0.5, 1)
// and (0, 3, 0.75, 1). Real entries have w = 1, so a w of 0 marks the fallback for an id outside
// the tables.
Colours MakeColours(uint32_t count)
{
    Colours colours;
    for (uint32_t i = 0; i < count; ++i)
    {
        colours.primary.push_back({float(i), 0.25f, 0.5f, 1.0f});
        colours.secondary.push_back({0.0f, float(i), 0.75f, 1.0f});
    }
    return colours;
}

// The record borrows the vectors' storage, so a temporary must not be kept in it beyond the
// statement. One count covers both arrays, which holds because MakeColours fills them to the same
// length.
StrategicViewLoadRecord MakeRecord(int32_t width, int32_t height, const Colours& colours)
{
    StrategicViewLoadRecord record;
    record.mapWidth = width;
    record.mapHeight = height;
    record.primaryColors = colours.primary.data();
    record.secondaryColors = colours.secondary.data();
    record.colorCount = uint32_t(colours.primary.size());
    return record;
}

// Each call moves the state's generator on, so a second list continues the sequence unless a Load
// came between.
std::vector<uint32_t> DrawVariants(StrategicViewState& state, uint32_t draws)
{
    std::vector<uint32_t> picks;
    for (uint32_t i = 0; i < draws; ++i)
        picks.push_back(state.DrawVariant(7));
    return picks;
}

TEST(StrategicViewStateTest, WorldOnlyGamesSetNothingUp)
{
    auto state = std::make_unique<StrategicViewState>();
    const Colours colours = MakeColours(4);
    state->Init(StrategicViewState::kWorldViewOnly);
    EXPECT_TRUE(state->IsDisabled());
    // Being switched off is not a failure: Load reports success yet leaves no loaded game, no
    // cells and no colours.
    EXPECT_TRUE(state->Load(MakeRecord(20, 10, colours)));
    EXPECT_FALSE(state->IsLoaded());
    EXPECT_TRUE(state->GetGrid().IsEmpty());
    EXPECT_EQ(state->GetColorCount(), 0u);
    // The frame and end-of-game calls are still made when the view is off, so they have to cope
    // with having no game.
    state->Update(1);
    state->ReleaseGame();
    state->Shutdown();

    // The next set-up with both views switches it on again.
    state->Init(2);
    EXPECT_FALSE(state->IsDisabled());
    EXPECT_TRUE(state->Load(MakeRecord(20, 10, colours)));
    EXPECT_EQ(state->GetGrid().GetWidth(), 20);
    // The grid has one row more than the map, 11 for a height of 10, while the width stays the
    // same.
    EXPECT_EQ(state->GetGrid().GetHeight(), 11);
}

TEST(StrategicViewStateTest, RefusedMapSizesLeaveNothingToDraw)
{
    const Colours colours = MakeColours(2);
    const int32_t kMax = StrategicView::StrategicViewCellGrid::kMaxMapSide;
    // Zero and negative sides are tried on each axis, then one past the limit on each. The last
    // case is the largest value on both sides, whose product would not fit in 32 bits.
    const struct
    {
        int32_t width;
        int32_t height;
    } cases[] = {{0, 10},
                 {10, 0},
                 {-1, 10},
                 {10, -5},
                 {kMax + 1, 4},
                 {4, kMax + 1},
                 {std::numeric_limits<int32_t>::min(), 4},
                 {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}};
    for (const auto& size : cases)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        auto state = std::make_unique<StrategicViewState>();
        state->Init(0);
        // A good game first: a refused one must not leave its cells or colours behind.
        ASSERT_TRUE(state->Load(MakeRecord(8, 6, colours)));
        state->Update(1);
        EXPECT_FALSE(state->Load(MakeRecord(size.width, size.height, colours)));
        EXPECT_FALSE(state->IsLoaded());
        EXPECT_TRUE(state->GetGrid().IsEmpty());
        EXPECT_EQ(state->GetColorCount(), 0u);
        // A frame and a release after the refusal must work on the emptied state.
        state->Update(1);
        state->ReleaseGame();
    }
}

TEST(StrategicViewStateTest, EveryLoadRestartsTheVariantSequence)
{
    auto state = std::make_unique<StrategicViewState>();
    const Colours colours = MakeColours(3);
    state->Init(0);
    ASSERT_TRUE(state->Load(MakeRecord(12, 9, colours)));
    const std::vector<uint32_t> first = DrawVariants(*state, 64);
    // 64 numbers have been drawn by now. Without a new seed at Load, the second list would go on
    // from the 65th.
    state->ReleaseGame();
    ASSERT_TRUE(state->Load(MakeRecord(12, 9, colours)));
    EXPECT_EQ(DrawVariants(*state, 64), first);

    // A fresh generator seeded with 42 gives the same sequence, and the picks are not all one.
    Math::TinyMT reference(StrategicViewState::kSeed);
    std::vector<uint32_t> expected;
    // One float is taken for each pick. The lists would drift apart if Load used up a number or
    // DrawVariant took more than one.
    for (uint32_t i = 0; i < 64; ++i)
        expected.push_back(StrategicViewState::PickVariant(reference.NextFloat(), 7));
    EXPECT_EQ(first, expected);
    // Guards against a generator or pick that is stuck: equal lists would also pass if each entry
    // were the same variant.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 64);
}

TEST(StrategicViewStateTest, VariantPicksStayBelowTheCount)
{
    const struct
    {
        float draw;
        uint32_t count;
        // The picks follow draw times count, cut to a whole number: 0.19999 * 5 is just under 1
        // and gives 0, while 0.2 * 5 gives 1. A draw of 1.0 would give 5 and is held at the last
        // index, 4. NaN, negative draws and a count of zero give 0, so a caller with no variants
        // cannot tell that from a real first pick.
        uint32_t pick;
    } cases[] = {{0.0f, 5, 0},
                 {0.19999f, 5, 0},
                 {0.2f, 5, 1},
                 {0.99999994f, 5, 4},
                 {1.0f, 5, 4}, // a draw that rounded up
                 {1.0f, 1, 0},
                 {0.5f, 0, 0}, // no variants
                 {std::numeric_limits<float>::quiet_NaN(), 3, 0},
                 {-0.5f, 3, 0},
                 {0.99999994f, 1000, 999}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << entry.draw << " of " << entry.count);
        EXPECT_EQ(StrategicViewState::PickVariant(entry.draw, entry.count), entry.pick);
    }
}

TEST(StrategicViewStateTest, GamesInARowKeepOnlyTheirOwnColoursAndSize)
{
    auto state = std::make_unique<StrategicViewState>();
    state->Init(0);
    const Colours four = MakeColours(4);
    ASSERT_TRUE(state->Load(MakeRecord(84, 54, four)));
    for (int frame = 0; frame < 10; ++frame)
        state->Update(uint32_t(frame & 1));
    EXPECT_EQ(state->GetMapWidth(), 84);
    EXPECT_EQ(state->GetColorCount(), 4u);
    // Index 3 is the last of four entries, so this reads the end of the table.
    EXPECT_EQ(state->GetPrimaryColor(3).x, 3.0f);
    EXPECT_EQ(state->GetSecondaryColor(2).y, 2.0f);
    // Ids outside the tables read black rather than past them.
    EXPECT_EQ(state->GetPrimaryColor(4).w, 0.0f);
    EXPECT_EQ(state->GetSecondaryColor(-1).w, 0.0f);
    state->ReleaseGame();
    EXPECT_FALSE(state->IsLoaded());
    EXPECT_EQ(state->GetMapHeight(), 0);
    EXPECT_EQ(state->GetColorCount(), 0u);

    const Colours two = MakeColours(2);
    // Smaller than the game before in map and colours, so anything left over from the 84 x 54 game
    // would show in the sizes below.
    ASSERT_TRUE(state->Load(MakeRecord(10, 8, two)));
    for (int frame = 0; frame < 10; ++frame)
        state->Update(1);
    EXPECT_EQ(state->GetGrid().GetWidth(), 10);
    EXPECT_EQ(state->GetGrid().GetHeight(), 9);
    EXPECT_EQ(state->GetColorCount(), 2u);
    // Id 3 was valid in the first game; now it must give the fallback and not the old colour.
    EXPECT_EQ(state->GetPrimaryColor(3).w, 0.0f);

    // No colour arrays: the game's players draw without owner colours.
    StrategicViewLoadRecord bare = MakeRecord(5, 5, two);
    // Only the primary array is missing; the record still has a count of 2 and secondary colours.
    // The expected count of 0 means that the two tables are used together or not at all.
    bare.primaryColors = nullptr;
    // Loaded straight over the running game, without ReleaseGame, so Load itself has to replace
    // what the previous one set up.
    ASSERT_TRUE(state->Load(bare));
    EXPECT_EQ(state->GetColorCount(), 0u);
    // Shutdown also comes without ReleaseGame and must empty the grid by itself.
    state->Shutdown();
    EXPECT_TRUE(state->GetGrid().IsEmpty());
}
} // namespace
