// The minimap of a small map with cities of three owners, one of them hidden, a selected city
// and the main camera's outline: the render target read back from the software device after
// the frame (the cached picture copied in), the recorded blip and outline draws replayed
// through the device's reference pair over that background, written as a PNG, and checked
// by an independent Python script.
#include "MinimapTestSupport.h"

#include "D3D12/Pictures/TrianglePicture.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace MinimapTest
{
namespace
{
constexpr float kBackground[4] = {0.8f, 0.7f, 0.5f, 1.0f};
constexpr uint32_t kPictureWidth = 512;

struct Vertex
{
    float x, y, z;
};

// The picture's background: the painter clears the cached picture, as the flat map's own
// first pass does.
void ClearPicture(StrategicView::StrategicViewRenderContext& context, const RenderView& view)
{
    Graphics::CommandStream* stream = context.m_pStream;
    ASSERT_NE(stream, nullptr);
    const uint32_t clear = stream->ClearRT(view.target.colorTarget, kBackground);
    ASSERT_NE(clear, Graphics::kNoRecord);
    stream->Submit(clear);
}

// One pixel of a 10-bit target (format 24), as 0-255 channels.
std::array<int, 3> Pixel1010102(const uint8_t* data, uint32_t width, uint32_t x, uint32_t y)
{
    uint32_t word;
    std::memcpy(&word, data + (size_t(y) * width + x) * 4, 4);
    return {int(std::lround((word & 1023u) / 1023.0 * 255.0)),
            int(std::lround(((word >> 10) & 1023u) / 1023.0 * 255.0)),
            int(std::lround(((word >> 20) & 1023u) / 1023.0 * 255.0))};
}

class MinimapPictureTest : public MinimapFixture
{
protected:
    // The frame's submission records the device's lists on the job workers.
    void SetUp() override
    {
        MinimapFixture::SetUp();
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(MINIMAP_SHADER_PACKAGE_DIR));
        Platform::JobManager::Init(2);
    }
    void TearDown() override
    {
        Platform::JobManager::Shutdown();
        MinimapFixture::TearDown();
    }

    // A world point to the picture's clip space: the picture spans the minimap's view.
    D3D12Test::ColouredVertex Clip(float x, float y, const float colour[4]) const
    {
        D3D12Test::ColouredVertex v;
        v.x = (x - view[0]) / (view[2] - view[0]) * 2.0f - 1.0f;
        v.y = (y - view[1]) / (view[3] - view[1]) * 2.0f - 1.0f;
        std::copy(colour, colour + 4, v.colour);
        return v;
    }

    // Every recorded draw of the frame's "Minimap Frustum" sets as triangles: the state's
    // indexed vertices through the draw's transform, in the draw's colour.
    void Replay(const GraphicsTest::RecordedFrame& frame, std::vector<D3D12Test::ColouredVertex>& out) const
    {
        for (const GraphicsTest::RecordedSet& set : frame.sets)
        {
            if (set.name != "Minimap Frustum")
                continue;
            for (const GraphicsTest::RecordedRange& range : set.ranges)
                for (const GraphicsTest::RecordedDraw& draw : range.draws)
                {
                    Graphics::DrawState state{};
                    ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(draw.record.state, state));
                    ASSERT_EQ(draw.constants.size(), 80u);
                    float constants[20];
                    std::memcpy(constants, draw.constants.data(), sizeof constants);
                    const std::vector<uint8_t> vertexBytes =
                        Graphics::Renderer::ReadVertexBufferData(state.vertexBuffer);
                    const std::vector<uint8_t> indexBytes = Graphics::Renderer::ReadIndexBufferData(state.indexBuffer);
                    ASSERT_GE(indexBytes.size(), state.primitiveCount * 3 * sizeof(uint16_t));
                    for (uint32_t i = 0; i < state.primitiveCount * 3; ++i)
                    {
                        uint16_t index;
                        std::memcpy(&index, indexBytes.data() + i * 2, 2);
                        ASSERT_LE((index + 1u) * sizeof(Vertex), vertexBytes.size());
                        Vertex v;
                        std::memcpy(&v, vertexBytes.data() + index * sizeof(Vertex), sizeof v);
                        // Row vector times the 4 x 4 transform.
                        const float x = v.x * constants[0] + v.y * constants[4] + v.z * constants[8] + constants[12];
                        const float y = v.x * constants[1] + v.y * constants[5] + v.z * constants[9] + constants[13];
                        out.push_back(Clip(x, y, constants + 16));
                    }
                }
        }
    }

    float view[4] = {};
};

TEST_F(MinimapPictureTest, CitiesAndTheCameraOutlineShowInTheReadBackPicture)
{
    const std::string python = WorldViewTest::PythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "python3 with PIL is not installed";
    // Owners 1 red, 2 blue, 3 a mixed colour (its channels go through the blip's gamma); 4 yellow.
    const float owners[5][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0.25f, 0.5f, 1.0f, 1}, {1, 1, 0, 1}};
    for (int i = 1; i < 5; ++i)
        std::copy(owners[i], owners[i] + 4, colours[i]);
    ASSERT_TRUE(Minimap_CreateTextures(grid, colours, 8));
    {
        MinimapInternal::MinimapArt art;
        art.cityBlipWidth = 40.0f;
        art.selectedBlipWidth = 25.0f;
        art.frustumWidth = 1.5f;
        art.frustumColour[0] = 1.0f;
        art.frustumColour[1] = 1.0f;
        art.frustumColour[2] = 1.0f;
        MinimapInternal::SetArt(art);
    }
    struct City
    {
        int16_t player;
        int32_t x, y;
        bool visible;
    };
    const City cities[] = {{1, 2, 2, true}, {2, 12, 5, true}, {3, 5, 0, true}, {4, 13, 2, false}};
    int32_t id = 1;
    for (const City& city : cities)
        AddCity(city.player, id++, city.x, city.y, city.visible);
    SerialEvent::SelectionData selected{};
    selected.m_bSelected = 1;
    selected.m_iX = 12;
    selected.m_iY = 5;
    PostSerial<SerialEvent::CitySelectionChanged>(selected);
    Publish();
    Minimap_SetMapPainter(&ClearPicture);

    time = 0.0; // the selection's pulse at its peak
    const RenderView main = MainView(0.3f, 220.0f);
    Minimap_Render(main, gameView);
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    Minimap_GetViewRect(view);
    const MinimapInternal::MinimapFrustum outline = MinimapInternal::ComputeFrustum(main, 1.5f, view);
    ASSERT_FALSE(outline.hidden);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();

    // The device ran the clear and the copy: the target holds the background.
    Texture::ImageDesc image{};
    Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, pixels, Graphics::TextureHandle(State().renderTarget)));
    const uint32_t width = image.mips[0].width;
    const uint32_t height = image.mips[0].height;
    ASSERT_EQ(width, 1024u);
    ASSERT_EQ(height, 4u * State().textureHeight);
    const std::array<int, 3> back = Pixel1010102(image.GetData(0, 0), width, width / 2, height / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], int(kBackground[c] * 255.0f + 0.5f), 1) << c;

    const float background[4] = {back[0] / 255.0f, back[1] / 255.0f, back[2] / 255.0f, 1.0f};
    std::vector<D3D12Test::ColouredVertex> triangles;
    for (const auto& corner : {std::array<float, 2>{view[0], view[1]}, std::array<float, 2>{view[2], view[1]},
                               std::array<float, 2>{view[2], view[3]}, std::array<float, 2>{view[0], view[1]},
                               std::array<float, 2>{view[2], view[3]}, std::array<float, 2>{view[0], view[3]}})
        triangles.push_back(Clip(corner[0], corner[1], background));
    Replay(frame, triangles);
    ASSERT_FALSE(HasFailure());

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("minimap-picture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string png = (folder / "minimap.png").string();
    const uint32_t pictureHeight = uint32_t(std::lround(kPictureWidth * (view[3] - view[1]) / (view[2] - view[0])));
    ASSERT_TRUE(D3D12Test::DrawTrianglePicture(kPictureWidth, pictureHeight, triangles, png));

    // What the script needs: the view, the map's rectangle and hex width, the cities and the
    // outline; it places the plots itself.
    std::ostringstream facts;
    facts << "{\"view\": [" << view[0] << ", " << view[1] << ", " << view[2] << ", " << view[3] << "], "
          << "\"map\": [" << grid.boundsMin.x << ", " << grid.boundsMin.y << ", " << grid.boundsMax.x << ", "
          << grid.boundsMax.y << "], \"hex_width\": " << grid.hexSize << ", \"rows\": " << grid.rows
          << ", \"background\": [" << back[0] << ", " << back[1] << ", " << back[2] << "], \"cities\": [";
    for (size_t i = 0; i < std::size(cities); ++i)
    {
        const City& city = cities[i];
        facts << (i ? ", " : "") << "{\"x\": " << city.x << ", \"y\": " << city.y << ", \"colour\": ["
              << owners[city.player][0] << ", " << owners[city.player][1] << ", " << owners[city.player][2]
              << "], \"visible\": " << (city.visible ? "true" : "false")
              << ", \"selected\": " << (city.x == 12 && city.y == 5 ? "true" : "false") << "}";
    }
    facts << "], \"outline\": [";
    for (int i = 0; i < 4; ++i)
        facts << (i ? ", " : "") << "[" << outline.corners[i].x << ", " << outline.corners[i].y << "]";
    facts << "], \"outline_width\": " << 1.5f * 0.0075f * (view[2] - view[0]) << "}";
    const std::string factsPath = (folder / "minimap.json").string();
    std::ofstream(factsPath) << facts.str();

    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + MINIMAP_FIXTURES_DIR "/check_minimap.py " + png + " " + factsPath, status);
    EXPECT_EQ(status, 0) << output;
    if (status == 0)
        std::filesystem::remove_all(folder);
}
} // namespace
} // namespace MinimapTest
