// Overlay fills, routes, terrain blends and blend corners.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

using namespace StrategicView;
using namespace SvArt;

// A fill's colour is its 0 to 255 value over 255, then halved, alpha included. The fills of all
// overlays go into one flat list in document order, each carrying the hash of its overlay.
TEST(StrategicViewOverlayFills, HalfStrengthColoursPerFill)
{
    Assets assets;
    const std::string overlays =
        Element("Lens", "",
                Collection("Filled", Element("Red", Rgb("FillColor_RGB", 255, 0, 0) + Int("FillColor_Alpha", 255)) +
                                         Element("Grey", Rgb("FillColor_RGB", 51, 51, 51)) + Element("Bare", ""))) +
        Element("Unfilled", "");
    auto set = MakeSet({Document("Overlay", Collection("Overlays", overlays))}, assets);
    ASSERT_TRUE(set);
    StrategicViewOverlayConsumer consumer;
    consumer.Configure(*set);
    const auto& fills = consumer.Fills();
    // "Bare" holds no values and still makes a fill, while "Unfilled" has no "Filled" collection
    // and adds nothing, which leaves three.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].overlayHash, NameHash("Lens"));
    EXPECT_EQ(fills[2].overlayHash, NameHash("Lens"));
    EXPECT_EQ(fills[0].fillHash, NameHash("Red"));
    const float red[4] = {0.5f, 0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(fills[0].colour[i], red[i]);
    // 51 / 255 is 0.2, halved to 0.1. "Grey" sets no FillColor_Alpha, so its alpha is 0 rather
    // than opaque.
    EXPECT_FLOAT_EQ(fills[1].colour[0], 0.1f);
    EXPECT_FLOAT_EQ(fills[1].colour[3], 0.0f);

    // The "StrategicView" art's collection of that name is not the overlays.
    auto other = MakeSet({Document("StrategicView", Collection("Overlays", overlays))}, assets);
    // The same consumer is configured again, so an empty list also shows that the three earlier
    // fills were dropped.
    consumer.Configure(*other);
    EXPECT_TRUE(consumer.Fills().empty());
}

TEST(StrategicViewRoutes, BothTexturesRequired)
{
    Assets assets;
    const RouteEntry* road = assets.Route("road");
    const RouteEntry* bridge = assets.Route("bridge");
    // "NoBridge" lacks the value altogether, while "UnboundBridge" names "x", for which no asset
    // was made. Both ways of missing a texture must leave the route out.
    const std::string routes = Element("Road", Blp("RouteXLPEntry", "road") + Blp("BridgeXLPEntry", "bridge")) +
                               Element("NoBridge", Blp("RouteXLPEntry", "road")) +
                               Element("UnboundBridge", Blp("RouteXLPEntry", "road") + Blp("BridgeXLPEntry", "x"));
    auto set = MakeSet({Document("StrategicView", Collection("Routes", routes))}, assets);
    ASSERT_TRUE(set);
    StrategicViewRouteConsumer consumer;
    consumer.Configure(*set);
    ASSERT_EQ(consumer.Routes().size(), 1u);
    const StrategicViewRouteArt* found = consumer.Find(NameHash("Road"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->route, road);
    EXPECT_EQ(found->bridge, bridge);
    EXPECT_EQ(consumer.Find(NameHash("NoBridge")), nullptr);
}

TEST(StrategicViewTerrainBlends, SortedByKindLaterFirstAndRebuiltOnReload)
{
    Assets assets;
    // The kinds are deliberately not in ascending order in the document, so the order checked
    // below can come only from sorting.
    assets.Blend("kind2a", 2);
    assets.Blend("kind1", 1);
    assets.Blend("kind2b", 2);
    const RouteEntry* cliff = assets.Route("cliff");
    // The "Unbound" bridge has no XLPEntry; it must drop out of the bridge list without taking its
    // blend with it.
    const std::string both = Collection("Bridges", Element("B", Blp("XLPEntry", "cliff")) + Element("Unbound", "")) +
                             Collection("Cliffs", Element("C", Blp("XLPEntry", "cliff")));
    const std::string empty = Collection("Bridges", "") + Collection("Cliffs", "");
    // A blend needs its own texture and both child collections, though these may be empty: "B" and
    // "C" pass with empty ones, "NoCliffs" fails for lack of the second, and "NoTexture" fails for
    // lack of an entry.
    const std::string blends =
        Element("A", Blp("XLPEntry", "kind2a"), both) + Element("B", Blp("XLPEntry", "kind1"), empty) +
        Element("C", Blp("XLPEntry", "kind2b"), empty) +
        Element("NoCliffs", Blp("XLPEntry", "kind1"), Collection("Bridges", "")) + Element("NoTexture", "", empty);
    auto set = MakeSet(
        {Document("StrategicView",
                  Collection("TerrainBlends", blends) +
                      Collection("TerrainBlendCorners", Element("K1", Blp("XLPEntry", "corner")) + Element("K2", "")))},
        assets);
    ASSERT_TRUE(set);
    StrategicViewTerrainBlendConsumer consumer;
    consumer.Configure(*set);
    const auto& list = consumer.Blends();
    ASSERT_EQ(list.size(), 3u);
    // Lower kinds come first, and within a kind the later element goes first. A (2), B (1), C (2)
    // therefore becomes B, C, A.
    EXPECT_EQ(list[0].nameHash, NameHash("B"));
    EXPECT_EQ(list[1].nameHash, NameHash("C"));
    EXPECT_EQ(list[2].nameHash, NameHash("A"));
    EXPECT_TRUE(list[0].bridges.empty() && list[0].cliffs.empty());
    EXPECT_EQ(list[2].bridges, (std::vector<const RouteEntry*>{cliff}));
    EXPECT_EQ(list[2].cliffs, (std::vector<const RouteEntry*>{cliff}));

    // The corners: one element lacks its entry; the entry "corner" is bound only once it exists.
    StrategicViewTerrainBlendCornersConsumer corners;
    corners.Configure(*set);
    EXPECT_TRUE(corners.Corners().empty());
    const BlendCornersEntry* corner = assets.Corners("corner");
    // Binding again gives the value in the existing set its pointer. The consumer took its list
    // during Configure, so it has to be configured again to see the new corner.
    assets.Bind(*set);
    corners.Configure(*set);
    EXPECT_EQ(corners.Corners(), (std::vector<const BlendCornersEntry*>{corner}));

    auto reloaded = MakeSet(
        {Document("StrategicView", Collection("TerrainBlends", Element("Only", Blp("XLPEntry", "kind1"), empty)))},
        assets);
    consumer.Configure(*reloaded);
    ASSERT_EQ(consumer.Blends().size(), 1u);
    EXPECT_EQ(consumer.Blends()[0].nameHash, NameHash("Only"));
    // The reloaded document has no "TerrainBlendCorners", and a missing collection must empty the
    // list rather than keep the old corner.
    corners.Configure(*reloaded);
    EXPECT_TRUE(corners.Corners().empty());
}
