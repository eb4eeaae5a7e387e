/*
 * Renders the hex grid into a real command stream, reads the recorded frame back and checks which
 * hexes were drawn, where and in which colour. The fixture loads the overlay, CreateMap gives it a
 * size, and Render passes a view rectangle and unpacks each draw's constants into positions and
 * colours. All matrices are identities, so rectangles and results can be read directly as hex
 * coordinates. A draw holds at most 128 hexes of 12 triangles, which is where the expected
 * primitive counts come from.
 */
#include "Graphics/WorldView/Overlays/HexGridOverlay.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace HexGridOverlayTests
{
namespace
{
// One recorded draw. A hex takes 12 triangles, so a full draw of 1536 primitives fills 128 entries
// in each of the two lists.
struct GridDraw
{
    uint32_t primitives = 0;
    std::vector<std::array<float, 4>> positions;
    std::vector<std::array<float, 4>> colours;
};

// The live buffer count taken before the first Init must match the count after the last one, so
// every test also checks that Init releases whatever Load and rendering created.
class HexGridTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // Counted after the base SetUp and before Load, so the renderer's own buffers belong to
        // the baseline and the overlay's do not.
        m_LiveBuffers = Graphics::Renderer::GetLiveBufferCount();
        overlay.Init();
        overlay.Load();
    }
    void TearDown() override
    {
        // Init has to run before the base TearDown, while there is still a renderer to release
        // buffers to and to ask for the count.
        overlay.Init();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers);
        // The resolver is static, so one left in place would carry over into the next test.
        HexGridOverlay::SetTextureResolver(nullptr);
        WorldViewRendererTest::TearDown();
    }
    // World units are hex units here: (q, r) of a point are its (x, y).
    void CreateMap(int32_t width, int32_t height, const PlotVisibilityMap* fog = nullptr)
    {
        // The 5 turns up again in Render as textures[1] of each draw.
        overlay.Create(width, height, ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(), 5, fog);
    }
    // The draws of one render of the rectangle, in order.
    std::vector<GridDraw> Render(float minX, float minY, float maxX, float maxY)
    {
        Graphics::CommandStream* stream = overlay.CreateCommandStream();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(stream, nullptr);
        OverlayRenderContext context;
        context.stream = stream;
        context.target = 2;
        context.worldToHex = ZhqMatrixRow::Identity();
        const float rect[4] = {minX, minY, maxX, maxY};
        std::memcpy(context.viewRect, rect, sizeof rect);
        overlay.Render(context);
        // The recorded frame is read from submitted work, so the stream has to be submitted before
        // Read.
        stream->SubmitAll();
        const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, HexGridOverlay::kProgram), std::vector<uint16_t>{})
            << "the draws name an instance of the program";
        std::vector<GridDraw> draws;
        // One set is expected even when the view shows no hex; in that case it simply holds no
        // draws.
        EXPECT_EQ(frame.sets.size(), 1u);
        for (const auto& set : frame.sets)
        {
            EXPECT_EQ(set.name, "HexGridOverlay");
            EXPECT_EQ(set.record.surface.pipelineTemplate, HexGridOverlay::kPass);
            for (const auto& range : set.ranges)
                for (const auto& draw : range.draws)
                {
                    // The state number carries a flag bit, which has to be masked off before the
                    // number can index the stream's own state records.
                    const Graphics::DrawState& state =
                        static_cast<const Graphics::CommandStreamD3D12*>(stream)
                            ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                    EXPECT_EQ(state.shaderPackage, HexGridOverlay::kProgram);
                    EXPECT_EQ(state.indexBuffer, overlay.GetIndexBuffer());
                    EXPECT_EQ(state.textures[1], 5u);
                    GridDraw grid;
                    grid.primitives = state.primitiveCount;
                    EXPECT_EQ(draw.constants.size(), HexGridOverlay::kConstantBytes);
                    // Positions start at byte 0 and colours at byte 2048, 16 bytes each, so 128 of
                    // each fill the 4096 bytes exactly. The size test keeps the copies in bounds,
                    // since a failed EXPECT does not stop the loop.
                    for (uint32_t i = 0; i < state.primitiveCount / 12 && draw.constants.size() == 4096; ++i)
                    {
                        std::array<float, 4> position, colour;
                        std::memcpy(position.data(), draw.constants.data() + 16 * i, 16);
                        std::memcpy(colour.data(), draw.constants.data() + 2048 + 16 * i, 16);
                        grid.positions.push_back(position);
                        grid.colours.push_back(colour);
                    }
                    draws.push_back(grid);
                }
        }
        // The frame is ended after its records are read and before the stream goes away. A test
        // may render several times, and each call must find only its own set.
        Graphics::SubmissionList::EndFrame();
        Graphics::CommandStream::Destroy(stream);
        return draws;
    }

    HexGridOverlay overlay;
    uint32_t m_LiveBuffers = 0;
};

TEST_F(HexGridTest, TheIndexBufferRepeatsTheRingPatternPerHex)
{
    // The static buffer reads back once the frame's uploads ran.
    Graphics::Renderer::IncFrame();
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadIndexBufferData(overlay.GetIndexBuffer());
    // 128 hexes * 12 triangles * 3 corners = 4608 indices of two bytes. This must be an ASSERT, as
    // the copy below writes as many bytes as came back.
    ASSERT_EQ(bytes.size(), 4608u * 2);
    std::vector<uint16_t> indices(4608);
    std::memcpy(indices.data(), bytes.data(), bytes.size());
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 3), (std::vector<uint16_t>{0, 6, 1}));
    // Hex 127's last triangle: (0, 11, 6) moved by 12 x 127.
    EXPECT_EQ(std::vector<uint16_t>(indices.end() - 3, indices.end()), (std::vector<uint16_t>{1524, 1535, 1530}));
}

// Rectangles are given as minimum x and y, then maximum x and y. Converting NaN or 1e30 to an
// integer is undefined in C++, so such ends must be dealt with before any conversion: NaN draws
// nothing, and the huge rectangle draws the whole map.
TEST_F(HexGridTest, VisibleHexesGoOutInDrawsOf128)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        float rect[4];
        // One number per draw, in order: 129 hexes give 128 * 12 = 1536 and then 1 * 12 = 12. An
        // empty list means no draw.
        std::vector<uint32_t> primitives;
    } cases[] = {
        {"view off the map", 16, 8, {-50.0f, -50.0f, -40.0f, -40.0f}, {}},
        {"before Create: nothing", 0, 0, {0.0f, 0.0f, 100.0f, 100.0f}, {}},
        {"128 hexes: one full draw", 128, 1, {0.0f, 0.0f, 128.0f, 1.0f}, {1536}},
        {"129 hexes: a draw of one more", 129, 1, {0.0f, 0.0f, 129.0f, 1.0f}, {1536, 12}},
        // Rows 0-7, and up to column 12 + (8 >> 1) = 16: the whole 16 x 8 map.
        {"whole map", 16, 8, {0.0f, 0.0f, 12.0f, 8.0f}, {1536}},
        {"rectangle not a number", 16, 8, {NAN, NAN, NAN, NAN}, {}},
        {"rectangle past int range", 16, 8, {-1e30f, -1e30f, 1e30f, 1e30f}, {1536}},
    };
    for (const Case& c : cases)
    {
        // The same overlay is created anew for each case, so a size left over from the case before
        // would show up here.
        CreateMap(c.width, c.height);
        std::vector<uint32_t> primitives;
        for (const GridDraw& draw : Render(c.rect[0], c.rect[1], c.rect[2], c.rect[3]))
            primitives.push_back(draw.primitives);
        EXPECT_EQ(primitives, c.primitives) << c.name;
    }
}

// Each map copy clamps its own shifted rectangle; together the copies cover the seam.
TEST_F(HexGridTest, ColumnsAreClampedPerCopyAndTheCopiesMeetAtTheSeam)
{
    CreateMap(10, 1);
    std::vector<int32_t> columns;
    // The view from 6 to 14 runs past the ten columns. The first copy draws 6 to 9; the second
    // sees -4 to 4 and draws 0 to 3, the upper end being left out.
    for (float shift : {0.0f, -10.0f})
        for (const GridDraw& draw : Render(6.0f + shift, 0.0f, 14.0f + shift, 1.0f))
            for (const auto& position : draw.positions)
            {
                EXPECT_EQ(position[1], 0.0f);
                // Cube coordinates add up to zero, and on row 0 the second one is 0, so the third
                // is minus the first. For column 0 the comparison of 0 with -0 still holds.
                EXPECT_EQ(position[2], -position[0]);
                EXPECT_EQ(position[3], 1.0f);
                columns.push_back(int32_t(position[0]));
            }
    EXPECT_EQ(columns, (std::vector<int32_t>{6, 7, 8, 9, 0, 1, 2, 3}));
    // On an odd row the cube q is the column less half the row.
    CreateMap(4, 2);
    const std::vector<GridDraw> draws = Render(0.0f, 0.0f, 4.0f, 2.0f);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].positions.size(), 8u);
    // Four hexes of row 0 come first, so index 4 is column 0 of row 1: q = 0 - (1 >> 1) = 0, r = 1
    // and the third coordinate is -1.
    EXPECT_EQ(draws[0].positions[4], (std::array<float, 4>{0.0f, 1.0f, -1.0f, 1.0f}));
}

TEST_F(HexGridTest, WaterPlotsTakeTheArtTintAndTheRestIsBlack)
{
    // Entries stand in as themselves: present is resolved.
    HexGridOverlay::SetTextureResolver([](const AssetObjects::ValueSet& fields) -> uint16_t {
        // The 9 is returned only when the field list holds a StaticTexture value, so reading 9
        // back shows that the art's fields reached the resolver.
        return fields.FindValue("StaticTexture") != nullptr ? 9 : 0;
    });
    const std::string texture = "<Element><m_Name text=\"HexGridTexture\"/><m_Fields><m_Values>"
                                "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Grid\"/>"
                                "<m_XLPClass text=\"Overlay\"/><m_XLPPath text=\"o.xlp\"/><m_BLPPackage text=\"o\"/>"
                                "<m_LibraryName text=\"Overlay\"/><m_ParamName text=\"StaticTexture\"/></Element>"
                                "<Element class=\"AssetObjects::RGBValue\"><m_r>51</m_r><m_g>102</m_g><m_b>255</m_b>"
                                "<m_ParamName text=\"TintColor\"/></Element></m_Values></m_Fields></Element>";
    AssetObjects::ArtDefSet set;
    // The merge has to succeed before the collection is looked up, because the result is
    // dereferenced without a further test.
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("Overlay",
                                 ArtTest::CollectionXml("Overlays", "<Element><m_ChildCollections>" +
                                                                        ArtTest::CollectionXml("Texture", texture) +
                                                                        "</m_ChildCollections><m_Name text=\"Grid\"/>"
                                                                        "<m_Fields><m_Values/></m_Fields></Element>"))},
        set));
    overlay.ConfigureArt(*set.FindCollection("Overlay", "Overlays"));
    EXPECT_EQ(overlay.GetGridTexture(), 9u);
    PlotVisibilityMap fog;
    fog.Create(4, 1);
    // The expected colours give the rule: plots with 0x04 or 0x08 take the tint, those with 0x03
    // or 0x01 stay black.
    const uint8_t bytes[4] = {0x03, 0x04, 0x08, 0x01};
    std::memcpy(fog.GetStates(), bytes, sizeof bytes);
    CreateMap(4, 1, &fog);
    const std::vector<GridDraw> draws = Render(0.0f, 0.0f, 4.0f, 1.0f);
    ASSERT_EQ(draws.size(), 1u);
    // Art channels run from 0 to 255 and are divided by 255: 51 gives 0.2, 102 gives 0.4 and 255
    // gives 1. Alpha is 1 in both colours.
    const std::array<float, 4> black = {0.0f, 0.0f, 0.0f, 1.0f}, tint = {0.2f, 0.4f, 1.0f, 1.0f};
    EXPECT_EQ(draws[0].colours, (std::vector<std::array<float, 4>>{black, tint, tint, black}));
}
} // namespace
} // namespace HexGridOverlayTests
