/*
 * Bakes one terrain cell and checks the commands the renderer records, not pixels. The fixture
 * sets up two materials, a 2 x 2 cell grid, two cache sets and three decals; a bake test adjusts
 * the cell or the request, bakes, submits the stream and reads the frame back. Submission has to
 * come before the read, since the bake's commands wait in the stream until then. The request's
 * async mode decides how a bake ends: mode 0 records no fence, mode 2 puts the mips, copies and
 * normal map on queue 2, and mode 6 stops before the normal map.
 */
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Terrain/AssetSlotTable.h"
#include "Terrain/TerrainCacheBaker.h"
#include "Terrain/TerrainWorldDecalStore.h"
#include "Terrain/Terrain_Cell.h"
#include "Terrain/Terrain_ProceduralDecalSet.h"
#include "Types/Math/Half.h"

#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/Tests/StartedRendererFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace TerrainCacheBakerTests
{
// The package the started renderer loads.
[[maybe_unused]] constexpr const char* kBakerShaderPackageDir = GRAPHICS_SHADER_PACKAGE_DIR;

class TerrainCacheBakerTest : public StartedRendererTest
{
protected:
    void SetUp() override
    {
        StartedRendererTest::SetUp();
        Graphics::EndCommandFrame();
        m_pStream =
            Graphics::CommandStream::Create(Graphics::CommandStreamDesc{0, 64, 64 * 1024, 0, 64, 32, 64, 16, 0}, 0);
        m_pDrawList = Graphics::Renderer::CreateCommandStreamNode({64, 16 * 1024, 0});
        ASSERT_NE(m_pStream, nullptr);
        ASSERT_NE(m_pDrawList, nullptr);

        // Two materials: texel scales and five texture handles each.
        m_Materials.assign(2 * TerrainCacheBaker::kMaterialRecordBytes, 0);
        // Scales go to byte 16 and texture handles to byte 32 of a record. The handles are 1 to 5
        // for material 0 and 11 to 15 for material 1, so no two are alike.
        for (uint32_t m = 0; m < 2; ++m)
        {
            uint8_t* record = m_Materials.data() + m * TerrainCacheBaker::kMaterialRecordBytes;
            const float scale[2] = {0.5f + m, 2.0f};
            const uint16_t textures[5] = {uint16_t(10 * m + 1), uint16_t(10 * m + 2), uint16_t(10 * m + 3),
                                          uint16_t(10 * m + 4), uint16_t(10 * m + 5)};
            std::memcpy(record + 16, scale, 8);
            std::memcpy(record + 32, textures, 10);
        }
        // The leading 7 is the level: 1 << 7 gives targets of 128 texels a side. The baker is
        // handed a pointer into m_Materials, so leave that vector unresized while the baker is in
        // use.
        const TerrainBakeDesc desc = {7, 0, 2, 4, 4.0f, 0, m_Materials.data(), 2};
        m_uMemory = m_Baker.Create(desc, 0);
        m_Baker.GetDecalPool().BeginFrame();

        // 2 x 2 cells of 8 x 8 world units; the baked cell (1, 1) draws material 0 and 1, its
        // neighbours material 1 only.
        TerrainCellGridDesc grid = {};
        grid.gridWidth = grid.gridHeight = 16;
        grid.cellWidth = grid.cellHeight = 8;
        grid.hexToWorld[0][0] = 1;
        grid.hexToWorld[1][1] = 1;
        m_Grid.Layout(grid);
        for (uint32_t i = 0; i < m_Grid.GetCellCount(); ++i)
        {
            // Entry 0 is filled only for the baked cell, after the loop, which gives the
            // neighbours a material that the passes have to leave out.
            TerrainCell& cell = m_Grid.GetCells()[i];
            cell.materials[1] = {4, 30};
            cell.bakeMesh = {7, 100, 0, 8};
        }
        Baked().materials[0] = {6, 12};
        // The cell only points at the sets; the fixture owns and releases them. Level 6 means 64
        // texels a side and level 7 means 128, the difference SetCopiesGoDownInLevelOnly relies
        // on.
        TerrainCacheSet::Create(m_Fixed, 6, 0, nullptr);
        TerrainCacheSet::Create(m_View, 7, 0, nullptr);
        Baked().fixedSet = &m_Fixed;
        Baked().viewSet = &m_View;

        m_Vertices.assign(6, {Math::FloatToHalf(0.5f), Math::FloatToHalf(0.5f), 0, 0});
        // Registered before the decals, because each names its vertices by this slot. All six
        // vertices are one point, so the triangles have no area; only the recorded draws matter
        // here.
        const int32_t slot = static_cast<int32_t>(m_Table.Register(m_Vertices.data(), 6));
        m_Decals.Init({0, 0, 16, 16}, 2, 2, "Improvements");
        // Textures 40, 41 and 42 differ, so the decals cannot share a batch and three draws
        // result.
        for (int i = 0; i < 3; ++i)
            m_Decals.Add({0, {uint16_t(40 + i), 0, 0, 0}, 1}, {9.0f + i, 5, 10.0f + i, 6}, 0, 0, 1, nullptr, nullptr,
                         {slot, 0, 0, 0, 2, 0});
        m_Stores.Add(&m_Decals);
    }
    // The sets, baker and draw list are released while the renderer still runs. A command frame
    // ends before the stream is destroyed, so it does not go in the frame that last used it. The
    // base class comes last.
    void TearDown() override
    {
        m_Fixed.Release();
        m_View.Release();
        m_Baker.Release();
        Graphics::Renderer::ReleaseCommandStreamNode(m_pDrawList);
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(m_pStream);
        Graphics::EndCommandFrame();
        StartedRendererTest::TearDown();
    }

    TerrainCell& Baked() { return *m_Grid.GetCell(MakeTerrainCellKey(1, 1)); }
    // The three neighbours come along because the offset moves the baked rectangle a quarter of a
    // cell, 2 of 8 units, past the cell's own edge.
    TerrainBakeRequest Request(int16_t mode)
    {
        TerrainBakeRequest request = {};
        request.cells[0] = &Baked();
        request.cells[1] = m_Grid.GetCell(MakeTerrainCellKey(1, 0));
        request.cells[2] = m_Grid.GetCell(MakeTerrainCellKey(0, 1));
        request.cells[3] = m_Grid.GetCell(MakeTerrainCellKey(0, 0));
        request.offset[0] = request.offset[1] = -0.25f;
        request.layerMask = 1;
        request.asyncMode = mode;
        request.bakeSlotBit = 1;
        request.kept = 18;
        return request;
    }
    // Bakes with an empty slot, which names no constant sets; the test that looks at the decal
    // rectangle calls BakeCell itself with a filled one.
    GraphicsTest::RecordedFrame Bake(const TerrainBakeRequest& request)
    {
        m_Baker.BakeCell(request, {0, 0, 0, 0}, m_Stores, m_Table, *m_pStream, *m_pDrawList, 0);
        m_pStream->SubmitAll();
        return GraphicsTest::RecordedFrame::Read();
    }
    static std::vector<std::string> Names(const GraphicsTest::RecordedFrame& frame)
    {
        std::vector<std::string> names;
        for (const GraphicsTest::RecordedSet& set : frame.sets)
            names.push_back(set.name);
        return names;
    }
    // Returns the first set of that name, or null. The pointer leads into the frame's own list, so
    // the frame has to be a variable that outlives it.
    static const GraphicsTest::RecordedSet* Find(const GraphicsTest::RecordedFrame& frame, const std::string& name)
    {
        for (const GraphicsTest::RecordedSet& set : frame.sets)
            if (set.name == name)
                return &set;
        return nullptr;
    }
    static size_t Count(const GraphicsTest::RecordedFrame& frame, Graphics::CommandKind kind)
    {
        size_t count = 0;
        for (const GraphicsTest::RecordedSet& set : frame.sets)
            count += set.kind == kind;
        return count;
    }

    Graphics::CommandStream* m_pStream = nullptr;
    Graphics::CommandStreamNode* m_pDrawList = nullptr;
    std::vector<uint8_t> m_Materials;
    TerrainCacheBaker m_Baker;
    uint64_t m_uMemory = 0;
    TerrainCellGrid m_Grid;
    TerrainCacheSet m_Fixed = {};
    TerrainCacheSet m_View = {};
    // The slot table is given this data and the store list a pointer to m_Decals. Members are
    // destroyed in reverse order, so list, store and table go before the vertices.
    std::vector<TerrainPoolVertex> m_Vertices;
    AssetSlotTable m_Table;
    TerrainWorldDecalStore m_Decals;
    TerrainDecalStoreList m_Stores;
};
} // namespace TerrainCacheBakerTests

using namespace TerrainCacheBakerTests;

TEST_F(TerrainCacheBakerTest, ACellBakeRecordsEveryPassInOrder)
{
    EXPECT_NE(m_Baker.GetTarget(0), 0);
    EXPECT_NE(m_Baker.GetLevelView(0, 6), 0);
    // M3 (8 bytes), three heights of 136 squared (2 bytes), three colour targets and the normal target.
    EXPECT_EQ(m_uMemory & 0xFFFFFFFF, 128u * 128 * 4 + 3u * 136 * 136 * 2 + 3u * 128 * 128 * 4 + 128u * 128 * 2);
    // The low half adds up to 405,888 bytes, where 136 is 128 with 4 texels of border on each
    // side. The high half counts compression memory and is zero because the fixture's baker
    // compresses nothing.
    EXPECT_EQ(m_uMemory >> 32, 0u) << "no compression temporaries";

    const GraphicsTest::RecordedFrame frame = Bake(Request(2));
    const std::vector<std::string> names = Names(frame);
    const std::vector<std::string> passes = {"TerrainCacheBake_DecalBasePass",
                                             "TerrainCacheBake_MaterialHeightPass",
                                             "TerrainCacheBake_MaterialBasePass",
                                             "TerrainCacheBake_HeightResolvePass",
                                             "TerrainCacheBake_DecalHeightPass",
                                             "TerrainCacheBake_MaterialResolve",
                                             "TerrainCellFence",
                                             "TerrainCacheBake_GenerateNormalMap"};
    // Walks the recorded names once and moves on only at the pass awaited next, so other sets may
    // stand in between. A pass that is missing or out of turn leaves the counter at its index,
    // short of 8.
    size_t at = 0;
    for (const std::string& name : names)
        if (at < passes.size() && name == passes[at])
            ++at;
    EXPECT_EQ(at, passes.size()) << "passes in order";

    const GraphicsTest::RecordedSet* fence = Find(frame, "TerrainCellFence");
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->record.fence.waitQueue, 2);
    // One for each of the four textures, although the results are copied into two sets.
    EXPECT_EQ(Count(frame, Graphics::CommandKind::GenerateMips), 4u);
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        if (set.kind == Graphics::CommandKind::GenerateMips || set.kind == Graphics::CommandKind::CopyRenderTexture ||
            set.name == "TerrainCacheBake_GenerateNormalMap")
        {
            EXPECT_EQ(set.record.queue, 2) << set.name << " carries the async mode";
        }
    EXPECT_EQ(Count(frame, Graphics::CommandKind::CopyRenderTexture), 8u) << "four textures into each of two sets";
    EXPECT_EQ(Count(frame, Graphics::CommandKind::ClearRT), 8u);

    // Decals: one batch per texture, each in the base and the height pass.
    const GraphicsTest::RecordedSet* decalBase = Find(frame, "TerrainCacheBake_DecalBasePass");
    ASSERT_NE(decalBase, nullptr);
    ASSERT_EQ(decalBase->ranges.size(), 1u);
    EXPECT_EQ(decalBase->ranges[0].draws.size(), 3u);
    ASSERT_EQ(Find(frame, "TerrainCacheBake_DecalHeightPass")->ranges.size(), 1u);
    EXPECT_EQ(Find(frame, "TerrainCacheBake_DecalHeightPass")->ranges[0].draws.size(), 3u);

    // Materials: the cell's two plus material 1 of each of the three neighbours.
    EXPECT_EQ(Find(frame, "TerrainCacheBake_MaterialHeightPass")->record.surface.pipelineTemplate, 93);
    const GraphicsTest::RecordedSet* normal = Find(frame, "TerrainCacheBake_GenerateNormalMap");
    ASSERT_EQ(normal->dispatches.size(), 1u);
    EXPECT_EQ(normal->dispatches[0].method, 2);
    // The low 15 bits of dispatchDesc index the stream's dispatch descriptions, so the top bit is
    // masked off first.
    EXPECT_EQ(m_pStream->GetDispatchDescs()[normal->dispatches[0].dispatchDesc & 0x7FFF].groups[0], 8) << "128 / 16";
    EXPECT_EQ(Baked().flags & (kTerrainCellBakeNeeded | kTerrainCellDecalDirty), 0);
}

// The decal draws name the pool's instance, whose constant set the decal passes replace with
// the bake slot's (the rectangle the bake writes): without it the decals land nowhere in the
// bake's targets.
TEST_F(TerrainCacheBakerTest, DecalPassesHandTheirDrawsTheSlotsRectangle)
{
    const TerrainDecalVertexPool& pool = m_Baker.GetDecalPool();
    ASSERT_NE(pool.GetRectConstants(), 0);
    ASSERT_NE(pool.GetDrawInstance(), 0);
    // Two separate sets, so that a pass bound to the other's rectangle would be noticed.
    const uint16_t base = Graphics::Renderer::CreateConstantSet(TerrainDecalVertexPool::kRectConstantType,
                                                                TerrainDecalVertexPool::kRectConstantBytes);
    const uint16_t height = Graphics::Renderer::CreateConstantSet(TerrainDecalVertexPool::kRectConstantType,
                                                                  TerrainDecalVertexPool::kRectConstantBytes);
    ASSERT_NE(base, 0);
    ASSERT_NE(height, 0);
    TerrainBakeSlot slot = {};
    slot.baseConstants = base;
    slot.heightConstants = height;
    m_Baker.BakeCell(Request(0), slot, m_Stores, m_Table, *m_pStream, *m_pDrawList, 0);
    m_pStream->SubmitAll();
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    const std::pair<const char*, uint16_t> passes[2] = {{"TerrainCacheBake_DecalBasePass", base},
                                                        {"TerrainCacheBake_DecalHeightPass", height}};
    for (const auto& [name, constants] : passes)
    {
        SCOPED_TRACE(name);
        const GraphicsTest::RecordedSet* set = Find(frame, name);
        ASSERT_NE(set, nullptr);
        // The pair reads: where a draw names the pool's constant set, bind this one instead. The
        // draws themselves go on naming the pool's instance, as checked below, so it is this
        // binding that brings in the bake's rectangle.
        const std::pair<uint16_t, uint16_t> clone{pool.GetRectConstants(), constants};
        EXPECT_NE(std::find(set->bindings.begin(), set->bindings.end(), clone), set->bindings.end());
        ASSERT_EQ(set->ranges.size(), 1u);
        for (const auto& draw : set->ranges[0].draws)
            EXPECT_EQ(draw.record.shaderSet, pool.GetDrawInstance());
    }
    // The rectangle itself: the bake's cell box moved by the request's offset.
    const float* rect = reinterpret_cast<const float*>(Graphics::Renderer::MapBuffer(base));
    ASSERT_NE(rect, nullptr);
    const TerrainCell& cell = Baked();
    // Floats 4 and 6 hold the rectangle's minimum and maximum x. The cell is 8 wide, so both lie 2
    // units below the cell's own edges.
    const float w = cell.box.maxX - cell.box.minX;
    EXPECT_FLOAT_EQ(rect[4], cell.box.minX - 0.25f * w);
    EXPECT_FLOAT_EQ(rect[6], cell.box.maxX - 0.25f * w);
    Graphics::Renderer::ReleaseConstantSet(base);
    Graphics::Renderer::ReleaseConstantSet(height);
}

TEST_F(TerrainCacheBakerTest, MaterialPassesDrawOnlyRangesWithTriangles)
{
    const GraphicsTest::RecordedFrame frame = Bake(Request(0));
    // The baked cell's two materials and material 1 of each of its three neighbours; material 0
    // has no triangles in the neighbours.
    for (const char* pass : {"TerrainCacheBake_MaterialHeightPass", "TerrainCacheBake_MaterialBasePass"})
    {
        SCOPED_TRACE(pass);
        const GraphicsTest::RecordedSet* set = Find(frame, pass);
        ASSERT_NE(set, nullptr);
        // Summed over the ranges, so how the draws are divided among them does not matter.
        size_t draws = 0;
        for (const GraphicsTest::RecordedRange& range : set->ranges)
        {
            draws += range.draws.size();
            for (const GraphicsTest::RecordedDraw& draw : range.draws)
            {
                ASSERT_EQ(draw.constants.size(), 32u);
                // The material index sits at byte 24 of a draw's 32 constant bytes. It starts at
                // -1, which neither accepted value matches.
                int32_t material = -1;
                std::memcpy(&material, draw.constants.data() + 24, 4);
                EXPECT_TRUE(material == 0 || material == 1);
            }
        }
        EXPECT_EQ(draws, 5u);
    }
}

TEST_F(TerrainCacheBakerTest, ModeSixStopsBeforeTheNormalMapAndKeepsTheCellDirty)
{
    // Both bits are set beforehand, so the last check can tell that the bake left them alone. They
    // have to stay: nothing was copied into the cache sets, so the cell still needs a bake.
    Baked().flags = kTerrainCellBakeNeeded | kTerrainCellDecalDirty;
    const GraphicsTest::RecordedFrame frame = Bake(Request(6));
    EXPECT_EQ(Find(frame, "TerrainCellFence"), nullptr);
    EXPECT_EQ(Find(frame, "TerrainCacheBake_GenerateNormalMap"), nullptr);
    EXPECT_EQ(Count(frame, Graphics::CommandKind::GenerateMips), 0u);
    EXPECT_EQ(Count(frame, Graphics::CommandKind::CopyRenderTexture), 0u);
    EXPECT_NE(Find(frame, "TerrainCacheBake_MaterialResolve"), nullptr);
    EXPECT_EQ(Baked().flags, kTerrainCellBakeNeeded | kTerrainCellDecalDirty);
}

TEST_F(TerrainCacheBakerTest, WithoutAViewSetOnlyTheFixedSetIsStored)
{
    Baked().viewSet = nullptr;
    const GraphicsTest::RecordedFrame frame = Bake(Request(0));
    EXPECT_EQ(Find(frame, "TerrainCellFence"), nullptr) << "mode 0 has no fence";
    // Without the view set the copies halve from 8 to 4, and each destination has to be one of the
    // fixed set's textures.
    size_t intoFixed = 0;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        if (set.kind == Graphics::CommandKind::CopyRenderTexture)
        {
            ++intoFixed;
            EXPECT_NE(std::find(std::begin(m_Fixed.textures), std::end(m_Fixed.textures), set.record.copy.destination),
                      std::end(m_Fixed.textures));
        }
    EXPECT_EQ(intoFixed, 4u);
}

TEST_F(TerrainCacheBakerTest, SetCopiesGoDownInLevelOnly)
{
    TerrainCacheBaker::CopySet(m_Fixed, m_View, *m_pStream, 2); // 6 into 7: nothing
    // Source first, destination second: 128 texels down to 64. The four copies counted below are
    // all from this call, which shows that the one before it recorded none.
    TerrainCacheBaker::CopySet(m_View, m_Fixed, *m_pStream, 2);
    m_pStream->SubmitAll();
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    ASSERT_EQ(Count(frame, Graphics::CommandKind::CopyTexture), 4u);
    EXPECT_EQ(frame.sets[0].record.copy.destination, m_Fixed.textures[kTerrainCacheBase]);
    EXPECT_EQ(frame.sets[2].record.copy.source, m_View.textures[kTerrainCacheSpecFuzz]) << "specular before normal";
}

TEST_F(TerrainCacheBakerTest, CompressedSetsAreEncodedMipByMipThenCopied)
{
    // The fixture's baker has no compression targets, so it is released and created again with
    // them. The new decal pool then gets its own BeginFrame, as in SetUp.
    m_Baker.Release();
    const TerrainBakeDesc desc = {7, 7, 2, 4, 4.0f, 1, m_Materials.data(), 2};
    const uint64_t memory = m_Baker.Create(desc, 0);
    // 128 texels are 32 blocks of 4. At 16 bytes a block for BC5 and 8 for BC1 the sum is 24,576
    // bytes.
    EXPECT_EQ(memory >> 32, 32u * 32 * 16 + 32u * 32 * 8) << "the two block targets' top levels";
    m_Baker.GetDecalPool().BeginFrame();
    // TearDown releases only the fixture's own sets, so the test releases this one itself once the
    // frame has been read.
    TerrainCacheSet compressed;
    TerrainCacheSet::Create(compressed, 6, 15, nullptr);
    Baked().fixedSet = &compressed;
    Baked().viewSet = nullptr;
    const GraphicsTest::RecordedFrame frame = Bake(Request(2));

    std::vector<const GraphicsTest::RecordedSet*> encodes;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        if (set.name == "Terrain Cache BC Compress")
            encodes.push_back(&set);
    ASSERT_EQ(encodes.size(), 4u) << "one compute set per texture";
    const uint16_t variants[4] = {0, 0, 3, 3}; // base and fog BC1, normal and specular BC5
    for (size_t i = 0; i < encodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(encodes[i]->record.queue, 2);
        ASSERT_EQ(encodes[i]->dispatches.size(), 2u) << "mips of 64 and 32 texels";
        EXPECT_EQ(encodes[i]->dispatches[0].method, variants[i]);
        const Graphics::DispatchDesc& first =
            m_pStream->GetDispatchDescs()[encodes[i]->dispatches[0].dispatchDesc & 0x7FFF];
        // The 64 texel mip has 16 x 16 = 256 blocks, and 256 / 64 is 4 groups.
        EXPECT_EQ(first.groups[0], 4) << "16 x 16 blocks in groups of 64";
        // Taken from the second dispatch, the 32 texel mip. Its 256 is the block count of the mip
        // before it, and its row of 32 / 4 = 8 blocks is passed as 8 - 1 = 7.
        int32_t words[5];
        std::memcpy(words, encodes[i]->dispatches[1].constants, sizeof(words));
        EXPECT_EQ(words[0], 1) << "mip index";
        EXPECT_EQ(words[1], 256) << "blocks of the larger mip";
        EXPECT_EQ(words[2], 7) << "8 blocks a row";
        EXPECT_EQ(words[3], 3);
        EXPECT_EQ(words[4], i < 2 ? 1 : 0) << "sRGB for BC1 sRGB";
    }
    EXPECT_EQ(Count(frame, Graphics::CommandKind::CopyRenderTexture), 4u);
    compressed.Release();
}

TEST_F(TerrainCacheBakerTest, EachLevelGetsItsFrameConstants)
{
    TerrainCacheFrame frame = {{8, 4}, {-0.25f, -0.25f}, {}};
    // Each matrix element holds its own index, so a shifted matrix shows. The last, 15, is looked
    // for at float 27.
    for (int i = 0; i < 16; ++i)
        frame.matrix[i] = static_cast<float>(i);
    m_Baker.BeginFrame(frame, *m_pStream, 0);
    for (int32_t level = kTerrainCacheMinLevel; level <= kTerrainCacheMaxLevel; ++level)
    {
        SCOPED_TRACE(level);
        ASSERT_NE(m_Baker.GetLevelConstants(level), 0);
        const uint8_t* block = Graphics::Renderer::MapBuffer(m_Baker.GetLevelConstants(level));
        ASSERT_NE(block, nullptr);
        // The block mixes floats and integers, so its 112 bytes are copied out twice and each
        // value is read from the array of its type. Twelve slots precede the matrix's 16, 28 in
        // all.
        float floats[28];
        int32_t words[28];
        std::memcpy(floats, block, sizeof(floats));
        std::memcpy(words, block, sizeof(words));
        // Texels a side. The ratios below are taken over size + 8, the size with 4 texels of
        // border at each end: for level 6 they are 4 / 72 and 64 / 72.
        const float size = static_cast<float>(1 << level);
        EXPECT_EQ(floats[0], -0.5f);
        EXPECT_EQ(floats[1], 0.5f);
        EXPECT_EQ(floats[2], 0.25f);
        EXPECT_EQ(floats[3], -0.5f);
        EXPECT_EQ(floats[4], size);
        EXPECT_EQ(words[5], 4);
        EXPECT_EQ(words[6], 4);
        EXPECT_FLOAT_EQ(floats[8], 4 / (size + 8));
        EXPECT_FLOAT_EQ(floats[11], size / (size + 8));
        EXPECT_EQ(floats[12 + 15], 15.0f);
    }
}
