// The grid: slicing, layout over a control size, state offsets and the one draw of its nine
// pieces (block checked by an independent reader), and hostile slice values.
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Grid/GridDrawRecord.h"
#include "KilnUI/Controls/Grid/GridMesh.h"
#include "KilnUI/Render/RenderTypes.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace GridControlTests
{
using KilnUI::GridControl;
namespace G = KilnUI::GridRecord;

class GridTest : public KilnUITest::RenderFixture
{
protected:
    // Returns null both when the XML builds nothing and when it builds another control type, so
    // callers assert on the result before using it. The type code is compared first because
    // static_cast checks nothing itself.
    GridControl* Grid(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == GridControl::kTypeCode ? static_cast<GridControl*>(control) : nullptr;
    }
};

constexpr uint32_t kC = KilnUI::kGridCentre, kUC = KilnUI::kGridUpper, kR = KilnUI::kGridRight,
                   kUL = KilnUI::kGridUpperLeft, kLR = KilnUI::kGridLowerRight, kL = KilnUI::kGridLeft,
                   kLC = KilnUI::kGridLower;

TEST_F(GridTest, SlicesAndLayout)
{
    struct Piece
    {
        uint32_t piece;
        ZhqVector2 size, position, textureStart;
    };
    // xml only points into the strings declared below, so those have to outlive the cases; a
    // temporary string there would leave it dangling.
    struct Case
    {
        const char* xml;
        std::vector<Piece> pieces;
    };
    // Cuts a 32 x 32 texture region: 8 for the first corner, 16 for the middle, 8 for the last
    // one, so the last column and row start at 24.
    const std::string slices = "SliceStart='0,0' SliceCorner='8,8' SliceSize='16,16'";
    const std::string plain = "<Grid Size='32,32' " + slices + "/>";
    const std::string wide = "<Grid Size='100,50' " + slices + "/>";
    const std::string kerned = "<Grid Size='100,50' HKerning='1,2' " + slices + "/>";
    // Smaller than its two corners: 10 - 16 = -6 for the middle, and the last corner lands at 8 -
    // 6 = 2.
    const std::string small = "<Grid Size='10,10' " + slices + "/>";
    const std::string cornerOnly = "<Grid Size='20,20' SliceCorner='4,4'/>";
    // SliceCorner has to come last here: it is read after ULSize and CTexStart and overwrites
    // both, giving a 4 x 4 corner and a centre start of (4, 4).
    const std::string replaced = "<Grid Size='40,40' ULSize='3,3' CTexStart='50,50' SliceCorner='4,4'/>";
    // Pieces without a size of their own keep 0, so kL stays 0 wide although the corner above it
    // is 3 wide. Its height is what the corners leave: 40 - 5 - 0 = 35.
    const std::string perPiece = "<Grid Size='40,40' ULSize='3,5' ULTexStart='7,9' LRSize='2,2'/>";
    // Worked for the 100 x 50 grid: the middle column is 100 - 8 - 8 = 84 wide, the middle row 50
    // - 8 - 8 = 34 high, and the right column starts at 8 + 84 = 92. Only the sizes and positions
    // on screen follow the control; the texture starts are the same as in the 32 x 32 case.
    const Case cases[] = {
        {plain.c_str(),
         {{kUL, {8, 8}, {0, 0}, {0, 0}}, {kC, {16, 16}, {8, 8}, {8, 8}}, {kLR, {8, 8}, {24, 24}, {24, 24}}}},
        {wide.c_str(),
         {{kUC, {84, 8}, {8, 0}, {8, 0}},
          {kC, {84, 34}, {8, 8}, {8, 8}},
          {kR, {8, 34}, {92, 8}, {24, 8}},
          {kLR, {8, 8}, {92, 42}, {24, 24}}}},
        // The middle column is 3 wider and starts one pixel into the left column.
        {kerned.c_str(),
         {{kUC, {87, 8}, {7, 0}, {8, 0}}, {kC, {87, 34}, {7, 8}, {8, 8}}, {kLC, {87, 8}, {7, 42}, {8, 24}}}},
        // Nothing clamped: negative middles, overlapping corners.
        {small.c_str(),
         {{kC, {-6, -6}, {8, 8}, {8, 8}}, {kUC, {-6, 8}, {8, 0}, {8, 0}}, {kLR, {8, 8}, {2, 2}, {24, 24}}}},
        // SliceSize defaults to (1, 1): a 9 x 9 region.
        {cornerOnly.c_str(), {{kC, {12, 12}, {4, 4}, {4, 4}}, {kLR, {4, 4}, {16, 16}, {5, 5}}}},
        // Any slice attribute replaces the per-piece values read before it.
        {replaced.c_str(), {{kUL, {4, 4}, {0, 0}, {0, 0}}, {kC, {32, 32}, {4, 4}, {4, 4}}}},
        {perPiece.c_str(),
         {{kUL, {3, 5}, {0, 0}, {7, 9}}, {kLR, {2, 2}, {38, 38}, {0, 0}}, {kL, {0, 35}, {0, 5}, {0, 0}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        GridControl* grid = Grid(c.xml);
        ASSERT_NE(grid, nullptr);
        for (const Piece& p : c.pieces)
        {
            SCOPED_TRACE(KilnUI::GetGridPieceRow(p.piece).prefix);
            EXPECT_EQ(grid->GetPieceSize(p.piece), p.size);
            EXPECT_EQ(grid->GetPiecePosition(p.piece), p.position);
            EXPECT_EQ(grid->GetTextureStart(p.piece), p.textureStart);
        }
    }
    // Later size changes lay the pieces out again.
    GridControl* grid = Grid(plain);
    ASSERT_NE(grid, nullptr);
    grid->SetSizeVal(100, 50);
    EXPECT_EQ(grid->GetPieceSize(kC), ZhqVector2(84, 34));
    EXPECT_EQ(grid->GetPiecePosition(kLR), ZhqVector2(92, 42));
    EXPECT_EQ(grid->GetTextureEnd(kLR), ZhqVector2(32, 32)) << "texture regions stay fixed";
}

TEST_F(GridTest, StatesAndTextureOffsets)
{
    // Registered before the grid is built, because building loads the texture and unit coordinates
    // are pixels divided by this size.
    m_Loader.sizes[u"Strip"] = {64, 256};
    const std::string slices = "SliceCorner='8,8' SliceSize='16,16' Texture='Strip'";
    GridControl* grid = Grid("<Grid Size='64,64' TextureOffset='5,0' StateOffsetIncrement='0,32' " + slices + "/>");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetTexture(), nullptr);
    // The offset is folded into the starts; the state offset adds it again once a state applies.
    EXPECT_EQ(grid->GetTextureStart(kUL), ZhqVector2(5, 0));
    EXPECT_FLOAT_EQ(grid->GetUnitOrigin(kUL).x, 5.0f / 64.0f);
    grid->SetState(0);
    // State 0 adds no increment but does bring in the state offset (5, 0): the start already holds
    // 5, and 5 + 5 = 10.
    EXPECT_FLOAT_EQ(grid->GetUnitOrigin(kUL).x, 10.0f / 64.0f);
    grid->SetState(2);
    // TextureOffset plus state times increment: (5, 0) + 2 * (0, 32) = (5, 64).
    EXPECT_EQ(grid->GetStateOffset(), ZhqVector2(5, 64));
    for (uint32_t piece = 0; piece < KilnUI::kGridPieceCount; ++piece)
        EXPECT_FLOAT_EQ(grid->GetUnitOrigin(piece).y, (grid->GetTextureStart(piece).y + 64.0f) / 256.0f) << piece;
    EXPECT_FLOAT_EQ(grid->GetUnitSize(kC).x, 16.0f / 64.0f);

    GridControl* fixed =
        Grid("<Grid Size='64,64' TextureOffset='5,0' StateOffsetIncrement='0,32' NoStateChange='1' " + slices + "/>");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetStateOffset(), ZhqVector2(5, 0)) << "NoStateChange applies the offset at Initialize";
    fixed->SetState(2);
    EXPECT_EQ(fixed->GetStateOffset(), ZhqVector2(5, 0));
    fixed->SetTextureOffsetVal(1, 2);
    EXPECT_EQ(fixed->GetStateOffset(), ZhqVector2(1, 2));

    // A texture of another size keeps the old coordinates until the next state change.
    m_Loader.sizes[u"Wide"] = {128, 256};
    // The centre start is 8 + 5 = 13 and the state offset adds 5, so the value is 18 / 64 now and
    // 18 / 128 once recomputed.
    const float before = grid->GetUnitOrigin(kC).x;
    ASSERT_TRUE(grid->SetTexture("Wide"));
    EXPECT_EQ(grid->GetUnitOrigin(kC).x, before);
    // The grid is already in state 2, so this also shows that setting the same state again
    // recomputes the coordinates instead of returning early.
    grid->SetState(2);
    EXPECT_FLOAT_EQ(grid->GetUnitOrigin(kC).x, (grid->GetTextureStart(kC).x + 5.0f) / 128.0f);
    // A null name drops the texture and still returns false, so false does not mean that the old
    // texture was kept.
    EXPECT_FALSE(grid->SetTexture(nullptr));
    EXPECT_EQ(grid->GetTexture(), nullptr);
}

TEST_F(GridTest, OneDrawOfNinePieces)
{
    m_Loader.sizes[u"Frame"] = {64, 64};
    // These attributes are repeated as JSON for the script below; a change here needs the same
    // change there.
    GridControl* grid = Grid("<Grid Offset='3,4' Size='100,50' SliceStart='2,2' SliceCorner='8,8' SliceSize='16,16' "
                             "HKerning='1,2' VKerning='2,1' TextureOffset='4,0' StateOffsetIncrement='0,4' "
                             "Texture='Frame' Color='10,20,30,128' Alpha='0.5'/>");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetTexture(), nullptr);
    grid->SetState(1);
    const float alpha = 0.5f, one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    // Three render paths go to one stream in this order, and the draws are matched to them by
    // index: plain, clipped, perspective.
    grid->Render(stream, ZhqVector2(100, 200), alpha, one, zero);
    const KilnUI::AABB clip{1, 2, 300, 400};
    grid->ClipRender(stream, ZhqVector2(100, 200), alpha, one, zero, clip);
    grid->PerspectiveRender(stream, ZhqVector2(100, 200), alpha, ZhqVector3(0, 0, 0), 0.25f);
    const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_EQ(draws.size(), 3u) << "one draw per render";
    const uint16_t handle = grid->GetTexture()->ownHandle;
    const uint16_t variants[3] = {1, 3, 5}; // one-handle texture
    for (size_t i = 0; i < draws.size(); ++i)
    {
        SCOPED_TRACE(i);
        const KilnUITest::SeenDraw& draw = draws[i];
        ASSERT_EQ(draw.constants.size(), G::kBytes);
        EXPECT_EQ(draw.record.shaderSet, Graphics::ShaderSet::Find("GridShader")->instance);
        EXPECT_EQ(draw.record.method, variants[i]);
        EXPECT_EQ(draw.state.shaderPackage, G::kShaderKind);
        EXPECT_EQ(draw.state.primitiveCount, G::kPrimitiveCount);
        EXPECT_EQ(draw.state.indexBuffer, KilnUI::GridMesh::GetIndexBuffer());
        EXPECT_EQ(draw.state.vertexBuffer, KilnUI::GridMesh::GetVertexBuffer());
        EXPECT_EQ(draw.state.textureCount, 2u);
        EXPECT_EQ(draw.state.textures[0], 0u);
        EXPECT_EQ(draw.state.textures[1], handle);
    }
    // Without this the buffer comparisons above would also pass with both sides 0.
    EXPECT_NE(KilnUI::GridMesh::GetIndexBuffer(), 0u);
    EXPECT_EQ(draws[2].F(G::kValueA / 4), 1.0f) << "perspective: first parameter 1";
    EXPECT_EQ(draws[2].F(G::kValueB / 4), 0.25f);

    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    std::string script = __FILE__;
    script = script.substr(0, script.find_last_of('/')) + "/Fixtures/check_grid_block.py";
    // Several entries are worked out from the grid: origin is (3, 4) + (100, 200), alpha is 0.5 *
    // 0.5, stateoffset is (4, 0) + 1 * (0, 4), and color is 0x801E140A, the bytes 128, 30, 20, 10
    // from high to low.
    const std::string common = R"("start":[2,2],"corner":[8,8],"size":[16,16],"texsize":[0,0],"control":[100,50],)"
                               R"("hkern":[1,2],"vkern":[2,1],"texoffset":[4,0],"stateoffset":[4,4],)"
                               R"("origin":[103,204],"dims":[64,64],"color":2149454858,"alpha":0.25,)"
                               R"("twohandles":0,"handles":[)" +
                               std::to_string(grid->GetTexture()->drawHandle) + "," + std::to_string(handle) + "],";
    const std::string clips[2] = {R"("clip":null})", R"("clip":[1,2,300,400]})"};
    for (size_t i = 0; i < 2; ++i)
    {
        const std::string dump = testing::TempDir() + "grid-block-" + std::to_string(::getpid()) + ".bin";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the script reads it.
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(draws[i].constants.data()), std::streamsize(G::kBytes));
        const std::string json = "{" + common + clips[i];
        EXPECT_EQ(std::system(("python3 " + script + " " + dump + " '" + json + "'").c_str()), 0) << i;
        std::remove(dump.c_str());
    }
}

TEST_F(GridTest, SharedMeshAndDrawsThatCannotBeMade)
{
    uint8_t vertices[KilnUI::GridMesh::kVertexCount * KilnUI::GridMesh::kVertexBytes];
    uint16_t indices[KilnUI::GridMesh::kIndexCount];
    KilnUI::GridMesh::BuildVertices(vertices);
    KilnUI::GridMesh::BuildIndices(indices);
    // Copies the bytes rather than casting the pointer, since the vertices lie in a plain byte
    // array. A vertex takes 28 bytes, with the piece index and the corner markers as single bytes
    // from offset 24.
    const auto floatAt = [&](uint32_t vertex, uint32_t field) {
        float value = 0;
        std::memcpy(&value, vertices + vertex * 28 + field * 4, 4);
        return value;
    };
    // Piece 6, corner 1: position (0, 1, 0), uv (0, 1), piece index 6, corner markers (1, 0).
    EXPECT_EQ(floatAt(25, 0), 0.0f);
    EXPECT_EQ(floatAt(25, 1), 1.0f);
    EXPECT_EQ(floatAt(25, 4), 1.0f);
    EXPECT_EQ(vertices[25 * 28 + 24], 6);
    EXPECT_EQ(vertices[25 * 28 + 25], 1);
    EXPECT_EQ(vertices[2 * 28 + 26], 1) << "centre markers (0, 1)";
    // Six indices per piece, so piece 2 begins at index 12, and its vertices are 8 to 11: two
    // triangles that share the edge 9-10.
    const uint16_t piece2[6] = {10, 9, 8, 11, 9, 10};
    EXPECT_EQ(std::memcmp(indices + 12, piece2, sizeof(piece2)), 0);

    // A grid without texture draws (variant 1) ...
    GridControl* bare = Grid("<Grid Size='10,10' SliceCorner='2,2'/>");
    ASSERT_NE(bare, nullptr);
    const float one = 1.0f, zero = 0.0f;
    bare->Render(Layer(1), ZhqVector2(0, 0), one, one, zero);
    ASSERT_EQ(Draws(Layer(1)).size(), 1u);
    EXPECT_EQ(Draws(Layer(1))[0].record.method, 1);
    // ... but not without the shared mesh, nor with a texture whose handle is gone.
    KilnUI::GridMesh::ReleaseRenderResources();
    // Another layer each time: the earlier draw stays in layer 1 and would spoil the check for an
    // empty stream.
    bare->Render(Layer(2), ZhqVector2(0, 0), one, one, zero);
    EXPECT_TRUE(Draws(Layer(2)).empty());
    ASSERT_TRUE(KilnUI::GridMesh::InitializeRenderResources());
    GridControl* textured = Grid("<Grid Size='10,10' SliceCorner='2,2' Texture='Gone'/>");
    ASSERT_NE(textured, nullptr);
    Graphics::Renderer::ReleaseTexture(textured->GetTexture()->ownHandle);
    textured->GetTexture()->ownHandle = 0;
    textured->Render(Layer(3), ZhqVector2(0, 0), one, one, zero);
    EXPECT_TRUE(Draws(Layer(3)).empty());
}

TEST_F(GridTest, HostileSliceValues)
{
    const std::string longValue(300, '7');
    // Layout subtracts corners from sizes, so infinite input can turn into NaN (inf - inf), and 7
    // * 1e38 is beyond the float range of about 3.4e38.
    const char* const values[] = {"1e9,1e9", "-5,-5", "nan,nan", "inf,-inf", "1e38,1e38"};
    const float one = 1.0f, zero = 0.0f;
    uint32_t layer = 0;
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        const std::string v = value;
        GridControl* grid =
            Grid("<Grid Size='" + v + "' SliceStart='" + v + "' SliceCorner='" + v + "' SliceSize='" + v +
                 "' HKerning='" + v + "' TextureOffset='" + v + "' StateOffsetIncrement='" + v + "' Texture='T'/>");
        ASSERT_NE(grid, nullptr);
        grid->SetState(7);
        // The layer number wraps, so a stream may already hold draws; hence the count taken before
        // rendering.
        Graphics::CommandStream* stream = Layer(layer++ % kLayerCount);
        const size_t before = Draws(stream).size();
        grid->Render(stream, ZhqVector2(0, 0), one, one, zero);
        for (const KilnUITest::SeenDraw& draw : Draws(stream))
            for (uint32_t word = 0; word < G::kColor / 4; ++word)
                EXPECT_FALSE(std::isnan(draw.F(word))) << "word " << word;
        // The other values may draw or not, as long as no checked word is NaN; NaN input must draw
        // nothing.
        if (v.find("nan") != std::string::npos)
        {
            EXPECT_EQ(Draws(stream).size(), before) << "no draw with NaN";
        }
    }
    // 300-character values are ignored: the grid keeps its defaults.
    GridControl* grid = Grid("<Grid Size='20,20' SliceCorner='" + longValue + "' HKerning='" + longValue + "'/>");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetPieceSize(kUL), ZhqVector2(0, 0));
    EXPECT_EQ(grid->GetPieceSize(kC), ZhqVector2(20, 20));
}
} // namespace GridControlTests

namespace GridControlTests
{
TEST_F(GridTest, ShaderObjectAndFrameConstants)
{
    // The shader object binds the grid shader's instance to its own 240-byte frame block.
    ASSERT_TRUE(KilnUI::GridMesh::InitializeRenderResources());
    Graphics::Renderer::HandleSetRecord set;
    ASSERT_TRUE(Graphics::Renderer::GetHandleSetInfo(KilnUI::GridMesh::GetShaderObject(), set));
    EXPECT_EQ(set.kind, G::kShaderKind);
    EXPECT_EQ(set.instance, Graphics::ShaderSet::Find("GridShader")->instance);
    EXPECT_EQ(KilnUI::GridMesh::GetShaderInstance(), set.instance);
    ASSERT_EQ(set.constantSetCount, 1u);
    EXPECT_EQ(set.constantSets[0], KilnUI::GridMesh::GetFrameConstants());

    // Seeded with identity matrices before any frame.
    const uint8_t* block = Graphics::Renderer::MapBuffer(KilnUI::GridMesh::GetFrameConstants());
    ASSERT_NE(block, nullptr);
    float seeded[60];
    std::memcpy(seeded, block, sizeof(seeded));
    for (uint32_t m = 0; m < 3; ++m)
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(seeded[m * 16 + i], i % 5 == 0 ? 1.0f : 0.0f) << m << "," << i;

    // Each frame the manager hands it the same rows, points and value as its own block.
    m_Manager->Render(uint16_t(1));
    const uint8_t* grid = Graphics::Renderer::MapBuffer(KilnUI::GridMesh::GetFrameConstants());
    const uint8_t* manager = Graphics::Renderer::MapBuffer(m_Manager->GetFrameConstantsBuffer());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(manager, nullptr);
    // Three 64-byte matrices, two 16-byte points and one float: 192 + 32 + 4 = 228. The last 12
    // bytes of the block are not compared.
    EXPECT_EQ(std::memcmp(grid, manager, 228), 0);
    EXPECT_EQ(std::memcmp(grid, &m_Manager->GetScreen().GetScreenMatrix(), 64), 0);

    // The layout, word by word, from distinct inputs.
    float numbers[55];
    for (uint32_t i = 0; i < 55; ++i)
        numbers[i] = float(i + 1);
    KilnUI::GridMesh::FrameInputs inputs;
    static_assert(sizeof(inputs) == sizeof(numbers), "the inputs are 55 floats");
    std::memcpy(&inputs, numbers, sizeof(numbers));
    uint8_t bytes[KilnUI::GridMesh::kFrameConstantBytes];
    KilnUI::GridMesh::WriteFrameConstants(bytes, inputs);
    // The inputs are packed and the block is not: the second point is inputs 52 to 54 and starts
    // at 192 + 16 = 208, and the last value is input 55 at 224.
    const struct
    {
        uint32_t offset;
        float first;
    } rows[] = {{0, 1}, {64, 17}, {128, 33}, {192, 49}, {208, 52}, {224, 55}};
    for (const auto& row : rows)
    {
        float value = 0;
        std::memcpy(&value, bytes + row.offset, 4);
        EXPECT_EQ(value, row.first) << row.offset;
    }
    float gap = 1;
    // The byte array is not cleared beforehand, so the zero has to be written by
    // WriteFrameConstants itself.
    std::memcpy(&gap, bytes + 204, 4);
    EXPECT_EQ(gap, 0.0f) << "the points are 16-byte rows";
}

TEST_F(GridTest, NoDrawWithoutShaderObject)
{
    KilnUI::GridMesh::ReleaseRenderResources();
    // Makes creating the shader object fail. The setting is put back to 0 right after, or a
    // left-over refusal could hit a later set-up.
    Graphics::Renderer::SetHandleSetRefusals(1);
    EXPECT_FALSE(KilnUI::GridMesh::InitializeRenderResources());
    Graphics::Renderer::SetHandleSetRefusals(0);
    EXPECT_EQ(KilnUI::GridMesh::GetShaderInstance(), 0u);
    GridControl* grid = Grid("<Grid Size='10,10' SliceCorner='2,2'/>");
    ASSERT_NE(grid, nullptr);
    const float one = 1.0f, zero = 0.0f;
    grid->Render(Layer(1), ZhqVector2(0, 0), one, one, zero);
    EXPECT_TRUE(Draws(Layer(1)).empty());
    // Made again at the next start-up, the grid draws.
    KilnUI::GridMesh::ReleaseRenderResources();
    ASSERT_TRUE(KilnUI::GridMesh::InitializeRenderResources());
    // The same grid object, built while the mesh was missing, draws now: the mesh is looked up at
    // render time.
    grid->Render(Layer(2), ZhqVector2(0, 0), one, one, zero);
    EXPECT_EQ(Draws(Layer(2)).size(), 1u);
}
} // namespace GridControlTests
