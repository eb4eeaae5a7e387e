// The sprite builder's draws: runs of equal texture pairs of at most 32, in cache order, and
// the minimap's drawing of lens entries it does not update.
#include "Graphics/WorldView/StrategicView/Draw/Tests/StrategicViewDrawFixture.h"
#include "Graphics/WorldView/StrategicView/Sprites/Tests/StrategicViewSpriteBuilderFixture.h"
#include "Texture/ImageDesc.h"

#include <gtest/gtest.h>

using namespace SvSpriteTest;

namespace
{
class SpriteDrawTest : public SvDrawTest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(art.Load());
        ASSERT_TRUE(builder.Create(0));
        builder.SetScale(2.0f, 256.0f);
    }
    void TearDown() override
    {
        builder.Destroy();
        DrawTest::TearDown();
    }
    // One district record a plot along row 3, of sprite "A" or "B".
    void AddDistricts(const std::string& names)
    {
        for (char name : names)
        {
            const int32_t x = int32_t(builder.List(kListDistrict).Size());
            const char id[2] = {name, 0};
            builder.List(kListDistrict).Append(Placed(art.District(id), x, 3, kLayerDistrict, 1, uint64_t(x)));
        }
    }
    std::vector<SvDrawTest::Draw> Sprites()
    {
        std::vector<SvDrawTest::Draw> out;
        for (auto& draw : ReadDraws())
            if (draw.pass == kPassSprites)
                out.push_back(std::move(draw));
        return out;
    }
    SpriteArt art;
    SpriteBuilder builder;
};
} // namespace

TEST_F(SpriteDrawTest, ThirtyThreeEqualSpritesDrawAsThirtyTwoAndOne)
{
    Start(40, 10);
    RenderView view = View(2);
    NextFrame(view);
    AddDistricts(std::string(33, 'A'));
    EXPECT_EQ(builder.Render(view, context, art.consumer), 2u);
    const auto draws = Sprites();
    ASSERT_EQ(draws.size(), 4u); // two draws, two map copies
    EXPECT_EQ(draws[0].record.instanceCount, 32);
    EXPECT_EQ(draws[1].record.instanceCount, 1);
    EXPECT_EQ(draws[0].set, "Strategic View Sprites");
    EXPECT_EQ(draws[0].state.shaderPackage, kProgramSprites);
    EXPECT_EQ(draws[0].state.primitiveCount, 2u);
    EXPECT_EQ(draws[0].state.textures[0], kTextureA & 0xFFFFu);
    EXPECT_EQ(draws[0].state.textures[1], kNoSpriteTexture);
    ASSERT_EQ(draws[0].bindings.size(), 2u);
    EXPECT_EQ(draws[0].bindings[0].first, kConstantSetView);
    EXPECT_EQ(draws[0].bindings[1].first, kConstantSetCopyScale);
    EXPECT_EQ(draws[0].bindings[1].second, context.m_ahCopyConstants[kCopyScale][0]);
    EXPECT_EQ(draws[2].bindings[1].second, context.m_ahCopyConstants[kCopyScale][1]);

    // The block: sprite 0 of the first run is plot 0's, with texture A's slice and mode 0's c, a, t.
    const auto block = draws[0].As<StrategicViewSpriteConstants>();
    EXPECT_EQ(block.slices[0][0], 1u);
    EXPECT_EQ(block.slices[0][1], 0u);
    EXPECT_EQ(block.colour[31][3], 1.0f);
    EXPECT_EQ(block.anim[0][1], 1.0f);
    EXPECT_FLOAT_EQ(block.matrix[0][12], 0.25f * builder.HexWidth());
}

TEST_F(SpriteDrawTest, ADifferentTextureBetweenEqualOnesBreaksTheRun)
{
    Start(10, 10);
    RenderView view = View();
    NextFrame(view);
    AddDistricts("AABA");
    EXPECT_EQ(builder.Render(view, context, art.consumer), 3u);
    const auto draws = Sprites();
    ASSERT_EQ(draws.size(), 3u);
    const uint16_t expected[3][2] = {{uint16_t(kTextureA), 2}, {uint16_t(kTextureB), 1}, {uint16_t(kTextureA), 1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(draws[i].state.textures[0], expected[i][0]) << i;
        EXPECT_EQ(draws[i].record.instanceCount, expected[i][1]) << i;
    }
}

TEST_F(SpriteDrawTest, TheMinimapDrawsLensEntriesItDoesNotUpdate)
{
    Start(10, 10, 1);
    RenderView view = View();
    NextFrame(view);
    const uint64_t key = StrategicView_LensSpriteKey(StrategicView_SpritePlotCode(2, 2), 4);
    builder.List(kListLens).Append(Placed(art.Lens("Fade"), 2, 2, kLayerLens, 4, key));
    builder.Update(art.consumer, 0.0f, 0); // built once by the game view
    builder.List(kListLens)[0].flags |= kSpriteFocused | kSpriteDirty;
    EXPECT_EQ(builder.Render(view, context, art.consumer), 1u);
    EXPECT_EQ(builder.Cache()[0].anim, 0.0f);
    const auto draws = Sprites();
    ASSERT_EQ(draws.size(), 1u);
    // Fading mode: the shader's alpha is the (still zero) animation value.
    EXPECT_EQ(draws[0].As<StrategicViewSpriteConstants>().colour[0][3], 0.0f);
    EXPECT_EQ(draws[0].state.textures[1], kTextureB & 0xFFFFu);

    // Nothing cached: nothing recorded, no set opened.
    builder.ClearAll();
    NextFrame(view);
    EXPECT_EQ(builder.Render(view, context, art.consumer), 0u);
    EXPECT_TRUE(Sprites().empty());
}

TEST_F(SpriteDrawTest, WallLayersPastTheArraysLastSliceDrawTheEmptyTexture)
{
    // A wall array of three slices: the layers of offsets 3, 4 and 5 have nothing to sample.
    std::vector<uint8_t> pixels(3 * 4 * 4 * 4, 0x80);
    Texture::ImageDesc slices[3];
    for (uint32_t i = 0; i < 3; ++i)
        slices[i].Init(pixels.data() + i * 64, Texture::kImage2D, 28, 4, 4, 1, 1);
    const uint16_t wall = Graphics::Renderer::CreateTextureArrayFromImage(slices[0], 3, "Wall Layers");
    ASSERT_NE(wall, 0);
    SpriteArt walled;
    ASSERT_TRUE(walled.Load(true, wall));
    SpriteRecord record = Placed(walled.Improvement("Wall"), 2, 2, kLayerImprovement, 3, 1);
    record.flags = kSpriteDirty | 0x3F;
    builder.List(kListImprovement).Append(record);
    builder.Update(walled.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 1u);
    const SpriteInstanceEntry& e = builder.Cache()[0];
    ASSERT_EQ(e.count, 7u);
    // In order: NW (5), NE (0), E (1), main, W (4), SW (3), SE (2).
    const uint32_t textures[7] = {kNoSpriteTexture, wall, wall, kTextureA, kNoSpriteTexture, kNoSpriteTexture, wall};
    const uint16_t offsets[7] = {0, 0, 1, 0, 0, 0, 2};
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(e.texture0[i], textures[i]) << i;
        EXPECT_EQ(e.sliceOffset[i], offsets[i]) << i;
    }
    builder.ClearAll();
    Graphics::Renderer::ReleaseTexture(wall);
}
