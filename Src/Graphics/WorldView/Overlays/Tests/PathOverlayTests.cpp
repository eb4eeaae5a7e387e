#include "Graphics/WorldView/Overlays/PathOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Renderer.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace PathOverlayTests
{
namespace
{
using LensModels::LensAreaRecord;
using LensModels::PlotRef;
using Plots = std::vector<PlotRef>;
using Point = std::array<float, 2>;

uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

std::string Num(float value)
{
    return std::to_string(value);
}

// A "Texture" child; an empty texture name leaves out the "StaticTexture" entry.
std::string Marker(const std::string& name, const std::string& texture, const std::string& geometry, bool rotate,
                   float w, float h, int red = 255)
{
    // The tile counts (2, 3) and the green and blue tint are the same for each marker, so the
    // tests can expect them without naming them. Blue 51 reads back as 51 / 255 = 0.2.
    std::string values;
    if (!texture.empty())
        values += "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + texture +
                  "\"/><m_XLPClass text=\"Overlay\"/><m_XLPPath text=\"o.xlp\"/><m_BLPPackage text=\"o\"/>"
                  "<m_LibraryName text=\"Overlay\"/><m_ParamName text=\"StaticTexture\"/></Element>";
    // The geometry word is written even when it is empty, which lets a style show what happens
    // with a word that names no shape.
    values += "<Element class=\"AssetObjects::StringValue\"><m_Value text=\"" + geometry +
              "\"/><m_ParamName text=\"GeomType\"/></Element>"
              "<Element class=\"AssetObjects::BoolValue\"><m_bValue>" +
              std::string(rotate ? "true" : "false") +
              "</m_bValue><m_ParamName text=\"RotateToAlign\"/></Element>"
              "<Element class=\"AssetObjects::Coord2DValue\"><m_x>" +
              Num(w) + "</m_x><m_y>" + Num(h) +
              "</m_y><m_ParamName text=\"RectDims\"/></Element>"
              "<Element class=\"AssetObjects::Coord2DValue\"><m_x>2</m_x><m_y>3</m_y><m_ParamName text=\"NumTiles\"/>"
              "</Element><Element class=\"AssetObjects::RGBValue\"><m_r>" +
              std::to_string(red) + "</m_r><m_g>0</m_g><m_b>51</m_b><m_ParamName text=\"TintColor\"/></Element>";
    return ArtTest::ElementXml(name, values);
}

std::string OverlayElement(const std::string& name, const std::string& textures)
{
    return "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Texture", textures) +
           "</m_ChildCollections><m_Name text=\"" + name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
}

// Hex (q, r) lands at (10q + 5r + 100, 8r + 200).
ZhqMatrixRow HexToWorld()
{
    return ZhqMatrixRow({10.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 8.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                        {100.0f, 200.0f, 0.0f, 1.0f});
}

Point CentreOf(int32_t x, int32_t y)
{
    // Turns a map column and row into the axial q and r that the matrix expects, moving q back by
    // one for each two rows. Plot (3, 3) gives q = 2 and r = 3, so its centre is (135, 224).
    // Column -1 works too and lies one plot west of column 0.
    const float q = float(x - (y >> 1)), r = float(y);
    return {10.0f * q + 5.0f * r + 100.0f, 8.0f * r + 200.0f};
}

Point Midpoint(Point a, Point b)
{
    return {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1])};
}

// One marker as drawn. Render() fills it in two steps: the draw's state while the stream is read,
// and the vertices later through the buffer handle.
struct DrawnMarker
{
    std::vector<PathOverlay::Vertex> vertices;
    uint16_t texture = 0;
    uint32_t primitives = 0;
    // Kept so that the vertices can be read after the frame's uploads have run.
    uint32_t buffer = 0;
    std::vector<uint8_t> constants;

    // The average of the vertices, which is the middle of a rectangle or a hexagon because both
    // are symmetric. Without vertices it divides by 1 and gives (0, 0) instead of a value that is
    // not a number.
    Point Centre() const
    {
        Point sum = {0.0f, 0.0f};
        for (const PathOverlay::Vertex& v : vertices)
            sum = {sum[0] + v.x, sum[1] + v.y};
        const float n = float(vertices.empty() ? 1 : vertices.size());
        return {sum[0] / n, sum[1] / n};
    }
    // A rectangle's long axis: corner 0 (-w/2, -h/2) to corner 3 (w/2, -h/2), normalised.
    Point Axis() const
    {
        // Needs four vertices with corners 0 and 3 apart, so callers use it on rectangles only.
        // Corner 0 to corner 3 runs along the width, which shows the direction of the marker as
        // well as its slope.
        const float dx = vertices[3].x - vertices[0].x, dy = vertices[3].y - vertices[0].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        return {dx / length, dy / length};
    }
};

class PathOverlayTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // Taken before the overlay is initialised, so TearDown can tell whether the overlay gave
        // back each buffer it made.
        m_LiveBuffers = Graphics::Renderer::GetLiveBufferCount();
        // Entries stand in as themselves: present is resolved, "Missing" is not.
        PathOverlay::SetTextureResolver([](const AssetObjects::ValueSet& fields) -> uint16_t {
            // A field set resolves to texture 7 unless it has no StaticTexture entry or its
            // geometry word is MISSING. The two cases cover a child without a texture and one
            // whose texture cannot be found.
            const auto* entry = fields.FindValue("StaticTexture");
            return entry != nullptr && std::string(fields.GetString("GeomType", "")) != "MISSING" ? 7 : 0;
        });
        overlay.Init();
        overlay.Load();
        CreateMap(8, 6, false);
        // The styles resolve their textures while the art is configured, so the resolver has to be
        // in place by now.
        ConfigureArt();
    }
    void TearDown() override
    {
        overlay.Shutdown();
        overlay.Init();
        PathOverlay::SetTextureResolver(nullptr);
        // Checked after the overlay's shutdown and before the base tear-down, while the renderer
        // can still report its count.
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers) << "every buffer released";
        WorldViewRendererTest::TearDown();
    }
    void CreateMap(int32_t width, int32_t height, bool wrap)
    {
        EXPECT_TRUE(overlay.Create({width, height, wrap, HexToWorld(), ZhqMatrixRow::Identity()}));
    }
    // STEP: a turning rectangle 6 x 2; FIXED: the same without turning; HEX: a hexagon; PAIR:
    // a rectangle and a hexagon; NOTEX: no texture or one that does not resolve.
    void ConfigureArt()
    {
        // The seven children are read in this order, and the five that resolve keep it in the
        // style list. Tests that index the styles rely on that.
        const std::string overlays = OverlayElement("STEP", Marker("StepTexture", "s", "RECT_GEO", true, 6, 2)) +
                                     OverlayElement("FIXED", Marker("FixedTexture", "f", "", false, 6, 2)) +
                                     OverlayElement("HEX", Marker("HexTexture", "h", "HEX_GEO", true, 6, 2)) +
                                     OverlayElement("PAIR", Marker("PairRect", "p", "RECT_GEO", false, 4, 4) +
                                                                Marker("PairHex", "q", "HEX_GEO", false, 0, 0)) +
                                     OverlayElement("NOTEX", Marker("NoEntry", "", "RECT_GEO", false, 1, 1) +
                                                                 Marker("Unresolved", "u", "MISSING", false, 1, 1));
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments(
            {ArtTest::ArtDefDocument("Overlay", ArtTest::CollectionXml("Overlays", overlays))}, set));
        const AssetObjects::ArtDefCollection* collection = set.FindCollection("Overlay", "Overlays");
        ASSERT_NE(collection, nullptr);
        overlay.ConfigureArt(*collection);
    }
    static LensAreaRecord Record(const char* style, uint32_t layer, const Plots& plots,
                                 const std::vector<LensModels::LensLink>& links = {})
    {
        // Copies the lists into the record and sets both counts. The lists must fit the record's
        // arrays, as nothing here checks their length.
        LensAreaRecord record;
        record.styleHash = H(style);
        record.layer = layer;
        record.plotCount = static_cast<uint32_t>(plots.size());
        for (size_t i = 0; i < plots.size(); ++i)
            record.plots[i] = plots[i];
        record.linkCount = static_cast<uint32_t>(links.size());
        for (size_t i = 0; i < links.size(); ++i)
            record.links[i] = links[i];
        return record;
    }
    // One render into a fresh stream: every marker drawn, read back from the recorded frame.
    std::vector<DrawnMarker> Render()
    {
        Graphics::CommandStream* stream = overlay.CreateCommandStream();
        EXPECT_NE(stream, nullptr);
        OverlayRenderContext context;
        context.stream = stream;
        context.target = 3;
        context.constants = 0;
        overlay.Render(context);
        stream->SubmitAll();
        const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, PathOverlay::kProgram), std::vector<uint16_t>{})
            << "the draws name an instance of the program";
        std::vector<DrawnMarker> markers;
        // A render without markers still records its set. An empty result therefore means that
        // nothing was drawn, not that the pass was skipped.
        EXPECT_EQ(frame.sets.size(), 1u);
        for (const auto& set : frame.sets)
        {
            EXPECT_EQ(set.name, "PathOverlay");
            EXPECT_EQ(set.record.surface.pipelineTemplate, PathOverlay::kPass);
            EXPECT_EQ(set.record.surface.targets[0], 3u) << "the overlay target";
            for (const auto& range : set.ranges)
                for (const auto& draw : range.draws)
                {
                    // The flag bit is masked off the draw's state number to get the index into the
                    // stream's own records.
                    const Graphics::DrawState& state =
                        static_cast<const Graphics::CommandStreamD3D12*>(stream)
                            ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                    EXPECT_EQ(state.shaderPackage, PathOverlay::kProgram);
                    DrawnMarker marker;
                    marker.texture = state.textures[0];
                    marker.primitives = state.primitiveCount;
                    marker.constants = draw.constants;
                    // Only the handle is taken here, because the buffer's contents are not yet
                    // ready to be read.
                    marker.buffer = state.vertexBuffer;
                    markers.push_back(marker);
                }
        }
        Graphics::SubmissionList::EndFrame();
        // Static buffers read back once the frame's uploads ran.
        Graphics::Renderer::IncFrame();
        for (DrawnMarker& marker : markers)
        {
            const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(marker.buffer);
            // The vertex count comes from the size of the buffer, so it shows the shape: 4 for a
            // rectangle and 6 for a hexagon.
            marker.vertices.resize(bytes.size() / sizeof(PathOverlay::Vertex));
            std::memcpy(marker.vertices.data(), bytes.data(), marker.vertices.size() * sizeof(PathOverlay::Vertex));
        }
        // The stream is destroyed last. The markers hold copies by then and can be used after it
        // is gone.
        Graphics::CommandStream::Destroy(stream);
        return markers;
    }

    PathOverlay overlay;
    uint32_t m_LiveBuffers = 0;
};

void ExpectNear(Point got, Point want, const std::string& what)
{
    // The positions come out of a chain of float operations, so a small tolerance is allowed
    // instead of exact equality.
    EXPECT_NEAR(got[0], want[0], 1e-3f) << what;
    EXPECT_NEAR(got[1], want[1], 1e-3f) << what;
}

Point Direction(Point from, Point to)
{
    // The two points must differ, or the length would be zero and the result not a number.
    const float dx = to[0] - from[0], dy = to[1] - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    return {dx / length, dy / length};
}

TEST_F(PathOverlayTest, ArtStylesComeFromResolvedTextureChildren)
{
    const std::vector<PathMarkerStyle>& styles = overlay.GetStyles();
    // Seven children are configured and two have no usable texture, which leaves five.
    ASSERT_EQ(styles.size(), 5u) << "the two children without a usable texture are left out";
    EXPECT_EQ(styles[0].overlayHash, H("STEP"));
    EXPECT_EQ(styles[0].textureHash, H("StepTexture"));
    EXPECT_EQ(styles[0].name, "StepTexture");
    EXPECT_EQ(styles[0].texture, 7u);
    EXPECT_TRUE(styles[0].rotateToAlign);
    EXPECT_EQ(styles[0].geometry, PathOverlay::kRectangle);
    EXPECT_FLOAT_EQ(styles[0].rectDims[0], 6.0f);
    EXPECT_FLOAT_EQ(styles[0].rectDims[1], 2.0f);
    EXPECT_FLOAT_EQ(styles[0].numTiles[0], 2.0f);
    EXPECT_FLOAT_EQ(styles[0].numTiles[1], 3.0f);
    // The art gives bytes for red, green and blue. Red 255 becomes 1, blue 51 becomes 0.2, and the
    // opacity, which the art does not give, is 1.
    EXPECT_FLOAT_EQ(styles[0].tint[0], 1.0f);
    EXPECT_FLOAT_EQ(styles[0].tint[2], 0.2f);
    EXPECT_FLOAT_EQ(styles[0].tint[3], 1.0f);
    EXPECT_EQ(styles[1].geometry, PathOverlay::kRectangle) << "any other geometry word is a rectangle";
    EXPECT_EQ(styles[2].geometry, PathOverlay::kHexagon);
    // One art element with two texture children gives two styles under the same overlay hash, so a
    // record naming PAIR reaches both.
    EXPECT_EQ(styles[3].overlayHash, H("PAIR"));
    EXPECT_EQ(styles[4].overlayHash, H("PAIR"));
}

// Each case posts to a newly created map and lists the markers in the order they should be drawn.
// Turning rectangles sit between the two plots of a step and point along it, while hexagons stay
// on a plot.
TEST_F(PathOverlayTest, MarkersSitWhereTheStepsPutThem)
{
    struct Case
    {
        const char* name;
        bool wrap;
        std::function<void(PathOverlay&)> post;
        // Expected centre, and the long axis when the marker turns (empty: unrotated).
        std::vector<std::pair<Point, std::vector<Point>>> markers;
    };
    // The long axis of a rectangle that has not been turned, which runs along x.
    const Point unrotated = {1.0f, 0.0f};
    const std::vector<Case> cases = {
        {"a path of four plots gives three turned steps",
         false,
         [](PathOverlay& o) {
             // Each pair of neighbouring plots in the list gives one marker. The first step runs
             // from (115, 208) to (125, 208), so its marker is centred at (120, 208) and points
             // east.
             o.AddPathMarkers(Record("STEP", 37, {{1, 1}, {2, 1}, {2, 2}, {3, 3}}));
         },
         {{Midpoint(CentreOf(1, 1), CentreOf(2, 1)), {Direction(CentreOf(1, 1), CentreOf(2, 1))}},
          {Midpoint(CentreOf(2, 1), CentreOf(2, 2)), {Direction(CentreOf(2, 1), CentreOf(2, 2))}},
          {Midpoint(CentreOf(2, 2), CentreOf(3, 3)), {Direction(CentreOf(2, 2), CentreOf(3, 3))}}}},
        {"a step west turns the other way",
         false,
         [](PathOverlay& o) {
             // The axis is (-1, 0) and not (1, 0): a marker carries the direction of travel and
             // not just the line of the step.
             o.AddPathMarkers(Record("STEP", 37, {{4, 2}, {3, 2}}));
         },
         {{Midpoint(CentreOf(4, 2), CentreOf(3, 2)), {{-1.0f, 0.0f}}}}},
        {"a path of one plot adds nothing",
         false,
         [](PathOverlay& o) {
             o.AddPathMarkers(Record("STEP", 37, {{1, 1}}));
         },
         {}},
        {"a rectangle style that does not turn stays square to the map",
         false,
         [](PathOverlay& o) {
             // The step runs from (115, 208) to (110, 216), so it leans, and a turning marker
             // would lean with it. This one moves to the midpoint (112.5, 212) but keeps its axis
             // along x.
             o.AddPathMarkers(Record("FIXED", 37, {{1, 1}, {1, 2}}));
         },
         {{Midpoint(CentreOf(1, 1), CentreOf(1, 2)), {unrotated}}}},
        {"a seam step east is drawn by the map edge",
         true,
         [](PathOverlay& o) {
             // On a map 8 wide, column 7 and column 0 are neighbours across the seam. The step is
             // drawn as if it came from column -1, between (90, 216) and (100, 216), instead of
             // crossing the whole map from (170, 216).
             o.AddPathMarkers(Record("STEP", 37, {{7, 2}, {0, 2}}));
         },
         {{Midpoint(CentreOf(-1, 2), CentreOf(0, 2)), {{1.0f, 0.0f}}}}},
        {"a seam step west is drawn by the first plot",
         true,
         [](PathOverlay& o) {
             // The same place as the step east, centred at (95, 216), but pointing the other way.
             o.AddPathMarkers(Record("STEP", 37, {{0, 2}, {7, 2}}));
         },
         {{Midpoint(CentreOf(0, 2), CentreOf(-1, 2)), {{-1.0f, 0.0f}}}}},
        {"a hexagon on a two-plot entry stays on the first plot",
         false,
         [](PathOverlay& o) {
             // Two plots make one step and so one marker. The hexagon is not moved to the midpoint
             // as a rectangle would be.
             o.AddPathMarkers(Record("HEX", 37, {{3, 3}, {4, 3}}));
         },
         {{CentreOf(3, 3), {}}}},
        {"a single-plot rectangle is not turned",
         false,
         [](PathOverlay& o) {
             o.AddPlotMarkers(Record("STEP", 38, {{5, 4}}));
         },
         {{CentreOf(5, 4), {unrotated}}}},
        {"a pair adds every child of its own style at the from plot",
         false,
         [](PathOverlay& o) {
             // The link's own style decides what is added, not the STEP of the record. PAIR has
             // two children, so one link gives a rectangle at the midpoint and a hexagon on the
             // from plot.
             o.AddPairMarkers(Record("STEP", 39, {}, {{H("PAIR"), {1, 0}, {2, 0}}}));
         },
         {{Midpoint(CentreOf(1, 0), CentreOf(2, 0)), {unrotated}}, {CentreOf(1, 0), {}}}},
        {"attack targets sit on the to plot",
         false,
         [](PathOverlay& o) {
             // The link runs from (1, 0) to (4, 5), and the marker belongs on its end. On the from
             // plot it would show the wrong plot as the target.
             o.AddPairTargetMarkers(Record("STEP", 46, {}, {{H("HEX"), {1, 0}, {4, 5}}}));
         },
         {{CentreOf(4, 5), {}}}},
        {"an unknown style adds nothing",
         false,
         [](PathOverlay& o) {
             // NOTEX is in the art, but neither of its children gave a style, so its hash finds
             // nothing.
             o.AddPlotMarkers(Record("NOTEX", 38, {{1, 1}, {2, 2}}));
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Shutting down removes the markers of the case before, and the new map takes this case's
        // wrap setting. The art is not configured again: the styles outlast the shutdown.
        overlay.Shutdown();
        CreateMap(8, 6, c.wrap);
        c.post(overlay);
        const std::vector<DrawnMarker> drawn = Render();
        // Has to stop on failure, since the loop below indexes the expected markers by the number
        // drawn.
        ASSERT_EQ(drawn.size(), c.markers.size());
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            const DrawnMarker& marker = drawn[i];
            ExpectNear(marker.Centre(), c.markers[i].first, "centre");
            EXPECT_EQ(marker.texture, 7u);
            if (c.markers[i].second.empty())
            {
                ASSERT_EQ(marker.vertices.size(), 6u) << "a hexagon";
                // Six corners are cut into 6 - 2 = 4 triangles.
                EXPECT_EQ(marker.primitives, 4u);
                EXPECT_FLOAT_EQ(marker.vertices[2].v, 0.0f);
                continue;
            }
            ASSERT_EQ(marker.vertices.size(), 4u) << "a rectangle";
            EXPECT_EQ(marker.primitives, 2u);
            ExpectNear(marker.Axis(), c.markers[i].second[0], "axis");
        }
    }
}

TEST_F(PathOverlayTest, EachDrawCarriesItsTilesAndTint)
{
    overlay.AddPlotMarkers(Record("STEP", 38, {{2, 2}}));
    const std::vector<DrawnMarker> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].constants.size(), PathOverlay::kConstantBytes);
    float tiles[2], tint[4];
    std::memcpy(tiles, drawn[0].constants.data(), sizeof tiles);
    // The tile counts sit at byte 0 and the tint at byte 16, so the 8 bytes between them are left
    // out of the comparison.
    std::memcpy(tint, drawn[0].constants.data() + 16, sizeof tint);
    EXPECT_EQ(tiles[0], 2.0f);
    EXPECT_EQ(tiles[1], 3.0f);
    EXPECT_EQ(tint[0], 1.0f);
    EXPECT_FLOAT_EQ(tint[2], 0.2f);
    EXPECT_EQ(tint[3], 1.0f);
    // The rectangle is 6 by 2 with the texture's corners in order.
    const std::vector<PathOverlay::Vertex>& v = drawn[0].vertices;
    // Plot (2, 2) has its centre at (120, 216). Half of 6 by 2 is 3 by 1, which puts corner 0 at
    // (117, 215) and corner 2 at (123, 217).
    ExpectNear({v[0].x, v[0].y}, {CentreOf(2, 2)[0] - 3.0f, CentreOf(2, 2)[1] - 1.0f}, "corner 0");
    ExpectNear({v[2].x, v[2].y}, {CentreOf(2, 2)[0] + 3.0f, CentreOf(2, 2)[1] + 1.0f}, "corner 2");
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].u, 1.0f);
}

TEST_F(PathOverlayTest, TheSelectedMarkerPointsTowardTheWorldOrigin)
{
    PathSelectionRecord record;
    record.styleHash = H("STEP");
    record.worldPosition = true;
    record.x = 30.0f;
    record.y = 40.0f;
    overlay.SetSelectedPosition(record);
    std::vector<DrawnMarker> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    ExpectNear(drawn[0].Centre(), {30.0f, 40.0f}, "not moved to a midpoint");
    // From (30, 40) to the origin is 50 units, so the direction is (-30 / 50, -40 / 50) = (-0.6,
    // -0.8).
    ExpectNear(drawn[0].Axis(), {-0.6f, -0.8f}, "toward the origin");
    float tiles[2];
    std::memcpy(tiles, drawn[0].constants.data(), sizeof tiles);
    // The style asks for 2 tiles, but the selected marker is drawn with 1.
    EXPECT_EQ(tiles[0], 1.0f);

    // A plot is placed at its centre; a new position replaces the old one.
    record.worldPosition = false;
    record.plotX = 3;
    record.plotY = 2;
    overlay.SetSelectedPosition(record);
    drawn = Render();
    // Still one marker after the second call, which shows that the earlier position was replaced
    // and not added to.
    ASSERT_EQ(drawn.size(), 1u);
    ExpectNear(drawn[0].Centre(), CentreOf(3, 2), "the plot's centre");

    overlay.ClearSelectedPosition();
    EXPECT_TRUE(Render().empty());
}

TEST_F(PathOverlayTest, ClearingALayerKeepsTheOthersOnTheSamePlots)
{
    overlay.AddPlotMarkers(Record("HEX", 37, {{1, 1}, {2, 1}}));
    overlay.AddPlotMarkers(Record("STEP", 38, {{1, 1}, {2, 1}}));
    // Plot (1, 1) now has two entries with the same style and layer. They came from separate calls
    // and are not merged.
    overlay.AddPlotMarkers(Record("HEX", 37, {{1, 1}}));
    overlay.ClearLayer(38);
    ASSERT_EQ(overlay.GetCell(1, 1).size(), 2u);
    for (const PathMarkerEntry& entry : overlay.GetCell(1, 1))
        EXPECT_EQ(entry.layer, 37u);
    ASSERT_EQ(overlay.GetCell(2, 1).size(), 1u);
    // Two entries on (1, 1) and one on (2, 1) are left, and each is drawn.
    EXPECT_EQ(Render().size(), 3u);
    overlay.ClearLayer(37);
    EXPECT_TRUE(overlay.GetCell(1, 1).empty());
    EXPECT_TRUE(Render().empty());
}

// Rendering twice without a change must reuse the buffers, and a change must then release them.
// Three plots give two steps, so two marker buffers are involved.
TEST_F(PathOverlayTest, AnUnchangedFrameReplaysTheSameMarkers)
{
    overlay.AddPathMarkers(Record("STEP", 37, {{1, 1}, {2, 1}, {3, 1}}));
    const std::vector<DrawnMarker> first = Render();
    const std::vector<uint32_t> buffers = overlay.GetVertexBuffers();
    // Counted after the first render, so the marker buffers are already included and a later rise
    // would mean a new one.
    const uint32_t live = Graphics::Renderer::GetLiveBufferCount();
    const std::vector<DrawnMarker> second = Render();
    EXPECT_EQ(overlay.GetVertexBuffers(), buffers) << "no marker rebuilt";
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), live) << "no buffer created";
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        ExpectNear(second[i].Centre(), first[i].Centre(), "same marker");

    // A change rebuilds, and the old buffers go.
    overlay.ClearLayer(37);
    EXPECT_TRUE(Render().empty());
    // The count falls by the two marker buffers alone.
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), live - 2);
}

TEST_F(PathOverlayTest, PlotsOffTheMapAreSkippedAndWrappedColumnsLand)
{
    // Rows -1 and 6 lie just outside the map, and the extreme values would overflow careless
    // arithmetic. The last four have a valid row and a column off the map, so they land once the
    // map wraps.
    const Plots hostile = {{0, -1}, {0, 6}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 2}, {-1, 2}, {8, 3}, {INT32_MIN, 1}};
    overlay.AddPlotMarkers(Record("HEX", 38, hostile, {{H("HEX"), {9, 9}, {INT32_MAX, INT32_MAX}}}));
    // The from plot (0, 0) is on the map, but the target is not, so there is no plot to put the
    // marker on.
    overlay.AddPairTargetMarkers(Record("STEP", 46, {}, {{H("HEX"), {0, 0}, {INT32_MIN, -7}}}));
    overlay.AddPathMarkers(Record("STEP", 37, hostile));
    EXPECT_TRUE(Render().empty()) << "nothing lands on a map that does not wrap";

    overlay.Shutdown();
    CreateMap(8, 6, true);
    overlay.AddPlotMarkers(Record("HEX", 38, hostile));
    // INT32_MAX is 7 mod 8, -1 is 7, 8 is 0 and INT32_MIN is 0.
    EXPECT_EQ(overlay.GetCell(7, 2).size(), 2u);
    EXPECT_EQ(overlay.GetCell(0, 3).size(), 1u);
    EXPECT_EQ(overlay.GetCell(0, 1).size(), 1u);
    // Two markers on (7, 2) and one each on (0, 3) and (0, 1) make four. The three plots with a
    // bad row stay out, because rows do not wrap.
    EXPECT_EQ(Render().size(), 4u);

    // A selected plot far off the map still gives a finite marker; one that is not a number none.
    PathSelectionRecord record;
    record.styleHash = H("HEX");
    record.plotX = INT32_MIN;
    record.plotY = INT32_MAX;
    overlay.SetSelectedPosition(record);
    EXPECT_EQ(overlay.GetSelected().size(), 1u);
    record.worldPosition = true;
    record.x = std::nanf("");
    overlay.SetSelectedPosition(record);
    // The position that is not a number adds no marker, and the one selected before it is gone as
    // well.
    EXPECT_TRUE(overlay.GetSelected().empty());
}

TEST_F(PathOverlayTest, ARecreatedMapStartsEmptyAndShutdownReleasesEverything)
{
    overlay.AddPlotMarkers(Record("STEP", 38, {{1, 1}}));
    EXPECT_EQ(Render().size(), 1u);
    // Counted after a render, when the marker's vertex buffer and the index buffers exist.
    const uint32_t live = Graphics::Renderer::GetLiveBufferCount();
    overlay.Shutdown();
    EXPECT_FALSE(overlay.IsCreated());
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), live - 3) << "the marker and both index buffers";
    // The new map has a different size, and plot (1, 1) exists on both. An entry left over from
    // the old map would therefore show up in the check below.
    CreateMap(4, 4, false);
    EXPECT_TRUE(overlay.GetCell(1, 1).empty());
    EXPECT_TRUE(Render().empty());
}

} // namespace
} // namespace PathOverlayTests
