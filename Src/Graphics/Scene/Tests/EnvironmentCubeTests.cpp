// Environment cubes and depth resolves on the software device: level counts, the recorded
// blend dispatches and weights, the resolve's shader sets, methods and constants.
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/Lighting/DepthResolver.h"
#include "Graphics/Scene/Lighting/EnvironmentCubes.h"

#include "Graphics/CommandStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace EnvironmentCubeTests
{
using Lighting::CubeMapBlender;
using Lighting::DepthResolvePass;
using Lighting::DepthResolver;
using Lighting::EnvironmentCubeArray;

// Levels halve from the edge down to 8 texels: 32 gives 32, 16 and 8, so 3, and 128 gives 5. A
// limit of 0 means none, and a limit above the natural count adds nothing (32 with 5 stays 3).
// Edges below 8 give 0. An edge of 1 << 24 would give 22 levels and is held to 16.
TEST(EnvironmentCubeArray, LevelsStopAtEightTexelsAndTheLimit)
{
    struct Case
    {
        uint32_t edge, maxLevels, levels;
    };
    static constexpr Case kCases[] = {{32, 0, 3},  {8, 0, 1}, {32, 2, 2}, {32, 5, 3},       {16, 0, 2},
                                      {128, 0, 5}, {4, 0, 0}, {0, 0, 0},  {1u << 24, 0, 16}};
    for (const Case& c : kCases)
        EXPECT_EQ(EnvironmentCubeArray::CountLevels(c.edge, c.maxLevels), c.levels) << c.edge << " " << c.maxLevels;
}

class EnvironmentCubeTest : public WorldViewRendererTest
{
protected:
    // Hands out a cube that the fixture owns: the handle is remembered and TearDown releases it,
    // so tests must not release it themselves.
    uint16_t MakeCube(uint32_t edge)
    {
        const uint16_t cube = Graphics::Renderer::CreateRenderTextureCube(edge, 1, 10, "Probe", 1, 0);
        created.push_back(cube);
        return cube;
    }
    // The textures go back before the base class tears down, while the renderer can still take
    // them.
    void TearDown() override
    {
        for (uint16_t cube : created)
            Graphics::Renderer::ReleaseTexture(cube);
        WorldViewRendererTest::TearDown();
    }
    std::vector<uint16_t> created;
};

TEST_F(EnvironmentCubeTest, CreateMakesOneViewPerLevelAndReleaseClearsTheRecord)
{
    EnvironmentCubeArray cubes;
    cubes.Create(32, 0, 16);
    ASSERT_NE(cubes.texture, 0);
    EXPECT_EQ(cubes.levelCount, 3u);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(cubes.texture, record));
    // 16 cubes of 6 faces make 96 layers.
    EXPECT_EQ(record.arrayLayers, 96u);
    EXPECT_EQ(record.mipCount, 3u);
    // The record has room for 16 views; those past the level count have to be 0, so a stale handle
    // cannot be taken for a level.
    for (uint32_t j = 0; j < 16; ++j)
        EXPECT_EQ(cubes.levelViews[j] != 0, j < 3) << j;
    // The view of level 2 reports that level's own size, 32 >> 2 = 8, not the array's.
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(cubes.levelViews[2], record));
    EXPECT_EQ(record.width, 8u);
    cubes.Release();
    EXPECT_EQ(cubes.texture, 0);
    EXPECT_EQ(cubes.levelCount, 0u);
    // The same record can be created again after Release, here with a single level because the
    // edge is already 8.
    cubes.Create(8, 0, 2);
    EXPECT_EQ(cubes.levelCount, 1u);
    cubes.Release();
}

TEST_F(EnvironmentCubeTest, BlendRecordsOneDispatchPerLevelReadingTheMatchingSourceMip)
{
    EnvironmentCubeArray cubes;
    cubes.Create(32, 0, 16);
    CubeMapBlender blender;
    ASSERT_TRUE(blender.Create(16, 0));
    // Buffer k holds the number k. Blend picks a source mip by binding one of these buffers rather
    // than by writing a new constant, so their contents have to be right before any dispatch is
    // checked.
    for (uint32_t k = 0; k < 16; ++k)
    {
        const uint8_t* bytes = Graphics::Renderer::MapBuffer(blender.GetMipIndexBuffer(k));
        ASSERT_NE(bytes, nullptr);
        uint32_t value = 0;
        std::memcpy(&value, bytes, 4);
        EXPECT_EQ(value, k);
    }
    const uint16_t sources[3] = {MakeCube(128), MakeCube(128), MakeCube(128)};
    const float weights[3] = {0.5f, 0.25f, 2.0f};
    const float scale[3] = {1.0f, 2.0f, 4.0f};
    blender.Blend(cubes, scale, sources, weights, 3, 0);

    const float* written = reinterpret_cast<const float*>(Graphics::Renderer::MapBuffer(blender.GetWeightBuffer()));
    ASSERT_NE(written, nullptr);
    // The weights lie four floats apart, one group per source, with the colour scale multiplied
    // in: source 2, channel 1 is at 4 * 2 + 1 = 9 and holds 2 * 2 = 4. The fourth float of a group
    // is not checked.
    for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(written[4 * j + c], scale[c] * weights[j]) << j << " " << c;

    const Graphics::CommandStream& stream = *blender.GetStream();
    ASSERT_EQ(stream.GetDispatchCount(), 3u);
    ASSERT_EQ(stream.GetDispatchDescCount(), 3u);
    ASSERT_EQ(stream.GetSetCount(), 3u);
    for (uint32_t level = 0; level < 3; ++level)
    {
        const Graphics::DispatchDesc& desc = stream.GetDispatchDescs()[level];
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&desc);
        EXPECT_EQ(raw[0], 8);
        EXPECT_EQ(raw[2], 1);
        EXPECT_EQ(raw[3], 1);
        // One group per 8 texels of the level's edge: 4, 2 and 1 groups for 32, 16 and 8. Stopping
        // the levels at 8 texels keeps this from reaching 0. The third dimension covers all 96
        // faces in one dispatch.
        EXPECT_EQ(desc.groups[0], (32u >> level) >> 3);
        EXPECT_EQ(desc.groups[1], (32u >> level) >> 3);
        EXPECT_EQ(desc.groups[2], 96);
        EXPECT_EQ(desc.uavs[0], cubes.levelViews[level]);
        // Slots past the three sources have to be 0, not left over from other data.
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(desc.textures[j], j < 3 ? sources[j] : 0);
        const Graphics::DispatchRecord& record = stream.GetDispatches()[level];
        EXPECT_EQ(record.programSet, blender.GetComputeSet());
        // The method equals the number of sources, 3 here and 8 in the test with the full count.
        EXPECT_EQ(record.method, 3);
        const Graphics::CommandSet& set = stream.GetSets()[level];
        EXPECT_STREQ(set.name, "CubeMap Blend CS");
        // Sources of edge 128 into an array of 32: mip 2 upward.
        ASSERT_EQ(set.bindingCount, 2u);
        EXPECT_EQ(set.bindingSlots[0], Lighting::kCubeBlendMipIndexSlot);
        // 128 has to be halved twice to reach 32, so level 0 reads mip 2. Level 1, of 16 texels,
        // then reads mip 3, which is also 16.
        EXPECT_EQ(set.bindingHandles[0], blender.GetMipIndexBuffer(2 + level));
        EXPECT_EQ(set.bindingHandles[1], blender.GetWeightBuffer());
    }
    blender.Destroy();
    cubes.Release();
}

TEST_F(EnvironmentCubeTest, PastEightSourcesAreCountedAndNoLevelsRecordNothing)
{
    CubeMapBlender blender;
    ASSERT_TRUE(blender.Create(16, 0));
    EnvironmentCubeArray cubes;
    cubes.Create(32, 0, 1);
    // Twelve sources against the eight texture slots of a dispatch. The weights rise with the
    // index, so keeping the heaviest eight would give other textures than keeping the first eight.
    uint16_t sources[12];
    float weights[12];
    for (int j = 0; j < 12; ++j)
    {
        sources[j] = MakeCube(32);
        weights[j] = float(j + 1);
    }
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    blender.Blend(cubes, scale, sources, weights, 12, 0);
    EXPECT_EQ(blender.GetDroppedSources(), 4u);
    const Graphics::CommandStream& stream = *blender.GetStream();
    ASSERT_EQ(stream.GetDispatchCount(), 3u);
    EXPECT_EQ(stream.GetDispatches()[0].method, 8);
    // The last slot holds source 7: the first eight are kept in the order given and the other four
    // are counted as dropped.
    EXPECT_EQ(stream.GetDispatchDescs()[0].textures[7], sources[7]);
    // Mip offset 0 for sources of the array's own edge.
    EXPECT_EQ(stream.GetSets()[0].bindingHandles[0], blender.GetMipIndexBuffer(0));

    CubeMapBlender empty;
    ASSERT_TRUE(empty.Create(16, 0));
    // Never created, so it has no levels to dispatch for. The weights are still written, which the
    // check of 0.75 below shows.
    EnvironmentCubeArray none;
    const float one[1] = {0.75f};
    empty.Blend(none, scale, sources, one, 1, 0);
    EXPECT_EQ(empty.GetStream()->GetDispatchCount(), 0u);
    const float* written = reinterpret_cast<const float*>(Graphics::Renderer::MapBuffer(empty.GetWeightBuffer()));
    ASSERT_NE(written, nullptr);
    EXPECT_FLOAT_EQ(written[0], 0.75f);
    empty.Destroy();
    blender.Destroy();
    cubes.Release();
}

// Counts 0 and 1 use set 10, where the pass alone picks method 0, 1 or 2. Higher counts use set 9,
// where the cases fit blocks of four methods per pass, placed by log2(samples) - 1: plain depth at
// 8 samples is 4 + 2 = 6, refraction at 16 is 8 + 3 = 11. Counts such as 3 and 32 fall to method
// 12 in any pass shown.
TEST(DepthResolverMethods, SampleCountsPickTheSetAndMethod)
{
    struct Case
    {
        DepthResolvePass pass;
        uint32_t samples;
        uint16_t set, method;
    };
    static constexpr Case kCases[] = {
        {DepthResolvePass::LinearDepth, 0, 10, 0},         {DepthResolvePass::LinearDepth, 1, 10, 0},
        {DepthResolvePass::LinearDepth, 4, 9, 1},          {DepthResolvePass::LinearDepth, 16, 9, 3},
        {DepthResolvePass::PlainDepth, 1, 10, 1},          {DepthResolvePass::PlainDepth, 2, 9, 4},
        {DepthResolvePass::PlainDepth, 8, 9, 6},           {DepthResolvePass::LinearDepthRefract, 1, 10, 2},
        {DepthResolvePass::LinearDepthRefract, 16, 9, 11}, {DepthResolvePass::LinearDepthRefract, 3, 9, 12},
        {DepthResolvePass::PlainDepth, 3, 9, 12},          {DepthResolvePass::LinearDepth, 32, 9, 12},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(DepthResolver::ShaderSetFor(c.samples), c.set) << c.samples;
        EXPECT_EQ(DepthResolver::MethodFor(c.pass, c.samples), c.method) << int(c.pass) << " " << c.samples;
    }
}

class DepthResolverTest : public WorldViewRendererTest
{
};

TEST_F(DepthResolverTest, ResolvesRecordOneSubmittedSetWithTheirConstants)
{
    DepthResolver resolver;
    resolver.Clear();
    ASSERT_TRUE(resolver.Create(8));
    ASSERT_NE(resolver.GetMultisampledHandleSet(), 0);
    ASSERT_NE(resolver.GetSingleSampleHandleSet(), 0);
    // The stream belongs to the resolver, so this reference is good only until Destroy, after
    // which GetStream gives null.
    Graphics::CommandStream& stream = *resolver.GetStream();

    resolver.ResolveLinearDepth(11, 12, 1.0f, 101.0f, 0);
    ASSERT_EQ(stream.GetSetCount(), 1u);
    EXPECT_STREQ(stream.GetSets()[0].name, "Linear Depth Resolve");
    const float* constants = reinterpret_cast<const float*>(stream.GetLastConstants());
    ASSERT_NE(constants, nullptr);
    // From the range 1 to 101: (101 + 1) / (2 * 1) = 51 and (101 - 1) / (2 * 1) = 50. The lower
    // bound of 1 hides the division by it, which the next resolve brings out.
    EXPECT_FLOAT_EQ(constants[0], 51.0f);
    EXPECT_FLOAT_EQ(constants[1], 50.0f);

    const float size[2] = {200.0f, 100.0f};
    float matrix[16];
    // Sixteen different values, so a shifted or transposed copy of the matrix would not compare
    // equal.
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i) + 0.5f;
    resolver.ResolveLinearDepthRefract(11, 13, 12, size, 2.0f, 10.0f, 4, matrix);
    ASSERT_EQ(stream.GetSetCount(), 2u);
    EXPECT_STREQ(stream.GetSets()[1].name, "Linear Depth Resolve+Refract");
    constants = reinterpret_cast<const float*>(stream.GetLastConstants());
    ASSERT_NE(constants, nullptr);
    // The same formula with 2 and 10: 12 / 4 = 3 and 8 / 4 = 2. The next two are half a texel of
    // the 200 x 100 size, 0.5 / 200 and 0.5 / 100, and the matrix follows at float 4, byte 16.
    EXPECT_FLOAT_EQ(constants[0], 3.0f);
    EXPECT_FLOAT_EQ(constants[1], 2.0f);
    EXPECT_FLOAT_EQ(constants[2], 0.0025f);
    EXPECT_FLOAT_EQ(constants[3], 0.005f);
    EXPECT_EQ(std::memcmp(constants + 4, matrix, 64), 0);

    // Single-sampled: no half texel in bytes 8-15, the matrix still at 16.
    resolver.ResolveLinearDepthRefract(11, 13, 12, size, 2.0f, 10.0f, 1, matrix);
    // Fetched again after the resolve, since the earlier pointer belongs to the previous set's
    // constants.
    const uint8_t* again = stream.GetLastConstants();
    ASSERT_NE(again, nullptr);
    const float expectedHalf[2] = {0.0025f, 0.005f};
    EXPECT_NE(std::memcmp(again + 8, expectedHalf, 8), 0);
    EXPECT_EQ(std::memcmp(again + 16, matrix, 64), 0);

    resolver.ResolveDepth(11, 12, 2);
    // The fourth set of four resolves: they add up in the stream. A plain depth resolve needs no
    // constants, so the size has to be 0 rather than the previous resolve's.
    EXPECT_EQ(stream.GetSetCount(), 4u);
    EXPECT_EQ(stream.GetLastConstantSize(), 0u);
    resolver.Destroy();
    EXPECT_EQ(resolver.GetStream(), nullptr);
}
} // namespace EnvironmentCubeTests
