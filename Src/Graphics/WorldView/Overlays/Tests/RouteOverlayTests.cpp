// The trade-route ribbons: the curve they follow, the paths the records store, the build job's
// hand-over, and their draws.
#include "Graphics/WorldView/Overlays/RouteOverlay.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace RouteOverlayTests
{
namespace
{
using Routes::RouteMesh;
using Routes::RoutePath;
using Routes::RouteVertex;

// The control points shared by the curve test and the ribbon test, which passes the same four to
// PathOf.
constexpr float kPoints[4][2] = {{0.0f, 0.0f}, {100.0f, 50.0f}, {200.0f, -30.0f}, {260.0f, 40.0f}};

// Builds a path by hand, without the overlay, for the builder tests. The points have to fit the
// path's fixed room. The segment length of 50 is what the texture repeat is divided by.
RoutePath PathOf(std::initializer_list<std::pair<float, float>> points, float width = 10.0f)
{
    RoutePath path;
    for (const auto& [x, y] : points)
    {
        path.points[path.pointCount][0] = x;
        path.points[path.pointCount][1] = y;
        ++path.pointCount;
    }
    path.width = width;
    path.segmentLength = 50.0f;
    return path;
}

uint64_t Key(int32_t x, int32_t y)
{
    return BorderTestFixture::Map::Key(x, y);
}

// The colour table of the fixture map: index 1 is green.
const std::vector<float> kColours = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f};

// An overlay created on the fixture map with a table of two colours. Tests post routes, then call
// Update to start a build and FlushUpdate to finish it and take over the ribbons.
class RouteOverlayTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        overlay.Init();
        overlay.Load();
        overlay.Create(BorderTestFixture::HexToWorld(), kColours.data(), 2);
    }
    // Shutdown runs while the renderer is still up. The texture resolver is static and would
    // outlive this overlay, so it is cleared to keep one test's resolver out of the next.
    void TearDown() override
    {
        overlay.Shutdown();
        overlay.Init();
        RouteOverlay::SetTextureResolver(nullptr);
        WorldViewRendererTest::TearDown();
    }
    // The record only points at the plots, and the vector behind it is gone once this returns.
    void Post(std::vector<uint64_t> plots, int32_t colour = 1)
    {
        overlay.SetRoutePath({colour, static_cast<uint32_t>(plots.size()), plots.data()});
    }
    RouteOverlay overlay;
};
} // namespace

// The curve every ribbon follows, against the cubic Hermite basis evaluated in Python for the
// tangent rule the builder uses (doubled chords at the ends, neighbours' chords inside).
TEST(RouteCurveTest, TheHermiteSplineMatchesThePythonEvaluation)
{
    HermiteSpline curve;
    for (int i = 0; i < 4; ++i)
    {
        // The neighbours are clamped at the ends: key 0 uses points 0 and 1, key 3 uses points 2
        // and 3.
        const int a = i == 0 ? 0 : i - 1, b = i == 3 ? 3 : i + 1;
        // An end has a chord on one side only, so it is doubled to match the two-step chords
        // inside. Key 0 gets 2 * (100, 50) = (200, 100) and key 1 gets P2 - P0 = (200, -30).
        const float s = (i == 0 || i == 3) ? 2.0f : 1.0f;
        curve.AddKey({kPoints[i][0], kPoints[i][1]},
                     {s * (kPoints[b][0] - kPoints[a][0]), s * (kPoints[b][1] - kPoints[a][1])});
    }
    // The parameter is spread evenly over the three segments, not by distance. 0.25 is thus three
    // quarters into the first one, where x = 0.046875 * 200 + 0.84375 * 100 - 0.140625 * 200 =
    // 65.625.
    const float table[][3] = {
        {0.0f, 0.0f, 0.0f},
        {0.125f, 43.359375f, 33.1054688f},
        {0.25f, 65.625f, 51.09375f},
        {0.375f, 121.25f, 43.828125f},
        {0.5f, 155.0f, 7.5f},
        {0.625f, 183.125f, -26.015625f},
        {0.75f, 226.25f, -27.03125f},
        {0.875f, 237.5f, -3.53515625f},
        {1.0f, 260.0f, 40.0f},
        // Outside [0, 1] the parameter takes the nearer end.
        {-0.5f, 0.0f, 0.0f},
        {1.5f, 260.0f, 40.0f},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row[0]);
        const ZhqVector2 p = curve.Evaluate(row[0]);
        EXPECT_NEAR(p.x, row[1], 1e-4);
        EXPECT_NEAR(p.y, row[2], 1e-4);
    }
}

TEST(RouteBuilderTest, RibbonsStraddleTheCurveAtHalfTheirWidth)
{
    const RoutePath path = PathOf({{0.0f, 0.0f}, {100.0f, 50.0f}, {200.0f, -30.0f}, {260.0f, 40.0f}});
    RouteMesh mesh;
    ASSERT_TRUE(Routes::RouteBuilder::BuildMesh(path, 0, mesh));
    // The expected centre line is built separately, with the same tangent rule, so the ribbon is
    // checked against the curve and not against its own output.
    HermiteSpline curve;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t a = i == 0 ? 0 : i - 1, b = i == 3 ? 3 : i + 1;
        const float s = (i == 0 || i == 3) ? 2.0f : 1.0f;
        curve.AddKey({kPoints[i][0], kPoints[i][1]},
                     {s * (kPoints[b][0] - kPoints[a][0]), s * (kPoints[b][1] - kPoints[a][1])});
    }
    const std::vector<RouteVertex>& v = *mesh.vertices;
    ASSERT_GE(v.size(), 6u);
    ASSERT_EQ(v.size() % 2, 0u);
    // Each sample gives two vertices and each gap between samples two triangles. Six vertices are
    // three samples with two gaps, which makes 4 = 6 - 2 triangles.
    EXPECT_EQ(mesh.triangleCount, v.size() - 2);
    EXPECT_EQ(v.front().u, 0.0f);
    EXPECT_EQ(v.back().u, 1.0f);
    for (size_t k = 0; k < v.size(); k += 2)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(v[k].u, v[k + 1].u);
        EXPECT_EQ(v[k].v, 0.0f);
        EXPECT_EQ(v[k + 1].v, 1.0f);
        if (k > 0)
        {
            // u has to grow strictly from pair to pair, as two samples at the same place would
            // leave a quad without area.
            EXPECT_GT(v[k].u, v[k - 2].u);
        }
        // u is also the curve parameter of the sample, which is why the centre of a pair can be
        // looked up with it.
        const ZhqVector2 centre = curve.Evaluate(v[k].u);
        EXPECT_NEAR((v[k].x + v[k + 1].x) / 2.0f, centre.x, 1e-4);
        EXPECT_NEAR((v[k].y + v[k + 1].y) / 2.0f, centre.y, 1e-4);
        // The two sides lie the full width of 10 apart, 5 on either side of the centre.
        EXPECT_NEAR(std::hypot(v[k].x - v[k + 1].x, v[k].y - v[k + 1].y), 10.0f, 1e-3);
        for (int side = 0; side < 2; ++side)
        {
            // Bounds 0 is the smallest x and bounds 3 the largest y, so each vertex has to lie on
            // the inner side of both.
            EXPECT_LE(mesh.bounds[0], v[k + side].x);
            EXPECT_GE(mesh.bounds[3], v[k + side].y);
        }
    }
    const std::vector<uint16_t>& indices = *mesh.indices;
    ASSERT_EQ(indices.size(), 3u * mesh.triangleCount);
    // The first quad lies between the pairs 0, 1 and 2, 3 and is split along the diagonal from 0
    // to 3.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
    // L = 2 |P1 - P0| + |P2 - P0| + |P3 - P1| + 2 |P3 - P2|, over the art's 50.
    const float length = 2.0f * std::hypot(100.0f, 50.0f) + std::hypot(200.0f, -30.0f) + std::hypot(160.0f, -10.0f) +
                         2.0f * std::hypot(60.0f, 70.0f);
    // The length is the sum of the four tangent lengths, not the measured curve: 223.61 + 202.24 +
    // 160.31 + 184.39 = 770.55, which gives about 15.41 repeats.
    EXPECT_NEAR(mesh.textureRepeat, length / 50.0f, 1e-3);
    // The vertex and index lists are held through pointers, so a mesh that was built has to be
    // released by hand.
    Routes::ReleaseMesh(mesh);
}

TEST(RouteBuilderTest, ShortAndArtlessPaths)
{
    // Two points: at least two samples, four vertices and two triangles.
    RouteMesh two;
    ASSERT_TRUE(Routes::RouteBuilder::BuildMesh(PathOf({{0.0f, 0.0f}, {64.0f, 0.0f}}), 0, two));
    EXPECT_GE(two.vertices->size(), 4u);
    EXPECT_EQ(two.triangleCount, 2u);
    Routes::ReleaseMesh(two);
    // No art: width 0 makes a degenerate ribbon, segment length 0 an endless repeat.
    RoutePath artless = PathOf({{0.0f, 0.0f}, {64.0f, 0.0f}, {128.0f, 55.0f}}, 0.0f);
    // A positive length divided by a float 0 gives infinity, which the check below accepts as the
    // result for a path without art.
    artless.segmentLength = 0.0f;
    RouteMesh flat;
    ASSERT_TRUE(Routes::RouteBuilder::BuildMesh(artless, 0, flat));
    for (size_t k = 0; k < flat.vertices->size(); k += 2)
    {
        // Exact equality is right here: with width 0 nothing is added to the centre on either
        // side, so the two vertices of a pair coincide.
        EXPECT_EQ((*flat.vertices)[k].x, (*flat.vertices)[k + 1].x);
        EXPECT_EQ((*flat.vertices)[k].y, (*flat.vertices)[k + 1].y);
    }
    EXPECT_TRUE(std::isinf(flat.textureRepeat));
    Routes::ReleaseMesh(flat);
    RouteMesh none;
    // A single point has no direction and no second sample, so the builder reports failure and
    // there is no mesh to release.
    EXPECT_FALSE(Routes::RouteBuilder::BuildMesh(PathOf({{5.0f, 5.0f}}), 0, none));
}

TEST(RouteBuilderTest, ACurveLongerThanTheBuffersIsCapped)
{
    RouteMesh mesh;
    // The points lie about ten million units apart, enough to ask for more samples than the
    // buffers hold.
    ASSERT_TRUE(Routes::RouteBuilder::BuildMesh(PathOf({{0.0f, 0.0f}, {1.0e7f, 3.0e6f}, {2.0e7f, -1.0e6f}}), 0, mesh));
    EXPECT_LE(mesh.vertices->size(), 2u * Routes::kMaxSamples);
    // Indices have 16 bits, so the cap on samples also has to keep the last vertex within their
    // reach. The largest index may at most name that vertex.
    EXPECT_LE(*std::max_element(mesh.indices->begin(), mesh.indices->end()), mesh.vertices->size() - 1);
    Routes::ReleaseMesh(mesh);
}

TEST_F(RouteOverlayTest, PathsAreKeyedByTheirEndsAndCrossTheSeamContinuously)
{
    Post({Key(1, 1), Key(2, 1), Key(3, 2)});
    // Only the first and last plots match the route before, and that is enough to replace it. The
    // new points and their count take the place of the old ones.
    Post({Key(1, 1), Key(1, 2), Key(2, 2), Key(3, 2)});
    ASSERT_EQ(overlay.GetPaths().size(), 1u) << "same ends replace the stored path";
    EXPECT_EQ(overlay.GetPaths()[0].pointCount, 4u);
    // The key packs first column, first row, last column and last row, one byte each. From (1, 1)
    // to (3, 2) that is 0x01010302.
    EXPECT_EQ(overlay.GetPaths()[0].key, ((1u * 256 | 1u) * 256 | 3u) * 256 | 2u);
    EXPECT_TRUE(overlay.IsRebuildRequested());

    // Westward over the seam of a 10-wide map (1, 0, 9, 8), then eastward back (8, 9, 0).
    struct Case
    {
        std::vector<int32_t> columns;
        float step; // world x between successive points
    } cases[] = {{{1, 0, 9, 8}, -64.0f}, {{8, 9, 0, 1}, 64.0f}};
    for (const Case& c : cases)
    {
        std::vector<uint64_t> plots;
        for (int32_t x : c.columns)
            plots.push_back(Key(x, 2));
        Post(plots);
        // The two cases run between the same plots in opposite directions. Their keys differ, so
        // each adds a path of its own and the newest one is at the back.
        const RoutePath& path = overlay.GetPaths().back();
        for (uint32_t i = 1; i < path.pointCount; ++i)
        {
            // Columns 1, 0, 9, 8 are stored as if they were 1, 0, -1, -2. A jump from 0 to 9 would
            // show as +576 instead of -64.
            EXPECT_FLOAT_EQ(path.points[i][0] - path.points[i - 1][0], c.step) << i;
            EXPECT_FLOAT_EQ(path.points[i][1], path.points[0][1]);
        }
    }
    // Built, the westward route is one short ribbon that leaves the map at its west edge.
    overlay.Update(0);
    // Finishes the build that Update started, so that the meshes can be looked at.
    overlay.FlushUpdate(0);
    const uint32_t west = ((1u * 256 | 2u) * 256 | 8u) * 256 | 2u;
    const auto mesh = std::find_if(overlay.GetMeshes().begin(), overlay.GetMeshes().end(),
                                   [&](const RouteMesh& m) { return m.key == west; });
    ASSERT_NE(mesh, overlay.GetMeshes().end());
    EXPECT_LT(mesh->bounds[0], 0.0f);
    // The points span three hexes, 192 units, and the limit of four leaves room for the ribbon's
    // width. A ribbon drawn the long way across the map would be far over it.
    EXPECT_LT(mesh->bounds[2] - mesh->bounds[0], 4 * 64.0f);
}

TEST_F(RouteOverlayTest, ColoursComeFromTheTableAndRecordsAreBounded)
{
    // The table has two entries, so index 2 is the first one past its end. That index and -1 both
    // fall back to opaque white.
    struct Case
    {
        int32_t index;
        float colour[4];
    } cases[] = {{1, {0.0f, 1.0f, 0.0f, 0.5f}}, {2, {1.0f, 1.0f, 1.0f, 1.0f}}, {-1, {1.0f, 1.0f, 1.0f, 1.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // The ends are the same in each case, so the stored path is replaced and has to take the
        // new colour with it.
        Post({Key(0, 0), Key(1, 0)}, c.index);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(overlay.GetPaths().back().colour[i], c.colour[i]);
    }
    // One plot adds nothing; more than a record's room is cut to it.
    const size_t before = overlay.GetPaths().size();
    // One plot has no second end to form a ribbon with, so the record is dropped before it is
    // stored.
    Post({Key(4, 4)});
    EXPECT_EQ(overlay.GetPaths().size(), before);
    std::vector<uint64_t> plots;
    // 100 plots are more than a path holds. The record is shortened and not refused, and the count
    // stops at kMaxPathPoints.
    for (int32_t i = 0; i < 100; ++i)
        plots.push_back(Key(i % 8, i / 8));
    Post(plots);
    EXPECT_EQ(overlay.GetPaths().back().pointCount, Routes::kMaxPathPoints);
}

TEST_F(RouteOverlayTest, PathsPostedDuringABuildWaitAndGoTogether)
{
    Post({Key(0, 0), Key(1, 0), Key(2, 1)});
    // Pretend a build is running: the update neither waits nor hands anything over.
    overlay.GetBuilder()->inFlight.store(1);
    // With a build counted as in flight the request has to survive this call, or the route posted
    // above would never be built.
    overlay.Update(0);
    Post({Key(3, 3), Key(4, 3)});
    overlay.Update(0);
    EXPECT_TRUE(overlay.IsRebuildRequested());
    EXPECT_TRUE(overlay.GetBuilder()->pending.empty());
    overlay.GetBuilder()->inFlight.store(0);
    // With the count back at 0 this update hands over both waiting paths in one build, which is
    // why two meshes come out.
    overlay.Update(0);
    EXPECT_FALSE(overlay.IsRebuildRequested());
    overlay.FlushUpdate(0);
    EXPECT_FALSE(overlay.IsUpdating());
    ASSERT_EQ(overlay.GetMeshes().size(), 2u);
    for (const RouteMesh& mesh : overlay.GetMeshes())
        EXPECT_EQ(mesh.needsUpload, 0u);
    // A later build replaces the ribbons instead of adding to them.
    Post({Key(0, 0), Key(2, 2), Key(2, 1)});
    // The new route runs from (0, 0) to (2, 1) like the first one, so there are still two paths.
    // Three or four meshes would mean that a path or the old ribbons had been added to and not
    // replaced.
    overlay.Update(0);
    overlay.FlushUpdate(0);
    EXPECT_EQ(overlay.GetMeshes().size(), 2u);
    EXPECT_TRUE(overlay.GetBuilder()->retired.empty()) << "the replaced ribbons are released at the takeover";
}

TEST_F(RouteOverlayTest, ClearRoutesDuringABuildWaitsForIt)
{
    // Counted before any ribbon exists, so reaching the same number after the clear shows that
    // each buffer made by the build was released.
    const int64_t liveBuffers = Graphics::Renderer::GetLiveBufferCount();
    // Six routes with different rows have six different keys, so the build has several ribbons to
    // make when the clear comes in.
    for (int32_t y = 0; y < 6; ++y)
        Post({Key(0, y), Key(3, y), Key(6, y), Key(9, y)});
    overlay.Update(0);
    overlay.ClearRoutes();
    EXPECT_FALSE(overlay.IsUpdating());
    EXPECT_TRUE(overlay.GetMeshes().empty());
    EXPECT_TRUE(overlay.GetPaths().empty());
    EXPECT_TRUE(overlay.GetBuilder()->meshes.empty());
    // The ready mark has to fall together with the meshes. Left set, it would make the next Update
    // take over results that were just cleared.
    EXPECT_EQ(overlay.GetBuilder()->resultsReady, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers);
    // Nothing is left to take over.
    overlay.Update(0);
    EXPECT_TRUE(overlay.GetMeshes().empty());
}

TEST_F(RouteOverlayTest, ASecondGameWithoutALoadBuildsItsRoutes)
{
    Post({Key(0, 0), Key(1, 0)});
    overlay.Shutdown();
    EXPECT_TRUE(overlay.GetPaths().empty());
    // Created again without Init or Load, as those belong to the program's start and not to each
    // game.
    overlay.Create(BorderTestFixture::HexToWorld(), kColours.data(), 2);
    Post({Key(2, 2), Key(3, 2), Key(4, 3)});
    overlay.Update(0);
    overlay.FlushUpdate(0);
    // Only the second game's route is built: the path posted before the shutdown does not come
    // back.
    EXPECT_EQ(overlay.GetMeshes().size(), 1u);
}

TEST_F(RouteOverlayTest, ArtSetsTheRibbonAndDrawsScrollTheTexture)
{
    // The result is 7 only when the fields contain SplineTexture, so seeing 7 later proves that
    // the route element's own fields were passed in.
    RouteOverlay::SetTextureResolver([](const AssetObjects::ValueSet& fields) -> uint16_t {
        return fields.FindValue("SplineTexture") != nullptr ? 7 : 0;
    });
    const std::string texture = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Ribbon\"/>"
                                "<m_XLPClass text=\"Overlay\"/><m_XLPPath text=\"o.xlp\"/><m_BLPPackage text=\"o\"/>"
                                "<m_LibraryName text=\"Overlay\"/><m_ParamName text=\"SplineTexture\"/></Element>";
    const std::string trade = ArtTest::ElementXml("TradeRoute", texture + ArtTest::FloatXml("SplineWidth", 12.0f) +
                                                                    ArtTest::FloatXml("SplineScrollSpeed", 2.0f) +
                                                                    ArtTest::FloatXml("SplineSegmentLength", 64.0f));
    AssetObjects::ArtDefSet set;
    // The art sits two levels down: the Routes element of the Overlays collection has a child
    // collection SplineBorder, and that one holds TradeRoute.
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("Overlay",
                                 ArtTest::CollectionXml("Overlays", "<Element><m_ChildCollections>" +
                                                                        ArtTest::CollectionXml("SplineBorder", trade) +
                                                                        "</m_ChildCollections><m_Name text=\"Routes\"/>"
                                                                        "<m_Fields><m_Values/></m_Fields></Element>"))},
        set));
    overlay.ConfigureArt(*set.FindCollection("Overlay", "Overlays"));
    EXPECT_EQ(overlay.GetSplineTexture(), 7u);
    EXPECT_FLOAT_EQ(overlay.GetRibbonWidth(), 12.0f);
    EXPECT_FLOAT_EQ(overlay.GetScrollSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(overlay.GetSegmentLength(), 64.0f);

    Post({Key(1, 1), Key(2, 1), Key(3, 2)});
    overlay.Update(0);
    overlay.FlushUpdate(0);
    ASSERT_EQ(overlay.GetMeshes().size(), 1u);
    const float repeat = overlay.GetMeshes()[0].textureRepeat;
    Graphics::CommandStream* stream = overlay.CreateCommandStream();
    ASSERT_NE(stream, nullptr);
    OverlayRenderContext context;
    context.stream = stream;
    context.target = 2;
    // Each drawn frame scrolls by speed times time, 2 * 0.5 = 1.
    context.deltaTime = 0.5f;
    struct Frame
    {
        float rect[4];
        size_t draws;
        float scroll;
    } frames[] = {{{-1e6f, -1e6f, 1e6f, 1e6f}, 1, 1.0f},
                  {{5000.0f, 5000.0f, 6000.0f, 6000.0f}, 0, 0.0f},
                  {{-1e6f, -1e6f, 1e6f, 1e6f}, 1, 2.0f}};
    // The middle view lies far from the route and culls it. The third frame then shows whether the
    // scroll stood still meanwhile: 2 if it did, 3 if it did not.
    for (const Frame& f : frames)
    {
        std::memcpy(context.viewRect, f.rect, sizeof f.rect);
        // A record is returned for the culled frame as well. Its set is there but holds no draws,
        // which is why one set is expected each time.
        EXPECT_NE(overlay.Render(context), Graphics::kNoRecord);
        stream->SubmitAll();
        const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        ASSERT_EQ(frame.sets.size(), 1u);
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, RouteOverlay::kProgram), std::vector<uint16_t>{})
            << "the draws name an instance of the program";
        EXPECT_EQ(frame.sets[0].name, "WorldView Route Overlay");
        EXPECT_EQ(frame.sets[0].record.surface.pipelineTemplate, RouteOverlay::kPass);
        size_t draws = 0;
        for (const auto& range : frame.sets[0].ranges)
            for (const auto& draw : range.draws)
            {
                ++draws;
                const Graphics::DrawState& state =
                    static_cast<const Graphics::CommandStreamD3D12*>(stream)
                        ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                EXPECT_EQ(state.shaderPackage, RouteOverlay::kProgram);
                EXPECT_EQ(state.textures[0], 7u);
                EXPECT_EQ(state.primitiveCount, overlay.GetMeshes()[0].triangleCount);
                ASSERT_EQ(draw.constants.size(), 32u);
                // Six of the block's eight floats are checked: the first four are the route's
                // colour, here green 1 and alpha 0.5 from table entry 1, followed by the scroll
                // and the texture repeat.
                float block[6];
                std::memcpy(block, draw.constants.data(), sizeof block);
                EXPECT_EQ(block[1], 1.0f);
                EXPECT_EQ(block[3], 0.5f);
                // Only drawn frames scroll: the culled one adds nothing.
                EXPECT_FLOAT_EQ(block[4], f.scroll);
                EXPECT_FLOAT_EQ(block[5], repeat);
            }
        EXPECT_EQ(draws, f.draws);
        // Ending the frame inside the loop keeps the sets of one pass from showing up in the next
        // one's reading.
        Graphics::EndCommandFrame();
    }
    // The stream came from CreateCommandStream and is the test's to destroy.
    Graphics::CommandStream::Destroy(stream);
}
TEST_F(RouteOverlayTest, ArtValuesThatAreNoNumbersCountAsZero)
{
    RouteOverlay::SetTextureResolver([](const AssetObjects::ValueSet& fields) -> uint16_t {
        return fields.FindValue("SplineTexture") != nullptr ? 7 : 0;
    });
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::string texture = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Ribbon\"/>"
                                "<m_XLPClass text=\"Overlay\"/><m_XLPPath text=\"o.xlp\"/><m_BLPPackage text=\"o\"/>"
                                "<m_LibraryName text=\"Overlay\"/><m_ParamName text=\"SplineTexture\"/></Element>";
    // Each field gets a different kind of value: not a number, positive infinity and negative
    // infinity. A check for only one of them would let another through.
    const std::string trade = ArtTest::ElementXml("TradeRoute", texture + ArtTest::FloatXml("SplineWidth", nan) +
                                                                    ArtTest::FloatXml("SplineScrollSpeed", inf) +
                                                                    ArtTest::FloatXml("SplineSegmentLength", -inf));
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("Overlay",
                                 ArtTest::CollectionXml("Overlays", "<Element><m_ChildCollections>" +
                                                                        ArtTest::CollectionXml("SplineBorder", trade) +
                                                                        "</m_ChildCollections><m_Name text=\"Routes\"/>"
                                                                        "<m_Fields><m_Values/></m_Fields></Element>"))},
        set));
    overlay.ConfigureArt(*set.FindCollection("Overlay", "Overlays"));
    // The texture shows that the element was found and read, so the zeros below come from the
    // values and not from missing art.
    EXPECT_EQ(overlay.GetSplineTexture(), 7u);
    EXPECT_EQ(overlay.GetRibbonWidth(), 0.0f);
    EXPECT_EQ(overlay.GetScrollSpeed(), 0.0f);
    EXPECT_EQ(overlay.GetSegmentLength(), 0.0f);
}
} // namespace RouteOverlayTests
