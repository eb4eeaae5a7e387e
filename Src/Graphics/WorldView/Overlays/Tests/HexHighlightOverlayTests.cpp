/*
 * Follows hex highlights from plot records through the entries of each cell to vertex buffers and
 * recorded draws. Art supplies the styles, and adding a styled plot appends one entry per fill to
 * its cell, tagged with a layer. Changes to the entries only mark the overlay dirty; the next
 * Render rebuilds the geometry, and an unchanged overlay replays what it has. Tests that look at
 * vertices or draws must therefore render first, while those that look at cells need not.
 */
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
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
#include <cstring>
#include <string>
#include <vector>

namespace HexHighlightOverlayTests
{
namespace
{
using namespace ArtTest;
using Plots = std::vector<std::array<int32_t, 2>>;

uint32_t H(const char* name)
{
    return Platform::HashString(name);
}

// Colour and alpha are two separate art values, each from 0 to 255, which the overlay packs into
// one number: (0, 0, 255) with alpha 200 becomes 0xC8FF0000.
std::string Fill(const std::string& name, int r, int g, int b, int alpha)
{
    return "<Element><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>"
           "<Element class=\"AssetObjects::RGBValue\"><m_r>" +
           std::to_string(r) + "</m_r><m_g>" + std::to_string(g) + "</m_g><m_b>" + std::to_string(b) +
           "</m_b><m_ParamName text=\"FillColor_RGB\"/></Element>"
           "<Element class=\"AssetObjects::IntValue\"><m_nValue>" +
           std::to_string(alpha) +
           "</m_nValue><m_ParamName text=\"FillColor_Alpha\"/></Element></m_Values></m_Fields></Element>";
}

// The fills become the children of a "Filled" collection, and their order here is the order of the
// entries in a cell.
std::string Overlay(const std::string& name, const std::string& fills)
{
    return "<Element><m_ChildCollections>" + CollectionXml("Filled", fills) + "</m_ChildCollections><m_Name text=\"" +
           name + "\"/><m_Fields><m_Values/></m_Fields></Element>";
}

// Hex (q, r) lands at (10q + 5r + 100, 8r + 200): easy centres to check.
ZhqMatrixRow HexToWorld()
{
    // The rows are the world steps for q, r and height, then the origin: hex (1, 0) lands at (110,
    // 200) and hex (0, 1) at (105, 208).
    return ZhqMatrixRow({10.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 8.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                        {100.0f, 200.0f, 0.0f, 1.0f});
}

// Starts each test on an 8 x 6 map without wrapping and without styles. Tests call ConfigureArt
// themselves, and CreateMap again if they need another grid.
class HexHighlightTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // Taken before the overlay is first initialised, so after the Init in TearDown the count
        // must be back to exactly this number.
        m_LiveBuffers = Graphics::Renderer::GetLiveBufferCount();
        overlay.Init();
        overlay.Load();
        CreateMap(8, 6, false);
    }
    void TearDown() override
    {
        overlay.Init();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers) << "every buffer released";
        WorldViewRendererTest::TearDown();
    }
    void CreateMap(int32_t width, int32_t height, bool wrap) { overlay.Create({width, height, wrap, HexToWorld()}); }
    // MOVE: blue then a half-transparent red on top; ATTACK: one red; NONE: colour 0, then green.
    void ConfigureArt()
    {
        const std::string overlays = Overlay("MOVE", Fill("Under", 0, 0, 255, 200) + Fill("Over", 255, 0, 0, 100)) +
                                     Overlay("ATTACK", Fill("Red", 255, 0, 0, 255)) +
                                     Overlay("NONE", Fill("Clear", 0, 0, 0, 0) + Fill("Green", 0, 255, 0, 255));
        // The art set lives only as long as this function, yet the tests add plots afterwards, so
        // ConfigureArt must take all it needs out of the collection during the call.
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(MergeDocuments({ArtDefDocument("Overlay", CollectionXml("Overlays", overlays))}, set));
        const AssetObjects::ArtDefCollection* collection = set.FindCollection("Overlay", "Overlays");
        ASSERT_NE(collection, nullptr);
        overlay.ConfigureArt(*collection);
    }
    void Styled(const char* style, uint32_t layer, const Plots& plots)
    {
        HexHighlightRecord record;
        record.styleHash = H(style);
        record.layer = layer;
        record.count = static_cast<uint32_t>(plots.size());
        // The record only points at the caller's plots. Lists written in place at the call live
        // until the statement ends, which is long enough for AddPlotsStyled.
        record.plots = plots.data();
        overlay.AddPlotsStyled(record);
    }
    // With whole set the layer is emptied on the entire map and the list may be empty; otherwise
    // only the listed plots lose it.
    void Clear(uint32_t layer, const Plots& plots, bool whole)
    {
        overlay.ClearLayer({layer, static_cast<uint32_t>(plots.size()), plots.data(), whole});
    }
    // Gives the colours in the order in which they were stored, including hidden layers and colour
    // 0, which are never drawn.
    std::vector<uint32_t> Colours(int32_t x, int32_t y) const
    {
        std::vector<uint32_t> colours;
        for (const HexHighlightEntry& entry : overlay.GetCell(x, y))
            colours.push_back(entry.colour);
        return colours;
    }
    std::vector<BatchDrawRecord> Draws() const
    {
        std::vector<BatchDrawRecord> draws;
        // These are the batches of the last rebuild, so the result is up to date only after a
        // Render.
        overlay.GetGeometry().GetDraws().ForEach([&](const BatchDrawRecord& draw) { draws.push_back(draw); });
        return draws;
    }
    // Renders into a fresh stream and returns every vertex of every batch, in draw order.
    std::vector<HexHighlightOverlay::Vertex> RenderVertices()
    {
        Graphics::CommandStream* stream = overlay.CreateCommandStream();
        EXPECT_NE(stream, nullptr);
        OverlayRenderContext context;
        context.stream = stream;
        context.target = 1;
        overlay.Render(context);
        std::vector<HexHighlightOverlay::Vertex> vertices;
        for (const BatchDrawRecord& draw : Draws())
        {
            const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(draw.draw.vertexBuffer);
            // A batch may start part of the way into its buffer, so reading begins at its base
            // vertex.
            const size_t first = size_t(draw.draw.baseVertex);
            // A hexagon has 6 corners and 4 triangles: 16 primitives are 4 hexagons and therefore
            // 24 vertices.
            const size_t count = size_t(draw.draw.primitiveCount) / 4 * 6; // four triangles a hexagon
            // The second condition keeps each 12-byte copy inside the data that came back, even if
            // a draw claims more vertices than that.
            for (size_t v = first; v < first + count && (v + 1) * 12 <= bytes.size(); ++v)
            {
                HexHighlightOverlay::Vertex vertex;
                std::memcpy(&vertex, bytes.data() + v * 12, 12);
                vertices.push_back(vertex);
            }
        }
        Graphics::CommandStream::Destroy(stream);
        return vertices;
    }
    // The colours of the hexes drawn, one per hexagon.
    std::vector<uint32_t> DrawnColours()
    {
        std::vector<uint32_t> colours;
        const std::vector<HexHighlightOverlay::Vertex> vertices = RenderVertices();
        // The first of each six vertices stands for its hexagon.
        for (size_t v = 0; v < vertices.size(); v += 6)
            colours.push_back(vertices[v].colour);
        return colours;
    }

    HexHighlightOverlay overlay;
    uint32_t m_LiveBuffers = 0;
};

// Alpha is the top byte, then blue, green and red, with red lowest: kBlue is 0xC8FF0000 and
// kHalfRed is 0x640000FF.
constexpr uint32_t kBlue = 200u << 24 | 0xFF0000u, kHalfRed = 100u << 24 | 0xFFu, kRed = 0xFF0000FFu,
                   kGreen = 0xFF00FF00u;

TEST_F(HexHighlightTest, EntriesFollowTheStylesAndTheColouringRule)
{
    ConfigureArt();
    // The hex-colouring value keeps its colour and always gets alpha 0x80.
    const Plots plot = {{2, 3}};
    for (int32_t value : {int32_t(0xFF112233), 0x00445566, 0x7FABCDEF})
    {
        // Entries pile up in a cell, so without this the second value would find two entries
        // instead of one.
        overlay.ClearAll();
        // No style of this name is in the art: the colour comes from the record's last field.
        // 0x7FABCDEF, for example, is stored as 0x80ABCDEF.
        HexHighlightRecord record{H("APPEAL"), 33, 1, plot.data(), value};
        overlay.AddPlotsColoured(record);
        ASSERT_EQ(overlay.GetCell(2, 3).size(), 1u);
        EXPECT_EQ(overlay.GetCell(2, 3)[0].colour, (uint32_t(value) & 0xFFFFFFu) | 0x80000000u) << value;
        EXPECT_EQ(overlay.GetCell(2, 3)[0].layer, 33u);
    }
    overlay.ClearAll();
    // Two "Filled" children: two entries per plot, in art order.
    Styled("MOVE", 51, {{1, 1}, {4, 2}});
    EXPECT_EQ(Colours(1, 1), (std::vector<uint32_t>{kBlue, kHalfRed}));
    EXPECT_EQ(Colours(4, 2), (std::vector<uint32_t>{kBlue, kHalfRed}));
    // A hot reload replaces the styles: later records are not doubled.
    ConfigureArt();
    ConfigureArt();
    // One style per fill: MOVE has two, ATTACK one and NONE two. Loading the art three times must
    // still give five.
    EXPECT_EQ(overlay.GetStyles().size(), 5u);
    Styled("ATTACK", 53, {{1, 1}});
    // The MOVE entries added before the reloads are still there, and the new red is appended
    // behind them once.
    EXPECT_EQ(Colours(1, 1), (std::vector<uint32_t>{kBlue, kHalfRed, kRed}));
    // An unknown style adds nothing but still asks for a rebuild.
    RenderVertices();
    // The render just before this clears the dirty flag; otherwise the next check would pass
    // whatever the unknown style did.
    EXPECT_FALSE(overlay.IsDirty());
    Styled("UNKNOWN", 52, {{0, 0}});
    EXPECT_TRUE(overlay.GetCell(0, 0).empty());
    EXPECT_TRUE(overlay.IsDirty());
}

TEST_F(HexHighlightTest, ClearsRemoveOnlyTheirLayerWhereAsked)
{
    ConfigureArt();
    Styled("ATTACK", 51, {{1, 1}, {2, 1}});
    Styled("NONE", 52, {{1, 1}});
    // Plot (1, 1) now holds layer 51, twice layer 52, then 51 again, so the clear has to take
    // entries from both ends of the list.
    Styled("ATTACK", 51, {{1, 1}});
    // Without the whole-layer flag only the listed plots lose the layer; the others keep order.
    Clear(51, {{1, 1}}, false);
    EXPECT_EQ(Colours(1, 1), (std::vector<uint32_t>{0u, kGreen}));
    EXPECT_EQ(Colours(2, 1), (std::vector<uint32_t>{kRed}));
    // An empty list with the flag set reaches (2, 1), which the earlier call had left alone.
    Clear(51, {}, true);
    EXPECT_TRUE(overlay.GetCell(2, 1).empty());
    EXPECT_EQ(Colours(1, 1), (std::vector<uint32_t>{0u, kGreen}));
    overlay.ClearAll();
    EXPECT_TRUE(overlay.GetCell(1, 1).empty());
}

// The walk of a cell stops at its first hidden layer; colour 0 is skipped without stopping it.
TEST_F(HexHighlightTest, HiddenLayersStopTheWalkOfTheirCell)
{
    ConfigureArt();
    Styled("ATTACK", 51, {{3, 2}});
    Styled("ATTACK", 53, {{3, 2}});
    Styled("NONE", 52, {{5, 4}});
    struct Case
    {
        const char* name;
        std::vector<uint32_t> enabled;
        // Row 2 is drawn before row 4, so the reds come before the green.
        std::vector<uint32_t> drawn;
    } cases[] = {
        {"nothing enabled", {}, {}},
        {"all on", {51, 52, 53}, {kRed, kRed, kGreen}},
        {"51 off hides 53 behind it", {52, 53}, {kGreen}},
        {"53 off keeps 51", {51, 52}, {kRed, kGreen}},
    };
    for (const Case& c : cases)
    {
        // All three layers are switched off first, so no case depends on the one before it.
        for (uint32_t layer : {51u, 52u, 53u})
            overlay.SetLayerEnabled(layer, false);
        for (uint32_t layer : c.enabled)
            overlay.SetLayerEnabled(layer, true);
        // Switching a layer shows only at the next rebuild: force one.
        Styled("UNKNOWN", 60, {});
        EXPECT_EQ(DrawnColours(), c.drawn) << c.name;
    }
}

TEST_F(HexHighlightTest, HexagonsSitOnTheirPlotsAndWideMapsUseTheFullColumn)
{
    CreateMap(300, 4, false);
    ConfigureArt();
    overlay.SetLayerEnabled(53, true);
    // Column 280 does not fit into eight bits; cut to a byte it would become 24 and move the
    // hexagon far to the left.
    Styled("ATTACK", 53, {{280, 3}});
    const std::vector<HexHighlightOverlay::Vertex> vertices = RenderVertices();
    ASSERT_EQ(vertices.size(), 6u);
    // q = 280 - 1, r = 3: centre (10 * 279 + 5 * 3 + 100, 8 * 3 + 200).
    float cx = 0.0f, cy = 0.0f;
    // The corners lie evenly around the plot, so their average is the centre.
    for (const auto& vertex : vertices)
        cx += vertex.x / 6.0f, cy += vertex.y / 6.0f;
    // Floats near 2905 are about 0.00024 apart and the six sums add their rounding, which is why x
    // gets a wider tolerance than y.
    EXPECT_NEAR(cx, 2905.0f, 1e-2f);
    EXPECT_NEAR(cy, 224.0f, 1e-3f);
    // First corner at cube (2/3, -1/3): (20/3 - 5/3, -8/3) from the centre.
    EXPECT_NEAR(vertices[0].x - cx, 5.0f, 1e-3f);
    EXPECT_NEAR(vertices[0].y - cy, -8.0f / 3.0f, 1e-3f);
    EXPECT_EQ(vertices[0].colour, kRed);
    const std::vector<BatchDrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.shaderPackage, HexHighlightOverlay::kProgram);
    EXPECT_EQ(draws[0].draw.primitiveCount, 4u);
}

// Hostile records: plots off the grid are skipped (x wraps on a wrapping map), never written.
TEST_F(HexHighlightTest, PlotsOutsideTheGridAreSkippedOrWrapped)
{
    ConfigureArt();
    // Only (7, 5) lies on the 8 x 6 grid. The others are one step outside or at the ends of the
    // integer range, where careless arithmetic on the coordinate would overflow.
    const Plots hostile = {{-1, 0}, {8, 0}, {0, -1}, {0, 6}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 2}, {7, 5}};
    Styled("ATTACK", 51, hostile);
    size_t entries = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            entries += overlay.GetCell(x, y).size();
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(overlay.GetCell(7, 5).size(), 1u);
    // The same list is used for clearing, which must skip the outside plots just as adding does.
    Clear(51, hostile, false);
    EXPECT_TRUE(overlay.GetCell(7, 5).empty());

    CreateMap(8, 6, true);
    // Only x wraps: -1 becomes 7 and 10 becomes 2, while row 6 is still skipped. In C++ the
    // remainder of -1 by 8 is -1, so a remainder alone would not give column 7.
    Styled("ATTACK", 51, {{-1, 0}, {10, 1}, {INT32_MIN, 2}, {0, 6}});
    EXPECT_EQ(overlay.GetCell(7, 0).size(), 1u);
    EXPECT_EQ(overlay.GetCell(2, 1).size(), 1u);
    EXPECT_EQ(overlay.GetCell(0, 2).size(), 1u); // INT32_MIN is a multiple of 8
    // A record without plots changes nothing.
    HexHighlightRecord empty{H("ATTACK"), 51, 5, nullptr, 0};
    overlay.AddPlotsStyled(empty);
    overlay.AddPlotsColoured(empty);
    EXPECT_EQ(overlay.GetCell(7, 0).size(), 1u);
}

// 5,461 vertices a buffer: 910 hexagons fit one batch, the 911th opens a second.
TEST_F(HexHighlightTest, ABatchPastOneBufferSpillsIntoASecond)
{
    // 1000 plots leave room for 911 distinct ones.
    CreateMap(100, 10, false);
    ConfigureArt();
    overlay.SetLayerEnabled(53, true);
    for (uint32_t hexes : {910u, 911u})
    {
        overlay.ClearAll();
        Plots plots;
        // Fills row by row: the 911th hexagon, i = 910, is plot (10, 9).
        for (uint32_t i = 0; i < hexes; ++i)
            plots.push_back({int32_t(i % 100), int32_t(i / 100)});
        Styled("ATTACK", 53, plots);
        // DrawnColours renders, so it has to come before Draws, which would otherwise list the
        // batches of the previous round.
        EXPECT_EQ(DrawnColours().size(), hexes);
        const std::vector<BatchDrawRecord> draws = Draws();
        // 910 hexagons use 5460 of the 5461 vertices. The one left over cannot hold another six,
        // so hexagon 911 goes whole into a new buffer with its four triangles.
        ASSERT_EQ(draws.size(), hexes == 910 ? 1u : 2u);
        if (hexes == 911)
        {
            EXPECT_NE(draws[0].draw.vertexBuffer, draws[1].draw.vertexBuffer);
            EXPECT_EQ(draws[1].draw.primitiveCount, 4u);
        }
    }
}

TEST_F(HexHighlightTest, RendersOneSetAndReplaysUnchangedFramesWithoutNewBuffers)
{
    ConfigureArt();
    overlay.SetLayerEnabled(51, true);
    Styled("MOVE", 51, {{1, 1}, {2, 2}});
    // Records into a given stream without submitting it, so both streams can end up in the same
    // frame.
    auto record = [&](Graphics::CommandStream* stream) {
        OverlayRenderContext context;
        context.stream = stream;
        context.target = 3;
        context.constants = 0;
        return overlay.Render(context);
    };
    Graphics::CommandStream* first = overlay.CreateCommandStream();
    Graphics::CommandStream* second = overlay.CreateCommandStream();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    record(first);
    // Counted after the first render, since that is the one that builds the geometry and may
    // create buffers.
    const uint32_t buffers = Graphics::Renderer::GetLiveBufferCount();
    EXPECT_FALSE(overlay.IsDirty());
    record(second);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), buffers) << "an unchanged frame creates no buffer";
    first->SubmitAll();
    second->SubmitAll();
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    ASSERT_EQ(frame.sets.size(), 2u);
    EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, HexHighlightOverlay::kProgram), std::vector<uint16_t>{})
        << "the draws name an instance of the program";
    for (size_t s = 0; s < 2; ++s)
    {
        const GraphicsTest::RecordedSet& set = frame.sets[s];
        EXPECT_EQ(set.name, "HexHighlightOverlay");
        EXPECT_EQ(set.record.surface.pipelineTemplate, HexHighlightOverlay::kPass);
        size_t draws = 0;
        for (const auto& range : set.ranges)
            for (const auto& draw : range.draws)
            {
                // State numbers are local to the stream that recorded them, so the lookup goes
                // through the set's own stream and not always the first.
                const auto* stream = static_cast<const Graphics::CommandStreamD3D12*>(set.stream);
                const Graphics::DrawState& state =
                    stream->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                EXPECT_EQ(state.shaderPackage, HexHighlightOverlay::kProgram);
                // Two plots, two fills each: four hexagons of four triangles.
                EXPECT_EQ(state.primitiveCount, 16u);
                ++draws;
            }
        // The replayed frame must contain the same single batch as the one that built it.
        EXPECT_EQ(draws, 1u) << s;
    }
    // The frame's sets point at both streams, so the frame is ended before either stream is
    // destroyed.
    Graphics::SubmissionList::EndFrame();
    Graphics::CommandStream::Destroy(first);
    Graphics::CommandStream::Destroy(second);
}
} // namespace
} // namespace HexHighlightOverlayTests
