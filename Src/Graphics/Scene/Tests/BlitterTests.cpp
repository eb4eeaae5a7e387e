/*
 * Checks what the blitter records by reading its command stream back on the CPU, without looking
 * at pixels. Each test calls the blitter, then Take turns the stream's sets into RecordedPass
 * values and replaces the stream, so the next calls start from an empty one. The expectations
 * cover pass names and order, shader method, texture slots and the constants by float index. The
 * last test covers the bloom mip chain that the bloom passes draw into.
 */
#include "Graphics/Scene/Blitter.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace BlitterTests
{
namespace
{
// One recorded pass as the shaders would see it.
struct RecordedPass
{
    std::string name;
    uint32_t flags = 0;
    uint16_t destination = 0;
    uint16_t method = 0;
    uint16_t textures[10] = {};
    // Copied out of the stream, so the values stay valid after Take has replaced it.
    std::vector<float> constants; // 24 floats, empty when the pass has none
};

// Pairs set i with draw i, which relies on every blitter pass recording exactly one draw.
std::vector<RecordedPass> Passes(const Graphics::CommandStream& stream)
{
    std::vector<RecordedPass> out;
    const Graphics::DrawRecord* draws = stream.GetNode()->GetDraws();
    const auto& device = static_cast<const Graphics::CommandStreamD3D12&>(stream);
    for (uint32_t i = 0; i < stream.GetSetCount(); ++i)
    {
        const Graphics::CommandSet& set = stream.GetSets()[i];
        RecordedPass pass;
        pass.name = set.name ? set.name : "";
        // Only the low byte holds the flags; the bits above it are dropped.
        pass.flags = set.flagsAndKind & 0xFFu;
        pass.destination = set.surface.targets[0];
        const Graphics::DrawRecord& draw = draws[i];
        pass.method = draw.method;
        // The stream bit marks the state number and is not part of the index, so it is masked off
        // before the lookup.
        const Graphics::DrawState& state = device.GetStateRecords()[draw.state & ~Graphics::kStreamStateBit];
        // These three hold for every pass: the blitter's shader set and two triangles from the
        // same index buffer.
        EXPECT_EQ(state.shaderPackage, Blitter::kShaderSet);
        EXPECT_EQ(state.primitiveCount, 2u);
        EXPECT_EQ(state.indexBuffer, 1u);
        std::memcpy(pass.textures, state.textures, sizeof pass.textures);
        // A draw with no constants, or with a block of another size, leaves the vector empty;
        // tests use that to tell the two kinds apart.
        if (draw.constants != nullptr && draw.constantSize == Blitter::kConstantBytes)
            pass.constants.assign(reinterpret_cast<const float*>(draw.constants),
                                  reinterpret_cast<const float*>(draw.constants) + 24);
        out.push_back(pass);
    }
    return out;
}

// Makes a render texture with default settings apart from its size. The fixture releases the
// handle in TearDown.
uint16_t Target(uint32_t width, uint32_t height)
{
    Graphics::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    return Graphics::Renderer::CreateRenderTexture(desc, "BlitterTest", 0);
}
} // namespace

// Gives each test a blitter, a 64x32 destination and a 128x64 source. The differing sizes show
// which texture a recorded value was derived from. The bloom chain starts empty, and tests that
// need it create it themselves.
class BlitterTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(blitter.Create(16));
        destination = Target(64, 32);
        source = Target(128, 64);
    }
    // What the test made goes first, while the renderer of the base fixture is still running.
    // GoogleTest also runs this after a failed assertion in SetUp.
    void TearDown() override
    {
        blitter.Destroy();
        chain.Release();
        for (uint16_t texture : {destination, source})
            Graphics::Renderer::ReleaseTexture(texture);
        WorldViewRendererTest::TearDown();
    }
    // Reads the passes before the blitter is created again, because that replaces the stream they
    // are read from. Calls made before Take are therefore checked together, in calling order.
    std::vector<RecordedPass> Take()
    {
        std::vector<RecordedPass> passes = Passes(*blitter.GetStream());
        // A fresh stream: its draws start at the first again.
        EXPECT_TRUE(blitter.Create(16));
        return passes;
    }

    Blitter blitter;
    BloomMipChain chain;
    uint16_t destination = 0, source = 0;
};

TEST_F(BlitterTest, SubrectanglesCoveringTheTargetWriteItWhole)
{
    struct Case
    {
        float destinationRect[4];
        bool whole;
    };
    // The target is 64x32. A rectangle that reaches or passes all four edges counts as whole; one
    // pixel missing at the top or on the right is enough to lose the flag.
    const Case cases[] = {
        {{0, 0, 64, 32}, true}, {{-1, -1, 70, 40}, true}, {{0, 1, 64, 32}, false}, {{0, 0, 63, 32}, false}};
    // Divided by the 128x64 source this gives 0.25, 0.25, 0.75, 0.75, the values expected in
    // constants 4 to 7.
    const float sourceRect[4] = {32, 16, 96, 48};
    for (const Case& c : cases)
    {
        blitter.SubrectBlit(destination, source, c.destinationRect, sourceRect);
        blitter.SubrectBlitUnitExposure(destination, source, c.destinationRect, sourceRect);
        const std::vector<RecordedPass> passes = Take();
        ASSERT_EQ(passes.size(), 2u);
        for (const RecordedPass& pass : passes)
        {
            EXPECT_EQ(pass.name, "Subrect Blit");
            EXPECT_EQ(pass.flags & Blitter::kWholeTargetFlag, c.whole ? Blitter::kWholeTargetFlag : 0u)
                << c.destinationRect[1];
            EXPECT_EQ(pass.textures[0], source);
            ASSERT_EQ(pass.constants.size(), 24u);
            EXPECT_FLOAT_EQ(pass.constants[4], 0.25f);
            EXPECT_FLOAT_EQ(pass.constants[5], 0.25f);
            EXPECT_FLOAT_EQ(pass.constants[6], 0.75f);
            EXPECT_FLOAT_EQ(pass.constants[7], 0.75f);
            // The right edge is not clamped to the target: 70 gives 70 / 64 = 1.09375.
            EXPECT_FLOAT_EQ(pass.constants[10], c.destinationRect[2] / 64.0f);
        }
        // The two calls differ in shader method, and the second writes an exposure of 1 to
        // constant 14.
        EXPECT_EQ(passes[0].method, 1);
        EXPECT_EQ(passes[1].method, 2);
        EXPECT_EQ(passes[1].constants[14], 1.0f);
    }
}

TEST_F(BlitterTest, PlainConversionsCarryExposureScaleAndGrain)
{
    // Four calls, four passes in the same order. The last two differ in the grain switch and the
    // final argument, so each effect shows up by comparison.
    blitter.Blit(destination, source);
    blitter.BlitToSRGB(destination, source, 2.5f);
    const float offset[2] = {3.0f, 4.0f};
    blitter.BlitToLinear(destination, source, 1.5f, true, 9, offset, 10);
    blitter.BlitToLinear(destination, source, 1.5f, false, 9, offset, 0);
    const std::vector<RecordedPass> passes = Take();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0].name, "Fullscreen Blit");
    EXPECT_EQ(passes[0].method, 0);
    EXPECT_EQ(passes[1].name, "Fullscreen Blit To sRGB");
    EXPECT_EQ(passes[1].method, 3);
    EXPECT_EQ(passes[1].constants[14], 2.5f);
    for (const RecordedPass& pass : passes)
    {
        EXPECT_EQ(pass.flags & Blitter::kWholeTargetFlag, Blitter::kWholeTargetFlag);
        EXPECT_EQ(pass.destination, destination);
        EXPECT_EQ(pass.constants[0], 1.0f);
        EXPECT_EQ(pass.constants[3], 1.0f);
    }
    EXPECT_EQ(passes[2].name, "Fullscreen Blit To Linear");
    EXPECT_EQ(passes[2].method, 4);
    EXPECT_EQ(passes[2].textures[9], 9);
    // The final argument arrives as a power of two: 10 gives 1024 here, and 0 gives 1 in the last
    // pass.
    EXPECT_EQ(passes[2].constants[18], 1024.0f);
    uint32_t grain = 0;
    // The shader constant is an integer stored among floats, so its bits are copied; a float
    // comparison would read 1 as a tiny number.
    std::memcpy(&grain, &passes[2].constants[19], sizeof grain);
    EXPECT_EQ(grain, 1u);
    EXPECT_EQ(passes[2].constants[21], 3.0f);
    EXPECT_EQ(passes[2].constants[22], 4.0f);
    // With the grain switch off the texture passed as 9 is not bound, and the slot holds 0.
    EXPECT_EQ(passes[3].textures[9], 0);
    EXPECT_EQ(passes[3].constants[18], 1.0f);
    std::memcpy(&grain, &passes[3].constants[19], sizeof grain);
    EXPECT_EQ(grain, 0u);
}

TEST_F(BlitterTest, BloomRecordsFiveDownFourUpAndTheKeyedComposite)
{
    ASSERT_TRUE(chain.Create(1920, 1080));
    const uint16_t keys[3] = {21, 22, 23};
    struct Case
    {
        uint32_t keyCount;
        float weights[3];
        uint16_t method;
        float expected[3];
        uint16_t slot7, slot8;
    };
    // One key: the weight is clamped to 1 and the remainder goes second, so 0.25 gives 0.25 and
    // 0.75, while 1.5 gives 1 and 0. Two keys: the third value is what is left, 1 - 0.25 - 0.25 =
    // 0.5, or 0 when the sum passes 1, as with 0.5 and 0.75. Three keys are treated like none:
    // method 8, all weights 1 and no key texture.
    const Case cases[] = {
        {1, {0.25f, 0, 0}, 13, {0.25f, 0.75f, 0.0f}, 21, 21},
        {1, {1.5f, 0, 0}, 13, {1.0f, 0.0f, 0.0f}, 21, 21},
        {2, {0.5f, 0.75f, 0}, 14, {0.5f, 0.75f, 0.0f}, 21, 22},
        {2, {0.25f, 0.25f, 0}, 14, {0.25f, 0.25f, 0.5f}, 21, 22},
        {3, {0.1f, 0.2f, 0.3f}, 8, {1.0f, 1.0f, 1.0f}, 0, 0},
        {0, {0, 0, 0}, 8, {1.0f, 1.0f, 1.0f}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyCount);
        blitter.RenderBloom(destination, source, c.keyCount, keys, c.weights, 2.0f, 3.0f, 4.0f, 5.0f, false, &chain, 9,
                            0.0f);
        const std::vector<RecordedPass> passes = Take();
        // Five passes down, four up and one composite.
        ASSERT_EQ(passes.size(), 10u);
        for (uint32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(passes[i].name, "Bloom Downsample");
            EXPECT_EQ(passes[i].destination, chain.down[i]);
            // Each level reads the one before it, and the first reads the source. That first pass
            // has its own method and is the only one of the five with constants.
            EXPECT_EQ(passes[i].textures[0], i == 0 ? source : chain.down[i - 1]);
            EXPECT_EQ(passes[i].method, i == 0 ? 5 : 6);
            EXPECT_EQ(passes[i].constants.empty(), i != 0);
        }
        // The arguments 2, 3, 4, 5 do not land in order: the third goes to constant 15 and the
        // second to constant 16.
        EXPECT_EQ(passes[0].constants[14], 2.0f); // exposure, strength, width, threshold
        EXPECT_EQ(passes[0].constants[15], 4.0f);
        EXPECT_EQ(passes[0].constants[16], 3.0f);
        EXPECT_EQ(passes[0].constants[17], 5.0f);
        for (uint32_t k = 0; k < 4; ++k)
        {
            const RecordedPass& up = passes[5 + k];
            // The way up runs from level 3 to level 0. Pass 5 writes up[3] from down[4], and pass
            // 6 writes up[2] from down[3] and up[3].
            const uint32_t level = 3 - k;
            EXPECT_EQ(up.name, "Bloom Upsample");
            EXPECT_EQ(up.method, 7);
            EXPECT_EQ(up.destination, chain.up[level]);
            EXPECT_EQ(up.textures[0], chain.down[level + 1]);
            // The first pass up has no earlier result to add, so the built-in black texture fills
            // the slot.
            EXPECT_EQ(up.textures[1], level == 3 ? Blitter::kBuiltInBlack : chain.up[level + 1]);
            Graphics::TextureRecord record;
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(chain.down[level + 1], record));
            // Constants 12 and 13 carry the size of the texture being read, one level smaller than
            // the target.
            EXPECT_EQ(up.constants[12], float(record.width));
            EXPECT_EQ(up.constants[13], float(record.height));
        }
        const RecordedPass& composite = passes[9];
        EXPECT_EQ(composite.name, "Fullscreen Blit To sRGB");
        EXPECT_EQ(composite.destination, destination);
        EXPECT_EQ(composite.method, c.method);
        EXPECT_EQ(composite.textures[0], source);
        EXPECT_EQ(composite.textures[1], chain.up[0]);
        // With one key the same texture fills both slots; with two, each key has its own.
        EXPECT_EQ(composite.textures[7], c.slot7);
        EXPECT_EQ(composite.textures[8], c.slot8);
        // Grain strength 0: the black built-in texture stands in for the grain.
        EXPECT_EQ(composite.textures[9], Blitter::kBuiltInBlack);
        for (int w = 0; w < 3; ++w)
            EXPECT_FLOAT_EQ(composite.constants[w], c.expected[w]) << w;
        // The composite reads the scene, so the size here is that of the 128x64 source.
        EXPECT_EQ(composite.constants[12], 128.0f);
        EXPECT_EQ(composite.constants[13], 64.0f);
        // Only the range of this value is fixed, so the test does not compare it with an exact
        // number.
        EXPECT_GE(composite.constants[21], 0.0f);
        EXPECT_LT(composite.constants[21], 128.0f);
    }

    // Bloom only with grain: the scene slot is black, the grain texture bound.
    blitter.RenderBloom(destination, source, 0, keys, nullptr, 1, 1, 1, 1, true, &chain, 9, 0.5f);
    const std::vector<RecordedPass> only = Take();
    ASSERT_EQ(only.size(), 10u);
    EXPECT_EQ(only[9].textures[0], Blitter::kBuiltInBlack);
    EXPECT_EQ(only[9].textures[9], 9);
    EXPECT_EQ(only[9].constants[20], 0.5f);
}

TEST_F(BlitterTest, ColourKeysGradeWithOneOrTwoKeysAndNoKeyIsTheSRGBBlit)
{
    const uint16_t keys[3] = {21, 22, 23};
    const float weights[3] = {0.75f, 0.5f, 0.25f};
    blitter.BlitToSRGB(destination, source, 1.25f);
    // With no key the call must record the same pass as the plain sRGB blit above, which serves as
    // the reference.
    blitter.ApplyColorKeys(destination, source, 0, keys, weights, 1.25f);
    blitter.ApplyColorKeys(destination, source, 1, keys, weights, 1.25f);
    // Three keys are given but only the first two are used, so this pass expects the two-key
    // method.
    blitter.ApplyColorKeys(destination, source, 3, keys, weights, 1.25f);
    const std::vector<RecordedPass> passes = Take();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[1].name, passes[0].name);
    EXPECT_EQ(passes[1].method, passes[0].method);
    EXPECT_EQ(std::memcmp(passes[1].textures, passes[0].textures, sizeof passes[0].textures), 0);
    EXPECT_EQ(passes[1].constants[0], passes[0].constants[0]);
    EXPECT_EQ(passes[1].constants[14], passes[0].constants[14]);

    EXPECT_EQ(passes[2].name, "ColorKey");
    EXPECT_EQ(passes[2].method, 11);
    EXPECT_EQ(passes[2].textures[7], 21);
    EXPECT_EQ(passes[2].textures[8], Blitter::kBuiltInNoColorKey);
    EXPECT_FLOAT_EQ(passes[2].constants[1], 0.25f);

    // Two keys or more: the weights are not clamped, the third is what is left (never below 0).
    EXPECT_EQ(passes[3].name, "ColorKey Bend");
    EXPECT_EQ(passes[3].method, 12);
    EXPECT_EQ(passes[3].textures[8], 22);
    EXPECT_FLOAT_EQ(passes[3].constants[0], 0.75f);
    EXPECT_FLOAT_EQ(passes[3].constants[1], 0.5f);
    // 1 - 0.75 - 0.5 is -0.25, which is raised to 0.
    EXPECT_FLOAT_EQ(passes[3].constants[2], 0.0f);
    EXPECT_EQ(passes[3].constants[14], 1.25f);
}

TEST_F(BlitterTest, TheMipChainIsMadeOnceAtQuarterScreenLevels)
{
    ASSERT_TRUE(chain.Create(1920, 1080));
    // The first level is a quarter of the screen, and each further one is half the last, rounded
    // down: 135 gives 67, and 33 gives 16.
    const uint32_t sizes[5][2] = {{480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}};
    for (uint32_t i = 0; i < BloomMipChain::kLevels; ++i)
        for (uint16_t texture : {chain.down[i], chain.up[i]})
        {
            Graphics::TextureRecord record;
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record)) << i;
            EXPECT_EQ(record.width, sizes[i][0]);
            EXPECT_EQ(record.height, sizes[i][1]);
            EXPECT_EQ(record.format, BloomMipChain::kFormat);
        }
    // A copy of the handles, to show that a second Create returns false and leaves the existing
    // textures alone, even for another screen size.
    const BloomMipChain first = chain;
    EXPECT_FALSE(chain.Create(640, 480));
    EXPECT_EQ(std::memcmp(first.down, chain.down, sizeof chain.down), 0);
    EXPECT_EQ(std::memcmp(first.up, chain.up, sizeof chain.up), 0);
    chain.Release();
    EXPECT_EQ(chain.created, 0);
    EXPECT_EQ(chain.down[0], 0);
    // A screen too small for the last levels cannot make them: the chain stays empty.
    EXPECT_FALSE(chain.Create(32, 32));
    EXPECT_EQ(chain.created, 0);
    EXPECT_EQ(chain.up[0], 0);
}
} // namespace BlitterTests
