// The clutter system's plot layers: blocking, suppression, edge masks, visibility fades and
// which patches each change schedules.
#include "App/Engine/PlotMask.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/SplineClutter.h"
#include "Graphics/WorldView/Terrain/Clutter/Tests/ClutterTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace ClutterTests;

namespace ClutterSystemTests
{
// A null patch counts as not pending, so EXPECT_FALSE(Pending(...)) also passes where a slot has
// no patch at all. Check the pointer separately where that difference matters.
bool Pending(const ClutterPatch* patch)
{
    return patch && patch->Has(kClutterPatchPending);
}

// Null gives false here too. The flag is the net result of the slot's state: it is off while the
// layer is disabled, suppressed or blocked by another set on the plot.
bool Enabled(const ClutterPatch* patch)
{
    return patch && patch->Has(kClutterPatchEnabled);
}
} // namespace ClutterSystemTests
using namespace ClutterSystemTests;

TEST(ClutterPlotGrid, SeedsAndNeighboursFollowTheHexLayout)
{
    EXPECT_EQ(ClutterPlotSeed(0, 0), 0u);
    // The seed interleaves the bits of x and y, x on the even bits and y on the odd ones. For x =
    // 3 (bits 0 and 1) that gives 1 + 4, for y = 5 (bits 0 and 2) it gives 2 + 32, so 39 in all.
    EXPECT_EQ(ClutterPlotSeed(3, 5), 1u + 4u + 2u + 32u);
    // All sixteen low bits of one coordinate fill every second bit of the seed, which shows that x
    // and y never share a bit and that two plots in this range cannot get the same seed.
    EXPECT_EQ(ClutterPlotSeed(0xFFFF, 0), 0x55555555u);
    EXPECT_EQ(ClutterPlotSeed(0, 0xFFFF), 0xAAAAAAAAu);
    // Odd rows sit half a plot east: (2, 1) reaches (3, 2) and (2, 2) going north.
    const int64_t expected[6][2] = {{3, 2}, {1, 1}, {3, 0}, {2, 0}, {3, 1}, {2, 2}};
    // The index k is the direction number, and the same number is the bit position in a patch's
    // edgeMask. Changing the order of the directions therefore changes the masks checked in
    // EdgeMasksMarkNeighboursThatBlend.
    for (int32_t k = 0; k < 6; ++k)
    {
        int64_t x, y;
        ClutterNeighbour(2, 1, k, x, y);
        EXPECT_EQ(x, expected[k][0]) << k;
        EXPECT_EQ(y, expected[k][1]) << k;
    }
}

TEST(ClutterPlotGrid, PlotPatchIsEnteredAtItsPlotAndNeighbours)
{
    ClutterMap map(6, 4, false);
    FoliageSet& grass = map.AddSet("Grass");
    map.grid.AddClutter(0, 1, grass.id, 0, true);
    const ClutterPatch* patch = map.Patch(0, 1, 0);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->mode, ClutterMode::Plot);
    EXPECT_EQ(patch->seed, ClutterPlotSeed(0, 1));
    // The shape holds hex coordinates, not column and row. For plot (0, 1) the two happen to be
    // equal.
    EXPECT_FLOAT_EQ(patch->shape.plot.q, 0.0f);
    EXPECT_FLOAT_EQ(patch->shape.plot.r, 1.0f);
    EXPECT_TRUE(patch->Has(kClutterPatchDirty));
    EXPECT_TRUE(Pending(patch));
    // (0, 1)'s neighbours on the map: (0, 2), (1, 2), (1, 1), (0, 0), (1, 0); none west of x = 0.
    ClutterPatch* found[8];
    // (2, 1) is two plots away and must stay empty. (5, 1) is the column that x = -1 would fold
    // to, so a hit there would mean the west neighbour was wrapped on a map that does not wrap.
    for (auto [x, y, entered] : std::initializer_list<std::tuple<int, int, bool>>{{0, 1, true},
                                                                                  {0, 2, true},
                                                                                  {1, 2, true},
                                                                                  {1, 1, true},
                                                                                  {0, 0, true},
                                                                                  {1, 0, true},
                                                                                  {2, 1, false},
                                                                                  {5, 1, false}})
        EXPECT_EQ(map.system.GetPatchesAt(x, y, found, 8), entered ? 1u : 0u) << x << "," << y;
}

// The system's edge cases as one table: each row builds a plot state, changes it, and checks.
TEST(ClutterPlotGrid, EdgeCases)
{
    // The name labels a failure through SCOPED_TRACE, wrap goes to the map's constructor, and run
    // does both the changes and the checks.
    struct Case
    {
        const char* name;
        bool wrap;
        std::function<void(ClutterMap&)> run;
    };
    const Case cases[] = {
        {"a second add changes nothing, even with another set", false,
         [](ClutterMap& m) {
             const uint32_t a = m.AddSet("A").id, b = m.AddSet("B").id;
             m.grid.AddClutter(2, 2, a, 1, true);
             const ClutterPatch* first = m.Patch(2, 2, 1);
             // The slot is already filled and has a patch, so the add is ignored: the set stays A,
             // the patch pointer stays the same and no second record goes live. Putting another
             // set there takes a RemoveClutter first.
             m.grid.AddClutter(2, 2, b, 1, true);
             EXPECT_EQ(m.Patch(2, 2, 1), first);
             EXPECT_EQ(m.grid.GetClutter(2, 2, 1), a);
             EXPECT_EQ(m.system.GetLiveCount(), 1u);
         }},
        {"two sets blocking each other: the lower slot wins", false,
         [](ClutterMap& m) {
             FoliageSet& a = m.AddSet("A");
             FoliageSet& b = m.AddSet("B");
             m.SetBlocks(a, {&b});
             m.SetBlocks(b, {&a});
             // B goes into slot 1 although A was made first, so the outcome shows that the slot
             // number decides and not the order in which the sets were created.
             m.grid.AddClutter(2, 2, b.id, 1, true);
             m.grid.AddClutter(2, 2, a.id, 2, true);
             // Only the two blocking flags are compared, so other flags on the slot do not matter.
             // The winner must be blocking and not itself blocked; without the slot rule both sets
             // would block each other and nothing would show.
             EXPECT_EQ(m.grid.GetSlot(2, 2, 1)->flags & (kClutterSlotBlocking | kClutterSlotBlocked),
                       kClutterSlotBlocking);
             EXPECT_EQ(m.grid.GetSlot(2, 2, 2)->flags & (kClutterSlotBlocking | kClutterSlotBlocked),
                       kClutterSlotBlocked);
             EXPECT_TRUE(Enabled(m.Patch(2, 2, 1)));
             EXPECT_FALSE(Enabled(m.Patch(2, 2, 2)));
         }},
        {"a disabled blocker blocks nothing; enabling it again blocks", false,
         [](ClutterMap& m) {
             FoliageSet& forest = m.AddSet("Forest");
             FoliageSet& grass = m.AddSet("Grass");
             m.SetBlocks(forest, {&grass});
             m.grid.AddClutter(1, 1, grass.id, 0, true);
             // The forest is added with enabled = false. Its slot is filled and its set lists the
             // grass as blocked, yet blocking only takes effect once the layer is enabled.
             m.grid.AddClutter(1, 1, forest.id, 1, false);
             EXPECT_TRUE(Enabled(m.Patch(1, 1, 0)));
             m.grid.SetEnabled(1, 1, 1, true);
             EXPECT_FALSE(Enabled(m.Patch(1, 1, 0)));
             m.grid.SetSuppressed(1, 1, 1, true); // under a district: the grass comes back
             EXPECT_TRUE(Enabled(m.Patch(1, 1, 0)));
             EXPECT_FALSE(Enabled(m.Patch(1, 1, 1)));
         }},
        {"removing a slot that blocked nothing refreshes nothing else", false,
         [](ClutterMap& m) {
             FoliageSet& a = m.AddSet("A");
             // A blends with itself, so the other slot on the plot and the patch at (3, 2) are the
             // ones an overly broad refresh would schedule. The pending count of 1 below rules
             // that out.
             m.SetBlends(a, {&a});
             m.grid.AddClutter(2, 2, a.id, 0, true);
             m.grid.AddClutter(2, 2, a.id, 2, true);
             m.grid.AddClutter(3, 2, a.id, 0, true);
             // Runs the jobs queued by the three adds, so that whatever is pending afterwards
             // comes from the removal alone.
             m.Frame(0.0f);
             ASSERT_EQ(m.system.GetPendingJobCount(), 0u);
             m.grid.RemoveClutter(2, 2, 2);
             EXPECT_EQ(m.system.GetPendingJobCount(), 1u) << "only the removed patch";
             EXPECT_FALSE(Pending(m.Patch(2, 2, 0)));
             EXPECT_FALSE(Pending(m.Patch(3, 2, 0)));
             EXPECT_EQ(m.grid.GetClutter(2, 2, 2), 0u);
             // Removal is finished by a job: the slot is empty at once, but the patch record is
             // given back when the frame runs. Two of the three patches are left after that.
             m.Frame(0.0f);
             EXPECT_EQ(m.system.GetLiveCount(), 2u) << "the record went back to the pool";
         }},
        {"removing a blocker refreshes the plot", false,
         [](ClutterMap& m) {
             FoliageSet& forest = m.AddSet("Forest");
             FoliageSet& grass = m.AddSet("Grass");
             m.SetBlocks(forest, {&grass});
             m.grid.AddClutter(1, 1, grass.id, 0, true);
             m.grid.AddClutter(1, 1, forest.id, 1, true);
             EXPECT_FALSE(Enabled(m.Patch(1, 1, 0)));
             m.grid.RemoveClutter(1, 1, 1);
             EXPECT_TRUE(Enabled(m.Patch(1, 1, 0)));
         }},
        {"suppression outlives the layer it was set on", false,
         [](ClutterMap& m) {
             const uint32_t mine = m.AddSet("Mine").id;
             // Suppression is set while the slot is still empty, so it has to be kept with the
             // slot and not with a patch. It survives both the add and the remove that follow, and
             // only SetSuppressed(..., false) lifts it.
             m.grid.SetSuppressed(4, 1, 2, true);
             m.grid.AddClutter(4, 1, mine, 2, true);
             EXPECT_FALSE(Enabled(m.Patch(4, 1, 2)));
             m.grid.RemoveClutter(4, 1, 2);
             m.grid.AddClutter(4, 1, mine, 2, true);
             EXPECT_FALSE(Enabled(m.Patch(4, 1, 2)));
             m.grid.SetSuppressed(4, 1, 2, false);
             EXPECT_TRUE(Enabled(m.Patch(4, 1, 2)));
         }},
        {"an unchanged visibility starts no fade and schedules nothing", false,
         [](ClutterMap& m) {
             m.grid.AddClutter(2, 2, m.AddSet("A").id, 0, true);
             // The first change takes the plot from 0 to 2 without duration or delay, and the
             // frame runs the job it causes. Only then does the second call, with the same state
             // but a duration of 1, test that an equal state is ignored.
             m.system.OnPlotVisibilityChanged(2, 2, 2, 0.0f, 0.0f);
             m.Frame(0.0f);
             m.system.OnPlotVisibilityChanged(2, 2, 2, 1.0f, 0.0f);
             EXPECT_FALSE(m.Patch(2, 2, 0)->modelFade.active);
             EXPECT_EQ(m.system.GetPendingJobCount(), 0u);
         }},
        {"on a wrapping map x = -1 is the last column", true,
         [](ClutterMap& m) {
             const uint32_t a = m.AddSet("A").id;
             // Columns wrap modulo the width of 6, also for negative values beyond one turn: -1 +
             // 6 = 5 and -7 + 12 = 5. The patch stores the wrapped column, so plotX is 5 and never
             // -1.
             m.grid.AddClutter(-1, 2, a, 0, true);
             EXPECT_EQ(m.grid.GetClutter(5, 2, 0), a);
             EXPECT_EQ(m.grid.GetClutter(-7, 2, 0), a);
             EXPECT_EQ(m.Patch(5, 2, 0)->plotX, 5);
             m.system.OnPlotVisibilityChanged(-1, 2, 2, 1.0f, 0.0f);
             EXPECT_EQ(m.system.GetVisibility(5, 2), 2);
         }},
        {"off the map nothing happens", false,
         [](ClutterMap& m) {
             const uint32_t a = m.AddSet("A").id;
             // The grid gets the 64-bit values as they are and has to test the range before
             // narrowing: the low 32 bits of INT64_MIN are zero, so a check made after the cast
             // would take it for column 0.
             for (auto [x, y] : std::initializer_list<std::pair<int64_t, int64_t>>{
                      {-1, 0}, {6, 0}, {0, -1}, {0, 4}, {INT64_MIN, 0}, {INT64_MAX, INT64_MAX}, {INT_MIN, INT_MAX}})
             {
                 m.grid.AddClutter(x, y, a, 0, true);
                 m.grid.SetSuppressed(x, y, 0, true);
                 m.grid.SetEnabled(x, y, 0, false);
                 m.grid.RemoveClutter(x, y, 0);
                 EXPECT_EQ(m.grid.GetClutter(x, y, 0), 0u);
                 m.system.OnPlotVisibilityChanged(static_cast<int32_t>(x), static_cast<int32_t>(y), 2, 1.0f, 0.0f);
             }
             // Slot numbers -1 and 4 are refused in the same way as plots off the map, even though
             // (1, 1) itself is valid. The live count of 0 covers these two adds and all those in
             // the loop.
             m.grid.AddClutter(1, 1, a, -1, true);
             m.grid.AddClutter(1, 1, a, 4, true);
             m.system.OnPlotVisibilityChanged(1, 1, 7, 1.0f, 0.0f); // no such state
             EXPECT_EQ(m.system.GetLiveCount(), 0u);
             EXPECT_EQ(m.system.GetVisibility(1, 1), 0);
         }},
        {"an unknown set keeps its id and makes no patch; a later add tries again", false,
         [](ClutterMap& m) {
             // AddSet hashes the name in the same way, so this id starts to resolve as soon as the
             // set is added below.
             const uint32_t later = Platform::HashString("Later");
             m.grid.AddClutter(1, 2, later, 1, true);
             EXPECT_EQ(m.grid.GetClutter(1, 2, 1), later);
             EXPECT_EQ(m.Patch(1, 2, 1), nullptr);
             m.AddSet("Later");
             // The slot already holds this id but has no patch, so this is not treated as a
             // duplicate: the lookup runs again and now finds the set. A slot that does have a
             // patch would ignore the call.
             m.grid.AddClutter(1, 2, later, 1, true);
             EXPECT_NE(m.Patch(1, 2, 1), nullptr);
             // Removing a layer whose set made no patch still empties the slot.
             const uint32_t unknown = Platform::HashString("Unknown");
             m.grid.AddClutter(2, 2, unknown, 2, true);
             m.grid.RemoveClutter(2, 2, 2);
             EXPECT_EQ(m.grid.GetClutter(2, 2, 2), 0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClutterMap map(6, 4, c.wrap);
        c.run(map);
    }
}

TEST(ClutterPlotGrid, EdgeMasksMarkNeighboursThatBlend)
{
    ClutterMap map(6, 4, false);
    FoliageSet& forest = map.AddSet("Forest");
    FoliageSet& jungle = map.AddSet("Jungle");
    FoliageSet& rocks = map.AddSet("Rocks"); // no blends: always thins toward its edges
    map.SetBlends(forest, {&jungle});
    // The middle plot is filled first, so its mask can only be right if each later add also
    // refreshes the patches on the neighbouring plots.
    map.grid.AddClutter(2, 1, forest.id, 1, true);
    map.grid.AddClutter(2, 2, forest.id, 1, true); // direction 5
    map.grid.AddClutter(1, 1, jungle.id, 0, true); // direction 1
    map.grid.AddClutter(3, 1, rocks.id, 0, true);  // direction 4: does not blend
    map.grid.AddClutter(2, 0, rocks.id, 2, true);  // direction 3: does not blend
    map.grid.AddClutter(2, 0, forest.id, 0, true); // ... but another slot there does
    // Bits 1, 3 and 5 are set, one for each direction with a blending set. The neighbours use
    // slots 0 and 1 while this patch is in slot 1, so blending looks at all the slots of a
    // neighbour and not just at the same one.
    EXPECT_EQ(map.Patch(2, 1, 1)->shape.plot.edgeMask, 0b101010);
    // Blending is judged from the patch's own set. Rocks lists no blends, so its mask stays 0
    // although the forest is right next to it.
    EXPECT_EQ(map.Patch(3, 1, 0)->shape.plot.edgeMask, 0);
    // Removing a neighbour's clutter clears its bit at the next refresh of the plot.
    map.grid.RemoveClutter(1, 1, 0);
    // Suppressing the forest serves only to refresh its plot, since removing clutter that blocks
    // nothing leaves the neighbours alone. Bit 1 then drops out and bits 3 and 5 stay.
    map.grid.SetSuppressed(2, 1, 1, true);
    EXPECT_EQ(map.Patch(2, 1, 1)->shape.plot.edgeMask, 0b101000);
}

// The states are 0 hidden, 1 revealed and 2 visible. The model is at 1 only when visible and the
// fog-of-war meshes are at 1 only when revealed; a fade runs from the old state's value to the new
// one's.
TEST(ClutterSystem, VisibilityChangesFadeTheOwnPlotAndScheduleCoveringPatches)
{
    ClutterMap map(6, 4, false);
    const uint32_t a = map.AddSet("A").id;
    map.grid.AddClutter(2, 2, a, 0, true);
    map.grid.AddClutter(3, 2, a, 0, true);
    map.Frame(0.0f);
    ClutterPatch* own = map.Patch(2, 2, 0);
    ClutterPatch* neighbour = map.Patch(3, 2, 0);

    // Hidden to visible: the model fades in, the fog-of-war meshes stay out.
    map.system.OnPlotVisibilityChanged(2, 2, 2, 1.0f, 0.5f);
    EXPECT_TRUE(own->modelFade.active);
    EXPECT_FLOAT_EQ(own->modelFade.from, 0.0f);
    EXPECT_FLOAT_EQ(own->modelFade.to, 1.0f);
    EXPECT_FLOAT_EQ(own->fowFade.from, 0.0f);
    EXPECT_FLOAT_EQ(own->fowFade.to, 0.0f);
    // The patch at (3, 2) is entered at (2, 2) because it is a neighbour, but its own plot did not
    // change. It is therefore regenerated and does not fade.
    EXPECT_FALSE(neighbour->modelFade.active);
    EXPECT_TRUE(Pending(neighbour));
    EXPECT_TRUE(neighbour->Has(kClutterPatchDirty));

    // The fade runs over the frames (delay 0.5, duration 1) and keeps the patch pending.
    map.Frame(0.75f);
    // The first 0.5 of the 0.75 is spent on the delay, which leaves 0.25 of a duration of 1. The
    // fade is linear, so its value is 0.25.
    EXPECT_NEAR(own->modelFade.value, 0.25f, 1e-6f);
    EXPECT_TRUE(Pending(own));
    EXPECT_FALSE(Pending(neighbour));
    EXPECT_EQ(map.system.GetPendingJobCount(), 1u);
    // The total is now 1.75, past the end at 0.5 + 1 = 1.5, so the fade stops and no longer keeps
    // the patch pending.
    map.Frame(1.0f);
    EXPECT_FALSE(own->modelFade.active);
    EXPECT_FALSE(Pending(own));
    EXPECT_EQ(map.system.GetPendingJobCount(), 0u);

    // Visible to revealed: the model fades out and the fog-of-war meshes in.
    map.system.OnPlotVisibilityChanged(2, 2, 1, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(own->modelFade.from, 1.0f);
    EXPECT_FLOAT_EQ(own->modelFade.to, 0.0f);
    EXPECT_FLOAT_EQ(own->fowFade.from, 0.0f);
    EXPECT_FLOAT_EQ(own->fowFade.to, 1.0f);
    // Revealed to visible: the fog-of-war meshes start from 1.
    map.system.OnPlotVisibilityChanged(2, 2, 2, 1.0f, 0.0f);
    // No frame has run since the last change, so that fade has not advanced. The new fade still
    // starts from 1, the full value of the state being left, and not from how far the old fade had
    // got.
    EXPECT_FLOAT_EQ(own->fowFade.from, 1.0f);

    // A new local player: every plot takes the value, fog-of-war fades stop, all regenerate.
    map.Frame(5.0f);
    map.system.OnLocalPlayerChanged(0);
    EXPECT_EQ(map.system.GetVisibility(2, 2), 0);
    EXPECT_FALSE(own->fowFade.active);
    EXPECT_TRUE(own->Has(kClutterPatchDirty) && neighbour->Has(kClutterPatchDirty));
    // Each patch is queued once, however many reasons it has to regenerate.
    EXPECT_EQ(map.system.GetPendingJobCount(), 2u);
}

TEST(ClutterSystem, ChangedTerrainPlotsRegenerateThePatchesEnteredThere)
{
    ClutterMap map(6, 4, false);
    const uint32_t a = map.AddSet("A").id;
    map.grid.AddClutter(1, 1, a, 0, true);
    map.grid.AddClutter(4, 2, a, 0, true);
    map.Frame(0.0f);
    Engine::PlotMask mask;
    ASSERT_TRUE(mask.Initialize(6, 4, 0, map.system.GetGrid().worldToHex));
    // Clears the dirty state first, so that the plot marked further down is the only change the
    // system can find.
    mask.ClearDirty();
    // The fixture's services carry no change mask, so a copy with one is loaded a second time. The
    // patches already on the map survive the second Load, as the lookups at the end show.
    ClutterServices services = map.services;
    services.changes = &mask;
    map.system.Load(services);
    map.Frame(0.0f);
    EXPECT_EQ(map.system.GetPendingJobCount(), 0u) << "a clean mask schedules nothing";

    // Marking cube (2, 1) - plot (2, 1) - dirties it and its neighbours, among them (1, 1).
    ASSERT_TRUE(mask.SetMarked(2, 1, true));
    int64_t visits = 0;
    struct Counter
    {
        // The functor keeps a reference to the outside counter, so the total is right even if
        // ForEachPatch works on a copy, and the const call operator may still add to it.
        int64_t& n;
        void operator()(const ClutterPatch& p) const { n += p.Has(kClutterPatchPending); }
    };
    // Update reads the mask, schedules the patches entered at dirty plots and runs their jobs in
    // the same call. The checks read only patch flags, so the other systems of Frame are not
    // needed.
    map.system.Update(0.0f);
    map.system.ForEachPatch(Counter{visits});
    EXPECT_EQ(visits, 0) << "the jobs ran within the update";
    EXPECT_FALSE(map.Patch(1, 1, 0)->Has(kClutterPatchDirty));
    EXPECT_FALSE(map.Patch(4, 2, 0)->Has(kClutterPatchDirty));
}

// The terrain's clutter lines become point-set patches: kind 4 rows of x, y seeded by the
// line's index, kind 3 rows of x, y, height, heading seeded by the index's Wang hash; a
// ridge and a line whose value names no set make none.
TEST(ClutterSystem, FeatureLinesBecomePointSetPatches)
{
    ClutterMap map(8, 6, false);
    // Replaces the hashed id with a plain number, because a line names its set by its value. The
    // fixture's Find compares ids at each lookup, so the change takes effect at once.
    map.AddSet("Cliff").id = 22;
    map.AddSet("Reeds").id = 33;
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(4096));
    const WorldGrid& grid = map.system.GetGrid();
    auto addLine = [&](uint8_t kind, int32_t value, std::initializer_list<std::pair<int32_t, int32_t>> plots) {
        lines.BeginLine(kind, value);
        for (const auto& [x, y] : plots)
        {
            const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, x, y);
            // The values are x, y, height and heading plus one spare. FloatsPerPoint decides how
            // many of them the database takes for the kind, so the same array serves all lines.
            const float point[5] = {centre.x, centre.y, 7.5f, 1.25f, 0.0f};
            lines.AddPoint(point, Engine::TerrainFeaturelineDatabase::FloatsPerPoint(kind));
        }
    };
    addLine(0, 22, {{1, 1}, {2, 1}});
    addLine(4, 22, {{1, 2}, {3, 2}});
    addLine(3, 33, {{5, 4}});
    addLine(4, 99, {{6, 1}});
    const Engine::SplineSet splines(&lines);
    // The result of 3 matches the three lines of kind 3 or 4, including the one with value 99,
    // while only two patches go live. It is not a count of patches.
    EXPECT_EQ(WorldViewInternal::AddSplineClutter(splines, grid, map.system), 3);
    ASSERT_EQ(map.system.GetLiveCount(), 2u);

    std::vector<const ClutterPatch*> patches;
    map.system.ForEachPatch([&](const ClutterPatch& patch) { patches.push_back(&patch); });
    // The indexing relies on ForEachPatch visiting the patches in the order they were made, and
    // the stored pointers on the records staying in place.
    const ClutterPatch& cliff = *patches[0];
    EXPECT_EQ(cliff.mode, ClutterMode::Points);
    EXPECT_EQ(cliff.setId, 22u);
    EXPECT_EQ(cliff.seed, 1u);
    EXPECT_EQ(cliff.shape.points.stride, 2u);
    EXPECT_EQ(cliff.shape.points.count, 2u);
    EXPECT_EQ(cliff.shape.points.heightColumn, kClutterNoColumn);
    EXPECT_EQ(cliff.shape.points.rotationColumn, kClutterNoColumn);
    // The patch's plot is that of the line's first point, (1, 2).
    EXPECT_EQ(cliff.plotX, 1);
    EXPECT_EQ(cliff.plotY, 2);
    ClutterPatch* found[8];
    EXPECT_GE(map.system.GetPatchesAt(2, 2, found, 8), 1u) << "entered at the plots the line crosses";
    const ClutterPatch& reeds = *patches[1];
    EXPECT_EQ(reeds.setId, 33u);
    EXPECT_EQ(reeds.seed, 3329832309u);
    EXPECT_EQ(reeds.shape.points.stride, 4u);
    EXPECT_EQ(reeds.shape.points.heightColumn, 2);
    EXPECT_EQ(reeds.shape.points.rotationColumn, 3);
    // Index 2 is the height in the first row, because the rows are packed with 4 floats each and
    // the height is column 2.
    EXPECT_FLOAT_EQ(reeds.shape.points.rows[2], 7.5f);
    EXPECT_EQ(reeds.plotX, 5);
    EXPECT_EQ(reeds.plotY, 4);
}
