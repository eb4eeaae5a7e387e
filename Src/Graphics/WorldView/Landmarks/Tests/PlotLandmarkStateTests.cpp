/*
 * Exercises landmark choice per plot, from the layer a single state resolves to up to what a whole
 * grid sends to its sink. A test writes type, visibility or hash fields straight into a plot's
 * state, then calls a refresh, and the grid looks up records through the bound translate object
 * and reports to a recording sink. Assertions then compare the sink's maps, keyed by
 * PlotLandmarkKey, with the shown layer and fence kept in the plot. Nothing reaches the sink until
 * a refresh or a layer visibility call runs, so the field writes have to come first.
 */
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace TranslateFixture;

namespace
{
// What the landmark and fencing systems would hold per plot.
class RecordingSink final : public PlotLandmarkSink
{
public:
    // The landmark and fence maps hold an entry only while something stands on the plot, so a
    // missing key means nothing is there. Suppression and visibility keep the last value sent and
    // are not cleared when the landmark goes.
    std::map<uint64_t, uint32_t> landmarks;
    std::map<uint64_t, uint32_t> fences;
    std::map<uint64_t, int32_t> suppression;
    std::map<uint64_t, int32_t> visibility;
    int32_t contextCalls = 0;

    void SetClutterSuppression(uint64_t key, int32_t value) override { suppression[key] = value; }
    void RemoveLandmark(uint64_t key) override { landmarks.erase(key); }
    void PlaceLandmark(uint64_t key, uint32_t landmark) override { landmarks[key] = landmark; }
    void SetLandmarkVisibility(uint64_t key, int32_t state, float, float) override { visibility[key] = state; }
    void SetLandmarkContext(uint64_t, int32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override
    {
        ++contextCalls;
    }
    // True only if the plot has exactly this fence; a plot holding a different one answers false.
    bool HasFence(uint64_t key, uint32_t fence) const override
    {
        const auto found = fences.find(key);
        return found != fences.end() && found->second == fence;
    }
    void UpdateFence(uint64_t, uint32_t, uint32_t, int32_t, int32_t) override {}
    void AddFence(uint64_t key, uint32_t fence, uint32_t, int32_t, int32_t) override { fences[key] = fence; }
    // The fence id is ignored because the map holds at most one fence per plot.
    void RemoveFence(uint64_t key, uint32_t) override { fences.erase(key); }
    void SetFenceVisibility(uint64_t, uint32_t, int32_t, float, float) override {}

    // Gives 0 for a plot without an entry, so tests can compare with 0u to say that no landmark
    // stands there.
    uint32_t LandmarkAt(int32_t x, int32_t y) const
    {
        const auto found = landmarks.find(PlotLandmarkKey(x, y));
        return found == landmarks.end() ? 0u : found->second;
    }
};

// HUT 0, FARM 1, MINE 2, WALL 3. The mine shows Landmark_MineByFarm next to a farm, else
// Landmark_Mine; the farm only has a landmark next to a hut (index 0: no requirement, so it
// has one everywhere); the wall only next to a mine.
struct LandmarkWorld
{
    // Members are destroyed in reverse order, so the grid goes before the sink and the translate
    // object whose addresses it was bound to. Keep it declared after them.
    FakeCatalog catalog = SmallCatalog();
    FixtureArt art{{"LandmarkImprovements.artdef", "LandmarkFeatures.artdef", "LandmarkResources.artdef"}};
    WorldViewTranslate translate;
    RecordingSink sink;
    PlotLandmarkGrid grid;

    // The art is read before the translate object is configured from it, and the grid is 6 wide
    // and 5 high with no wrapping at the sides.
    LandmarkWorld()
    {
        EXPECT_TRUE(art.Read());
        translate.Configure(art, ReadTypes(catalog));
        grid.Create(6, 5, false);
        grid.Bind(&translate, &sink);
    }

    // Puts an improvement of the given type on a plot with visibility 2, or takes it away with
    // type -1. The neighbours are refreshed as well because their own records can depend on what
    // stands next to them. The plot must lie on the grid, as the result of At is dereferenced
    // unchecked.
    void Improve(int32_t x, int32_t y, int32_t type)
    {
        PlotLandmarkState& state = *grid.At(x, y);
        state.improvementType = type;
        state.improvementVisibility = 2;
        grid.RefreshPlotAndNeighbours(x, y);
    }
};
} // namespace

// The order is park, improvement, feature, resource. A layer that is unseen or has no landmark is
// passed over and the next one is tried, so an improvement without art at visibility 2 still lets
// the feature through. The park row with every visibility at 0 shows that the park hash alone is
// not enough.
TEST(PlotLandmarkStateTest, ResolvePicksTheWinningLayer)
{
    LandmarkWorld world;
    struct Case
    {
        const char* label;
        uint32_t special;
        int32_t improvement, improvementVisibility, feature, featureVisibility, resource, resourceVisibility;
        int32_t expected;
    };
    const uint32_t park = Art("NATIONAL_PARK");
    // Type -1 stands for nothing on that layer. A type may be given as an index or as a type hash:
    // feature 0 and the hash of FEATURE_WOODS both lead to the feature layer.
    const Case cases[] = {
        {"park over everything", park, 2, 2, 0, 2, 0, 2, kLayerNationalPark},
        {"park unseen", park, -1, 0, -1, 0, -1, 0, kLayerNone},
        {"improvement with records", 0, 1, 1, 0, 2, 0, 2, kLayerImprovement},
        {"improvement without art", 0, 0, 2, 0, 2, 0, 2, kLayerFeature},
        {"improvement hidden", 0, 1, 0, -1, 0, 0, 1, kLayerResource},
        {"feature by hash", 0, -1, 0, Type("FEATURE_WOODS"), 1, -1, 0, kLayerFeature},
        {"feature without landmark", 0, -1, 0, 1, 2, 0, 2, kLayerResource},
        {"resource hidden", 0, -1, 0, -1, 0, 0, 0, kLayerNone},
        {"resource without landmark", 0, -1, 0, -1, 0, 1, 2, kLayerNone},
    };
    for (const Case& c : cases)
    {
        // A fresh state for each row keeps values from leaking between cases. It belongs to no
        // grid, so neighbours play no part in the result.
        PlotLandmarkState state;
        state.specialHash = c.special;
        state.improvementType = c.improvement;
        state.improvementVisibility = c.improvementVisibility;
        state.featureType = c.feature;
        state.featureVisibility = c.featureVisibility;
        state.resourceType = c.resource;
        state.resourceVisibility = c.resourceVisibility;
        EXPECT_EQ(state.Resolve(world.translate), c.expected) << c.label;
    }
}

TEST(PlotLandmarkStateTest, AdjacentRecordsFollowTheNeighbours)
{
    LandmarkWorld world;
    // A mine alone: the record without adjacency, with its suppression flag.
    world.Improve(2, 2, 2);
    EXPECT_EQ(world.sink.LandmarkAt(2, 2), Art("Landmark_Mine"));
    EXPECT_EQ(world.sink.suppression[PlotLandmarkKey(2, 2)], 0);
    EXPECT_EQ(world.sink.fences.count(PlotLandmarkKey(2, 2)), 0u);

    // A farm next to it: the neighbour's refresh picks the farm record and its fence.
    int32_t nx = 0, ny = 0;
    // Neighbour fills nx and ny only usefully when it returns true, hence the assertion before
    // they are used.
    ASSERT_TRUE(world.grid.Neighbour(2, 2, 0, nx, ny));
    world.Improve(nx, ny, 1);
    EXPECT_EQ(world.sink.LandmarkAt(nx, ny), Art("Landmark_Farm"));
    EXPECT_EQ(world.sink.LandmarkAt(2, 2), Art("Landmark_MineByFarm"));
    EXPECT_EQ(world.sink.fences[PlotLandmarkKey(2, 2)], Art("Fence_Mine"));
    // The plot remembers the fence it shows, and this has to agree with what the sink was given.
    EXPECT_EQ(world.grid.At(2, 2)->shownFence, Art("Fence_Mine"));

    // The farm goes: back to the plain record, the fence removed.
    world.Improve(nx, ny, -1);
    EXPECT_EQ(world.sink.LandmarkAt(2, 2), Art("Landmark_Mine"));
    EXPECT_EQ(world.sink.fences.count(PlotLandmarkKey(2, 2)), 0u);

    // A wall needs a mine next to it: far from one it keeps layer 1 without a landmark.
    world.Improve(5, 4, 3);
    EXPECT_EQ(world.grid.At(5, 4)->shownLayer, kLayerImprovement);
    EXPECT_EQ(world.sink.LandmarkAt(5, 4), 0u);
    // The lookup gives null because the only mine stands at (2, 2), which is not adjacent to this
    // plot.
    EXPECT_EQ(world.grid.FindImprovementLandmark(5, 4, 3), nullptr);
    ASSERT_TRUE(world.grid.Neighbour(2, 2, 4, nx, ny));
    world.Improve(nx, ny, 3);
    EXPECT_EQ(world.sink.LandmarkAt(nx, ny), Art("Landmark_Wall"));
}

// Visibility values 0, 1 and 2 map to themselves and the other tested values, -1, 3 and 4, map to
// 0. A layer counts as shown by its raw visibility, while the sink receives the mapped state, so
// the two can differ.
TEST(PlotLandmarkStateTest, VisibilityStatesAndLayerVisibility)
{
    const int32_t expected[] = {0, 1, 2, 0, 0};
    for (int32_t v = 0; v < 5; ++v)
        EXPECT_EQ(LandmarkVisibilityState(v), expected[v]) << v;
    EXPECT_EQ(LandmarkVisibilityState(-1), 0);

    LandmarkWorld world;
    PlotLandmarkState& state = *world.grid.At(1, 1);
    state.featureType = 0;
    // Raw visibility 3 is not 0, so the feature layer is shown, yet the state passed on is 0.
    world.grid.SetPlotLayerVisibility(1, 1, kLayerFeature, 3, 0.0f, 1.0f);
    EXPECT_EQ(state.shownLayer, kLayerFeature);
    EXPECT_EQ(world.sink.visibility[PlotLandmarkKey(1, 1)], 0);
    world.grid.SetPlotLayerVisibility(1, 1, kLayerFeature, 2, 0.0f, 1.0f);
    EXPECT_EQ(world.sink.visibility[PlotLandmarkKey(1, 1)], 2);
    EXPECT_EQ(world.sink.LandmarkAt(1, 1), Art("Landmark_Woods"));
    // Raw visibility 0 takes the layer off the plot and removes its landmark, unlike 3 above,
    // which only maps to state 0.
    world.grid.SetPlotLayerVisibility(1, 1, kLayerFeature, 0, 0.0f, 1.0f);
    EXPECT_EQ(state.shownLayer, kLayerNone);
    EXPECT_EQ(world.sink.LandmarkAt(1, 1), 0u);
}

TEST(PlotLandmarkStateTest, NationalParkAnchorByFlatLandWithoutFreshWater)
{
    LandmarkWorld world;
    const uint32_t park = Art("NATIONAL_PARK");
    const int32_t plots[3][2] = {{0, 0}, {1, 0}, {2, 0}};
    // One word for each of the 6 x 5 plots; the three park plots lie in row 0, so their words are
    // 0, 1 and 2. Bits 24 and 25 carry the terrain value and bit 26 the fresh water flag.
    std::vector<uint32_t> words(30, 0);
    words[0] = 3u << 24;                // mountain
    words[1] = (2u << 24) | (1u << 26); // flat but fresh water
    words[2] = 2u << 24;                // the anchor
    for (const auto& plot : plots)
    {
        PlotLandmarkState& state = *world.grid.At(plot[0], plot[1]);
        state.specialHash = park;
        // No improvement type is set here; the park only needs this visibility to be above 0.
        state.improvementVisibility = 2;
        world.grid.RefreshPlotState(plot[0], plot[1]);
    }
    EXPECT_EQ(world.sink.LandmarkAt(2, 0), park);
    // Plot (0, 0) is ruled out as a mountain and (1, 0) by its fresh water, which leaves (2, 0).
    // Only that plot loses its hash and its landmark.
    world.grid.RemoveNationalParkAnchor(plots, 3, words);
    EXPECT_EQ(world.grid.At(0, 0)->specialHash, park);
    EXPECT_EQ(world.grid.At(1, 0)->specialHash, park);
    EXPECT_EQ(world.grid.At(2, 0)->specialHash, 0u);
    EXPECT_EQ(world.sink.LandmarkAt(2, 0), 0u);
}

TEST(PlotLandmarkStateTest, GridKeysNeighboursAndWorldPositions)
{
    PlotLandmarkGrid grid;
    // The last argument turns on wrapping in x. Rows never wrap, so y = 5 gives null even here.
    grid.Create(6, 5, true);
    EXPECT_EQ(grid.At(-1, 2), grid.At(5, 2));
    EXPECT_EQ(grid.At(6, 0), grid.At(0, 0));
    EXPECT_EQ(grid.At(0, 5), nullptr);
    int32_t nx = 0, ny = 0;
    // Direction 1 (-1, 0, 1) from the left edge wraps; direction 0 off the top does not exist.
    ASSERT_TRUE(grid.Neighbour(0, 2, 1, nx, ny));
    EXPECT_EQ(nx, 5);
    EXPECT_EQ(ny, 2);
    EXPECT_FALSE(grid.Neighbour(3, 4, 0, nx, ny));
    PlotLandmarkGrid flat;
    flat.Create(6, 5, false);
    EXPECT_EQ(flat.At(-1, 2), nullptr);
    EXPECT_FALSE(flat.Neighbour(0, 2, 1, nx, ny));

    // q = x - (y >> 1), r = y, s = -q - r; expected values worked out by hand.
    const float rows[4][2] = {{1.5f, 0.0f}, {0.0f, 2.0f}, {-0.5f, 0.25f}, {10.0f, 20.0f}};
    const struct
    {
        int32_t x, y;
        float wx, wy;
    } cases[] = {{0, 0, 10.0f, 20.0f}, {3, 0, 16.0f, 19.25f}, {2, 3, 13.5f, 25.0f}, {5, 4, 18.0f, 26.25f}};
    for (const auto& c : cases)
    {
        float wx = 0, wy = 0;
        PlotEventWorldPosition(c.x, c.y, rows, wx, wy);
        EXPECT_FLOAT_EQ(wx, c.wx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(wy, c.wy) << c.x << "," << c.y;
    }
}
