/*
 * Tests how water cells painted on a small map become mask point lists, texture layers and
 * recorded command sets, and how river splines become vertex buffers. For the masks, a test
 * creates a WaterSurface, paints material digits on it and passes it to WaterMasks, where
 * CreateNoise and Build make the textures that RenderNoise and RenderMasks then record passes for.
 * One test reads sets and draws straight from an unsubmitted stream; another loads the shader
 * package, submits the stream and counts set names. Streams, masks and handles are released by
 * hand at the end of a test.
 */
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Terrain/Water/RiverWaterMesh.h"
#include "Graphics/WorldView/Terrain/Water/WaterMasks.h"
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using WorldView::WaterMapInfo;
using WorldView::WaterMaskPoint;
using WorldView::WaterMasks;
using WorldView::WaterSurface;

namespace
{
// Plot (c, r) at x = 2c (+ 1 on odd rows), y = 2r: hex spacing 2.
WaterMapInfo SpacingTwoMap(int32_t width, int32_t height, bool wrapX)
{
    WaterMapInfo info;
    info.width = width;
    info.height = height;
    info.wrapX = wrapX;
    info.hexSpacing = 2.0f;
    // The first index is the hex coordinate, the second the world axis: a step in the second hex
    // coordinate adds 1 to x and 2 to y, so plot (0, 1) lands at (1, 2).
    info.hexToWorld[0][0] = 2.0f;
    info.hexToWorld[1][0] = 1.0f;
    info.hexToWorld[1][1] = 2.0f;
    info.hexToWorld[3][3] = 1.0f;
    return info;
}

// Takes one string per map row; a digit sets the cell's material and a '.' leaves the cell as it
// was. An unpainted cell does not count as material 0: "010", "1.." gives that material two
// points. The surface must already be created and at least as large as the rows.
void Paint(WaterSurface& surface, const std::vector<std::string>& rows)
{
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(rows[y].size()); ++x)
            if (rows[y][x] != '.')
                surface.GetCells().At(x, y).SetMaterialIndex(rows[y][x] - '0');
}

// The caller owns the stream and must hand it to CommandStream::Destroy. The limits leave room for
// the longest recording here: a noise pass and two runs over three mask layers, which is 7 draws
// and, with a mip set after each, 14 sets.
Graphics::CommandStream* MakeStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 64;
    desc.nodeConstantBudget = 4096;
    desc.commandSets = 32;
    desc.stateRecords = 16;
    return Graphics::CommandStream::Create(desc, 0);
}

// Flat copy of a set, so that surface and mip sets compare through the same fields. A mip set
// keeps pipeline 0, and its target is the texture itself rather than a render target.
struct RecordedSet
{
    std::string name;
    Graphics::CommandKind kind;
    uint16_t pipeline;
    uint16_t target;
};

std::vector<RecordedSet> SetsOf(const Graphics::CommandStream& stream)
{
    std::vector<RecordedSet> sets;
    for (uint32_t i = 0; i < stream.GetSetCount(); ++i)
    {
        const Graphics::CommandSet& set = stream.GetSets()[i];
        RecordedSet recorded{set.name ? set.name : "", set.Kind(), 0, 0};
        if (set.Kind() == Graphics::CommandKind::SurfaceSet)
        {
            recorded.pipeline = set.surface.pipelineTemplate;
            recorded.target = set.surface.targets[0];
        }
        else if (set.Kind() == Graphics::CommandKind::GenerateMips)
        {
            recorded.target = set.mips.texture;
        }
        sets.push_back(recorded);
    }
    return sets;
}

// Uses memcpy because the constants are raw bytes with no promise of float alignment. The caller
// must first make sure that count * 4 bytes exist, as the tests do by asserting constantSize.
std::vector<float> FloatsOf(const uint8_t* bytes, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes, count * sizeof(float));
    return values;
}
} // namespace

// The point lists of the mask layers: a plot centre per plot of the material, and on a
// wrapping map one column beyond each side so that the seam is covered from both sides.
TEST(WaterMasks, PointsPerMaterialCoverTheSeam)
{
    struct Case
    {
        bool wrap;
        int32_t material;
        std::vector<std::vector<float>> points; // x, y
    };
    // Points are expected row by row with columns ascending. For material 1 on the wrapping map,
    // row 0 gives column 1 at x = 2; row 1 gives column 0 at x = 1 and again as column 3 at x = 2
    // * 3 + 1 = 7. Column -1 of that row repeats column 2, which is unpainted, and adds nothing.
    const Case cases[] = {
        {false, 0, {{0, 0}, {4, 0}}},
        {false, 1, {{2, 0}, {1, 2}}},
        {false, 2, {}},
        // Column 2 reappears at -1 (x = -2) and column 0 at 3 (x = 6).
        {true, 0, {{-2, 0}, {0, 0}, {4, 0}, {6, 0}}},
        {true, 1, {{2, 0}, {1, 2}, {7, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.wrap ? "wrapping" : "bordered") + " material " + std::to_string(c.material));
        WaterSurface surface;
        ASSERT_TRUE(surface.Create(SpacingTwoMap(3, 2, c.wrap)));
        Paint(surface, {"010", "1.."});
        std::vector<std::vector<float>> listed;
        for (const WaterMaskPoint& point : WaterMasks::CollectPoints(surface, c.material))
        {
            listed.push_back({point.x, point.y});
            EXPECT_EQ(point.radius, 1.8f);
            EXPECT_EQ(point.unused, 0.0f);
        }
        EXPECT_EQ(listed, c.points);
    }
}

class WaterMasksRender : public WorldViewRendererTest
{
};

TEST_F(WaterMasksRender, LayersPerMaterialAndTheRecordedPasses)
{
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(SpacingTwoMap(3, 2, false)));
    Paint(surface, {"010", "1.."});
    WaterMasks masks;
    EXPECT_FALSE(masks.Build(surface, 0)) << "no material, no mask";
    EXPECT_EQ(masks.GetMask(), 0);
    ASSERT_TRUE(masks.CreateNoise());
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(masks.GetNoise(), record));
    EXPECT_EQ(record.width, 1024u);
    EXPECT_EQ(record.format, 49u);
    // A full mip chain: 1024 halves ten times down to 1, which makes 11 levels. The 512 wide mask
    // has 10 by the same count.
    EXPECT_EQ(record.mipCount, 11u);

    // Material 2 has no plot: its layer is still made and drawn, with no points.
    ASSERT_TRUE(masks.Build(surface, 3));
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(masks.GetMask(), record));
    EXPECT_EQ(record.width, 512u);
    EXPECT_EQ(record.format, 61u);
    EXPECT_EQ(record.arrayLayers, 3u);
    EXPECT_EQ(record.mipCount, 10u);
    ASSERT_EQ(masks.GetSlices().size(), 3u);
    EXPECT_EQ(masks.GetSlices()[0].pointCount, 2u);
    EXPECT_EQ(masks.GetSlices()[1].pointCount, 2u);
    EXPECT_EQ(masks.GetSlices()[2].pointCount, 0u);
    EXPECT_NE(masks.GetSlices()[0].pointBuffer, 0);
    // An empty layer has no point buffer, yet it needs a render target because its pass is still
    // recorded.
    EXPECT_EQ(masks.GetSlices()[2].pointBuffer, 0);
    for (const auto& slice : masks.GetSlices())
        EXPECT_NE(slice.renderTarget, 0);

    Graphics::CommandStream* stream = MakeStream();
    ASSERT_NE(stream, nullptr);
    masks.RenderNoise(*stream, 41, {0.5f, 0.25f}, 3, 2);
    const float bounds[4] = {-1.0f, -1.0f, 5.0f, 3.0f};
    masks.RenderMasks(*stream, 42, bounds, false, 2.0f);
    const std::vector<RecordedSet> sets = SetsOf(*stream);
    using Graphics::CommandKind;
    const uint16_t noise = masks.GetNoise(), mask = masks.GetMask();
    const auto& slices = masks.GetSlices();
    // Mips are generated after each layer, not once at the end, so mask passes and mip sets
    // alternate. A pass targets its own layer's render target, while the mip set names the whole
    // mask texture. The empty names are placeholders, since the loop compares names for surface
    // sets only.
    const std::vector<std::tuple<std::string, CommandKind, uint16_t, uint16_t>> expected = {
        {"CurlNoise", CommandKind::SurfaceSet, 20, noise},
        {"", CommandKind::GenerateMips, 0, noise},
        {"MaskGeneration", CommandKind::SurfaceSet, 52, slices[0].renderTarget},
        {"", CommandKind::GenerateMips, 0, mask},
        {"MaskGeneration", CommandKind::SurfaceSet, 52, slices[1].renderTarget},
        {"", CommandKind::GenerateMips, 0, mask},
        {"MaskGeneration", CommandKind::SurfaceSet, 52, slices[2].renderTarget},
        {"", CommandKind::GenerateMips, 0, mask},
    };
    ASSERT_EQ(sets.size(), expected.size());
    for (size_t i = 0; i < sets.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (std::get<1>(expected[i]) == CommandKind::SurfaceSet)
        {
            EXPECT_EQ(sets[i].name, std::get<0>(expected[i]));
        }
        EXPECT_EQ(sets[i].kind, std::get<1>(expected[i]));
        EXPECT_EQ(sets[i].pipeline, std::get<2>(expected[i]));
        EXPECT_EQ(sets[i].target, std::get<3>(expected[i]));
    }
    // Not wrapping: one spacing wider than the world bounds.
    EXPECT_EQ(masks.GetExtent()[0], 8.0f);
    // The width is 5 - (-1) + 2 = 8 and the height 3 - (-1) = 4: the extra spacing is added along
    // x only.
    EXPECT_EQ(masks.GetExtent()[1], 4.0f);

    const Graphics::CommandStreamNode* node = stream->GetNode();
    ASSERT_NE(node, nullptr);
    // One draw for the noise and one per layer; mip sets add none. Draw i therefore belongs to
    // slice i - 1 in the loop below.
    ASSERT_EQ(node->GetDrawCount(), 4u);
    const Graphics::DrawRecord* draws = node->GetDraws();
    EXPECT_EQ(draws[0].shaderSet, 41);
    EXPECT_EQ(draws[0].method, 0);
    ASSERT_EQ(draws[0].constantSize, 16);
    EXPECT_EQ(FloatsOf(draws[0].constants, 4), (std::vector<float>{0.5f, 0.25f, 3.0f, 2.0f}));
    // A draw's state is an index into these records with kStreamStateBit set on top, so the bit
    // has to be masked off before indexing.
    const Graphics::DrawState* states = static_cast<Graphics::CommandStreamD3D12*>(stream)->GetStateRecords();
    for (uint32_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].shaderSet, 42);
        ASSERT_EQ(draws[i].constantSize, 32);
        EXPECT_EQ(FloatsOf(draws[i].constants, 4), (std::vector<float>{-1.0f, -1.0f, 8.0f, 4.0f}));
        uint32_t count;
        // The point count follows the four floats of origin and extent as an integer, so it is
        // copied out as one instead of going through FloatsOf.
        std::memcpy(&count, draws[i].constants + 16, 4);
        EXPECT_EQ(count, slices[i - 1].pointCount);
        const Graphics::DrawState& state = states[draws[i].state & ~Graphics::kStreamStateBit];
        EXPECT_EQ(state.shaderPackage, 21);
        EXPECT_EQ(state.primitiveCount, 2u);
        EXPECT_EQ(state.textureCount, 1u);
        EXPECT_EQ(state.textures[0], slices[i - 1].pointBuffer);
    }
    EXPECT_EQ(states[draws[0].state & ~Graphics::kStreamStateBit].shaderPackage, 8);

    // A wrapping map's mask is exactly the world width.
    masks.RenderMasks(*stream, 42, bounds, true, 2.0f);
    EXPECT_EQ(masks.GetExtent()[0], 6.0f);

    // A rebuild after a change of materials makes the layers again.
    Paint(surface, {"000", "0.."});
    // The repaint turns plots (1, 0) and (0, 1) to material 0, giving 3 + 1 = 4 points; the two
    // '.' plots stay out. Build replaces the three earlier slices rather than adding to them.
    ASSERT_TRUE(masks.Build(surface, 1));
    ASSERT_EQ(masks.GetSlices().size(), 1u);
    EXPECT_EQ(masks.GetSlices()[0].pointCount, 4u);
    Graphics::CommandStream::Destroy(stream);
    masks.Release();
    EXPECT_EQ(masks.GetNoise(), 0);
}

// The river buffers and the shared index buffer through the renderer, from a spline set
// holding a river, a coast line and a river too short to draw.
TEST_F(WaterMasksRender, RiverBuffersFromTheSplineSet)
{
    // The first argument of BeginLine tells the lines apart: 2 for the rivers, 1 for the coast
    // line. Of the three lines only the first becomes a range, as the second is of the other kind
    // and the third has just 3 points.
    Engine::TerrainFeaturelineDatabase database;
    ASSERT_TRUE(database.Initialize(4096));
    database.BeginLine(2, 0);
    for (int i = 0; i < 12; ++i)
    {
        const float point[5] = {4.0f * i, 2.0f * std::sin(0.5f * i), 1.0f, 0.5f, 0.0f};
        database.AddPoint(point, 5);
    }
    database.BeginLine(1, 0);
    for (int i = 0; i < 12; ++i)
    {
        const float point[2] = {1.0f * i, 0.0f};
        database.AddPoint(point, 2);
    }
    database.BeginLine(2, 0);
    for (int i = 0; i < 3; ++i)
    {
        const float point[5] = {1.0f * i, 0.0f, 1.0f, 0.0f, 0.0f};
        database.AddPoint(point, 5);
    }
    const Engine::SplineSet splines(&database);
    // The shader package registers the river's vertex format; these tests load none.
    Graphics::RegisterVertexFormatStride(WorldView::RiverWaterMesh::kVertexFormat, sizeof(WorldView::RiverVertex));
    WorldView::RiverWaterMesh mesh;
    // Counted before Build, so that the last check shows that both the mesh's buffers and the
    // index buffer were given back.
    const uint32_t liveBuffers = Graphics::Renderer::GetLiveBufferCount();
    mesh.Build(splines, 14.0f);
    ASSERT_EQ(mesh.GetRanges().size(), 1u);
    ASSERT_EQ(mesh.GetVertexBuffers().size(), 1u);
    EXPECT_EQ(mesh.GetRanges()[0].vertexBuffer, mesh.GetVertexBuffers()[0]);
    EXPECT_EQ(mesh.GetRanges()[0].vertexCount, 4u * 20u);
    Graphics::BufferRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetVertexBufferInfo(mesh.GetVertexBuffers()[0], record));
    EXPECT_EQ(record.words[0], 48u);
    // The buffer is made at full capacity, not at the size of the 80 vertices in use.
    EXPECT_EQ(record.words[1], 48u * WorldView::RiverWaterMesh::kVerticesPerBuffer);
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(mesh.GetVertexBuffers()[0]);
    ASSERT_GE(bytes.size(), 80u * 48u);

    // The index buffer is made without a mesh object and released by the caller, separately from
    // mesh.Release. Its size works out at 2 bytes an index.
    const uint32_t indices = WorldView::RiverWaterMesh::CreateIndexBuffer();
    ASSERT_NE(indices, 0u);
    ASSERT_TRUE(Graphics::Renderer::GetIndexBufferInfo(indices, record));
    EXPECT_EQ(record.words[1], 2u * WorldView::RiverWaterMesh::kIndexCount);
    Graphics::Renderer::ReleaseIndexBuffer(indices);
    mesh.Release();
    EXPECT_TRUE(mesh.GetVertexBuffers().empty());
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers);
}

// The noise and mask passes translated through the compiled shader package: the device takes
// every draw (no device error), and the frame's sets are counted by name.
TEST_F(WaterMasksRender, GenerationPassesTranslateWithTheShaderPackage)
{
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
    uint16_t sets[2] = {};
    uint16_t instances[2] = {};
    // The order fixes the slots: sets[0] goes to RenderNoise and sets[1] to RenderMasks. A handle
    // set is created from its instance, so the instance is made first and released last.
    const uint16_t kinds[2] = {WaterMasks::kNoiseTechnique, WaterMasks::kMaskTechnique};
    for (int i = 0; i < 2; ++i)
    {
        instances[i] = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kinds[i]);
        ASSERT_NE(instances[i], 0);
        sets[i] = Graphics::Renderer::CreateHandleSet(kinds[i], instances[i], nullptr, 0);
        ASSERT_NE(sets[i], 0);
    }
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(SpacingTwoMap(3, 2, true)));
    Paint(surface, {"010", "1.."});
    WaterMasks masks;
    ASSERT_TRUE(masks.CreateNoise());
    ASSERT_TRUE(masks.Build(surface, 3));
    Graphics::CommandStream* stream = MakeStream();
    ASSERT_NE(stream, nullptr);
    masks.RenderNoise(*stream, sets[0], {0.02f, 0.5f}, 3, 2);
    const float bounds[4] = {0.0f, -1.0f, 6.0f, 3.0f};
    masks.RenderMasks(*stream, sets[1], bounds, true, 2.0f);
    stream->SubmitAll();
    const char* names[8] = {};
    uint32_t counts[8] = {};
    const uint32_t distinct = Graphics::Renderer::CountSubmittedSetNames(names, counts, 8);
    std::vector<std::pair<std::string, uint32_t>> counted;
    // There may be more distinct names than the arrays hold, hence the second bound. Unnamed
    // entries are dropped to keep the comparison below exact.
    for (uint32_t i = 0; i < distinct && i < 8; ++i)
        if (names[i] != nullptr && names[i][0] != '\0')
            counted.emplace_back(names[i], counts[i]);
    // Sorting by name makes the result independent of the order in which names are reported. The 4
    // mip sets are 1 for the noise and 3 for the mask layers.
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::pair<std::string, uint32_t>>{
                           {"CurlNoise", 1}, {"GenerateMips", 4}, {"MaskGeneration", 3}}));
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    Graphics::CommandStream::Destroy(stream);
    masks.Release();
    for (int i = 0; i < 2; ++i)
    {
        Graphics::Renderer::ReleaseHandleSet(sets[i]);
        Graphics::Renderer::ReleaseShaderPackageInstance(instances[i]);
    }
}
