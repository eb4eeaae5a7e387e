// A small map with two owners, a coast, a river and a road, drawn by the terrain, water, route
// and overlay builders and replayed flat into PNGs (one copy, and four copies of the wrapping
// map); an independent Python script checks hexagon centres, the coast, the border and the seam.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/StrategicView/Draw/Tests/FlatMapReplay.h"
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace SvDrawTest
{
namespace
{
// Paints one small revealed map in flat colours and lets a script judge the result. SetUp fills
// the grid by column and row with ground, owner, coast, river, road and border, and gives the four
// builders one shared layout. Picture runs the builders for a single frame, reads the recorded
// draws back and turns them into triangles, with Palette choosing a colour from a draw's set name
// and textures. Both pictures must be written before the script starts, since it takes the two
// paths together.
constexpr int32_t kMapColumns = 8;
constexpr int32_t kMapRows = 4; // plots: the grid has 5 rows of cells
constexpr uint16_t kSeaBlend = 41;
constexpr uint16_t kCoastPiece = 100;
constexpr uint16_t kRiverPiece = 110;
// The width of a pointy hexagon of radius 1, so one copy of the 8 columns is about 13.86 units
// wide.
const float kRoot3 = std::sqrt(3.0f);

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kLand = {110, 170, 80};
constexpr Rgb kSea = {30, 60, 150};
constexpr Rgb kCoast = {250, 230, 60};
constexpr Rgb kRiver = {0, 255, 255};
constexpr Rgb kRoad = {150, 90, 40};
constexpr Rgb kBorder = {255, 40, 200};

// The set name tells the builders apart and a bound handle tells their cells apart, so the river
// piece must not share the coast piece's handle. Water binds its first piece at texture 1, after
// the blend at 0.
std::optional<Rgb> Palette(const std::string& set, const Graphics::DrawState& state, const Graphics::DrawRecord& draw)
{
    if (set == "TerrainRow")
        return state.textures[0] == kSeaBlend ? kSea : kLand;
    if (set == "Strategic View Water")
        return state.textures[1] == kRiverPiece ? kRiver : kCoast;
    if (set == "Strategic View Routes")
        return kRoad;
    if (set == "Strategic View Overlay" && draw.method == 1)
        return kBorder;
    return std::nullopt;
}

class PictureTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        seaTextures[0] = kSeaBlend;
        sea.m_pTextures = seaTextures;
        sea.m_nCount = sea.m_nCapacity = 1;
        Start(kMapColumns, kMapRows);
        // Pointy hexes of radius 1: cube q and r to world x and y.
        ZhqMatrixRow layout = ZhqMatrixRow::Identity();
        // One step in q moves √3 to the right; one step in r moves half of that and 1.5 up the y
        // axis. Cube q = 1, r = 2 therefore lands at (2√3, 3). The third row is zero because q and
        // r already fix the place.
        layout.mRow0 = {kRoot3, 0.0f, 0.0f, 0.0f};
        layout.mRow1 = {kRoot3 / 2, 1.5f, 0.0f, 0.0f};
        layout.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
        // One layout for all four builders: a builder left on another layout would draw its coast,
        // road or border away from the terrain beneath.
        terrain.m_CubeToWorld = water.m_Mesh.m_CubeToWorld = routes.m_Mesh.m_CubeToWorld =
            overlay.m_Mesh.m_CubeToWorld = layout;
        ASSERT_TRUE(terrain.Create(0) && water.Create(0) && routes.Create(0) && overlay.Create(0));
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < kMapColumns; ++x)
            {
                StrategicViewCell& cell = Reveal(x, y);
                if (x >= 4)
                    cell.m_pTerrainBlend = &sea;
                for (int s = 0; s < 3; ++s)
                    cell.m_nOwner[s] = x <= 1 ? 0 : 1;
                // Rows 1 to 3 of 0 to 4, which keeps the coast and the border off the top and
                // bottom rows of cells.
                const bool inner = y >= 1 && y <= 3;
                if (x == 3 && inner)
                {
                    cell.m_uWaterShape = 1;
                    cell.m_anPieceTexture[0] = kCoastPiece;
                }
                if (x == 2 && y == 3)
                {
                    cell.m_uRiverShape = 1;
                    cell.m_anPieceTexture[0] = kRiverPiece;
                }
                if (x == 2 && y == 1)
                {
                    cell.m_uRoutes[0] = 1;
                    cell.m_pRouteArt[0] = &road;
                    cell.m_nRoutePieceCount = 1;
                }
                if (x == 1 && inner)
                    cell.m_uLayers = kLayerOwnerBorder;
            }
    }
    void TearDown() override
    {
        terrain.Destroy();
        water.Destroy();
        routes.Destroy();
        overlay.Destroy();
        DrawTest::TearDown();
    }
    // One frame of the builders, replayed flat into a PNG.
    void Picture(uint32_t copies, const StrategicViewCellRect& window, const FlatMapLayout& base,
                 const std::string& path)
    {
        RenderView view = View(copies);
        view.wrapWidth = kRoot3 * kMapColumns;
        NextFrame(view);
        // Each builder must report draws, or a picture could lack a whole layer. A failed
        // assertion here leaves Picture but not the test that called it.
        ASSERT_GT(terrain.Render(grid, window, 0, context, true), 0u);
        ASSERT_GT(water.Render(grid, view, context, true), 0u);
        ASSERT_GT(routes.Render(grid, view, context, true), 0u);
        ASSERT_GT(overlay.Render(grid, view, context, true), 0u);
        FlatMapLayout layout = base;
        // A copy is known by its own view constants and shifted by whole map widths: copy 2 lies
        // about 27.7 units to the right.
        for (uint32_t i = 0; i < copies; ++i)
            layout.copies.push_back({context.m_ahCopyConstants[kCopyView][i], view.wrapWidth * float(i)});
        const auto triangles = FlatMapTriangles(GraphicsTest::RecordedFrame::Read(), layout, Palette);
        ASSERT_TRUE(D3D12Test::DrawTrianglePicture(layout.width, layout.height, triangles, path));
    }

    uint32_t seaTextures[1] = {};
    BlendEntry sea;
    StrategicViewTerrain terrain;
    StrategicViewWater water;
    StrategicViewRoutes routes;
    StrategicViewOverlay overlay;
};

TEST_F(PictureTest, TheReplayedMapShowsTerrainCoastBorderAndAContinuousSeam)
{
    const std::string python = WorldViewTest::PythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow checks the pictures";
    // The process id keeps test runs going on side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("strategic-view-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string one = (folder / "one-copy.png").string();
    const std::string four = (folder / "four-copies.png").string();
    Picture(1, {0, 0, kMapColumns, kMapRows + 1}, {256, 160, -2.5f, -3.0f, 15.0f, {}}, one);
    // The terrain window spans 32 unwrapped columns, four times the map, while the other builders
    // get their repeats from the view's copies.
    Picture(4, {0, 0, 4 * kMapColumns, kMapRows + 1}, {256, 48, -2.2f, -2.5f, 4.4f, {}}, four);
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + STRATEGIC_VIEW_DRAW_FIXTURES_DIR + "/check_flat_map.py " + one + " " + four, status);
    // Set to look at the pictures.
    if (!std::getenv("AUREVANT_KEEP_PICTURES"))
        std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output << "pictures in " << folder;
}
} // namespace
} // namespace SvDrawTest
