// The bloom chain and the colour-key grading through the compiled screen passes on the
// software device, against an independent model (Fixtures/grading_reference.py): a 64 x 64
// scene with a white spot, a key that tints towards blue and darkens, and the identity key.
#include "Graphics/Scene/Blitter.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/SubmissionList.h"
#include "Texture/ImageDesc.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace GradingPictureTests
{
constexpr uint32_t kSide = 64, kKeySide = 32;
// The script is given a case's name and nothing else, so a value changed here does not reach the
// model by itself. The threshold parts the scene in two: the background's highest channel, 0.6,
// lies below 0.8 and the spot's 1.0 above.
constexpr float kWidth = 1.0f, kStrength = 0.5f, kThreshold = 0.8f, kExposure = 1.0f;

// Rounds to the nearest step and does not clamp, so the value has to lie in 0..1. The key's
// highest is 0.6 * 31.5 / 32 + 0.4 = 0.990625, or 252.6 steps, stored as 253.
uint8_t ToByteOf(float value)
{
    return uint8_t(std::lround(value * 255.0f));
}

// Holds the blitter, its bloom chain and four textures for one test. Run plays one frame and hands
// back the target's bytes; Bloom and Keys are shorthands for it.
class GradingPictureTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        ASSERT_TRUE(blitter.Create(16));
        ASSERT_TRUE(chain.Create(kSide, kSide));
        Graphics::RenderTextureDesc desc;
        desc.width = desc.height = kSide;
        target = Graphics::Renderer::CreateRenderTexture(desc, "Graded", 0);
        scene = MakeScene(true);
        plainScene = MakeScene(false);
        blue = MakeKey();
        ASSERT_TRUE(target != 0 && scene != 0 && plainScene != 0 && blue != 0);
        // The images reach their resources at the frame's end.
        Frame([] {});
    }
    // Runs even when an ASSERT cut SetUp short. The base class's part goes last, as the releases
    // still call the renderer.
    void TearDown() override
    {
        blitter.Destroy();
        chain.Release();
        Graphics::SubmissionList::EndFrame();
        for (uint16_t texture : {target, scene, plainScene, blue})
            Graphics::Renderer::ReleaseTexture(texture);
        WorldViewRendererTest::TearDown();
    }

    // The scene's background (0.2, 0.4, 0.6), with the white spot at [24, 32) both ways.
    static uint16_t MakeScene(bool spot)
    {
        std::vector<uint8_t> texels(kSide * kSide * 4);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
            {
                // The upper bounds are left out, so the spot is 8 x 8 texels and x = 32 is the
                // first background texel to its right.
                const bool white = spot && x >= 24 && x < 32 && y >= 24 && y < 32;
                uint8_t* t = &texels[(y * kSide + x) * 4];
                t[0] = white ? 255 : 51;
                t[1] = white ? 255 : 102;
                t[2] = white ? 255 : 153;
                t[3] = 255;
            }
        Texture::ImageDesc image{};
        image.Init(texels.data(), Texture::kImage2D, 28, kSide, kSide, 1, 1);
        return Graphics::Renderer::CreateTextureFromImage(image, "Scene");
    }
    // Each texel the tinted colour of its centre: (0.6 r, 0.6 g, 0.6 b + 0.4).
    static uint16_t MakeKey()
    {
        std::vector<uint8_t> texels(kKeySide * kKeySide * kKeySide * 4);
        for (uint32_t z = 0; z < kKeySide; ++z)
            for (uint32_t y = 0; y < kKeySide; ++y)
                for (uint32_t x = 0; x < kKeySide; ++x)
                {
                    // Red runs along x, green along y and blue along z, x fastest: texel (1, 2, 3)
                    // starts at ((3 * 32 + 2) * 32 + 1) * 4 = 12548.
                    uint8_t* t = &texels[((z * kKeySide + y) * kKeySide + x) * 4];
                    // Index 0 stands for 0.5 / 32 = 0.015625 and 31 for 0.984375. Without the half
                    // step the tint would be off by half a texel along each axis.
                    const auto centre = [](uint32_t i) { return (float(i) + 0.5f) / float(kKeySide); };
                    t[0] = ToByteOf(0.6f * centre(x));
                    t[1] = ToByteOf(0.6f * centre(y));
                    t[2] = ToByteOf(0.6f * centre(z) + 0.4f);
                    t[3] = 255;
                }
        Texture::ImageDesc image{};
        image.Init(texels.data(), Texture::kImage3D, 28, kKeySide, kKeySide, kKeySide, 1);
        return Graphics::Renderer::CreateTextureFromImage(image, "Blue Key");
    }

    // The order matters: the passes are recorded first, then the frame is submitted and counted,
    // and the flush comes before a result is read. SetUp calls this with no passes just to get the
    // uploads through.
    template <typename Passes> void Frame(Passes passes)
    {
        passes();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
    }
    // The passes' last target, read back.
    template <typename Passes> std::vector<uint8_t> Run(Passes passes)
    {
        // The result is dropped: entries of earlier frames must not be taken for this one's when
        // the log is read below.
        D3D12Test::TakeDrawLog();
        Frame(passes);
        std::vector<uint8_t> bytes;
        const std::vector<D3D12Test::DrawLogEntry> log = D3D12Test::TakeDrawLog();
        // An empty image stands for no draw, or for a last draw without exactly one target;
        // ExpectNear fails it by its size check.
        if (log.empty() || log.back().targetCount != 1)
            return bytes;
        bytes.resize(kSide * kSide * 4);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(log.back().targets[0], 0, bytes.data(), bytes.size()));
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
        return bytes;
    }
    std::vector<uint8_t> Bloom(uint16_t source, uint32_t keyCount, const uint16_t* keys, const float* weights,
                               bool only = false)
    {
        return Run([&] {
            blitter.RenderBloom(target, source, keyCount, keys, weights, kExposure, kWidth, kStrength, kThreshold, only,
                                &chain, 0, 0.0f);
        });
    }
    std::vector<uint8_t> Keys(uint32_t keyCount, const uint16_t* keys, const float* weights)
    {
        return Run([&] { blitter.ApplyColorKeys(target, scene, keyCount, keys, weights, kExposure); });
    }

    Blitter blitter;
    BloomMipChain chain;
    uint16_t target = 0, scene = 0, plainScene = 0, blue = 0;
};

// The model's images of the cases, one a line.
std::vector<std::vector<int>> Model(const std::vector<std::string>& cases)
{
    const std::string python = WorldViewTest::PythonWith("struct");
    EXPECT_FALSE(python.empty());
    std::string command = python + " " SCENE_GRAPHICS_FIXTURES_DIR "/grading_reference.py";
    for (const std::string& name : cases)
        command += " " + name;
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(command, status);
    EXPECT_EQ(status, 0) << output;
    std::istringstream lines(output);
    std::vector<std::vector<int>> images;
    // One line is one case, in the order of the names on the command line, its bytes written as
    // decimal numbers.
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream in(line);
        images.emplace_back();
        for (int v; in >> v;)
            images.back().push_back(v);
    }
    EXPECT_EQ(images.size(), cases.size());
    // Callers index the result by case, so a script that printed too few lines must still leave an
    // entry for each. The added ones are empty and fail ExpectNear's size check instead of being
    // read out of bounds.
    images.resize(cases.size());
    return images;
}

// Within one step of a byte: the model works in doubles, the device in floats.
void ExpectNear(const std::vector<uint8_t>& drawn, const std::vector<int>& model, const char* what)
{
    // A failure here ends this function alone, and the caller goes on to its next case. The sizes
    // must agree before the loop, which indexes both images with the same i.
    ASSERT_EQ(drawn.size(), size_t(kSide * kSide * 4)) << what << ": nothing drawn";
    ASSERT_EQ(model.size(), drawn.size()) << what;
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (std::abs(int(drawn[i]) - model[i]) > worst)
        {
            worst = std::abs(int(drawn[i]) - model[i]);
            at = i;
        }
    // Takes the byte index apart: 7286 / 4 = 1821 is the texel at x = 1821 % 64 = 29, y = 1821 /
    // 64 = 28, and 7286 % 4 = 2 is blue.
    EXPECT_LE(worst, 1) << what << ": texel " << at / 4 % kSide << ", " << at / 4 / kSide << " channel " << at % 4
                        << " drew " << int(drawn[at]) << ", the model " << model[at];
}

TEST_F(GradingPictureTest, EachCompositeAndGradingMethodDrawsWhatTheModelComputes)
{
    const uint16_t identity = Blitter::kBuiltInNoColorKey;
    const uint16_t oneKey[1] = {blue};
    const uint16_t twoKeys[2] = {blue, identity};
    const float oneWeight[1] = {0.75f};
    const float twoWeights[2] = {0.5f, 0.25f};
    // The images come back in the order of these names, and the calls below pick them by position.
    const std::vector<std::vector<int>> model =
        Model({"bloom", "bloom-only", "bloom-one-key", "bloom-two-keys", "one-key", "two-keys"});
    ExpectNear(Bloom(scene, 0, nullptr, nullptr), model[0], "bloom, no key (method 8)");
    ExpectNear(Bloom(scene, 0, nullptr, nullptr, true), model[1], "bloom only");
    ExpectNear(Bloom(scene, 1, oneKey, oneWeight), model[2], "bloom, one key (method 13)");
    ExpectNear(Bloom(scene, 2, twoKeys, twoWeights), model[3], "bloom, two keys (method 14)");
    ExpectNear(Keys(1, oneKey, oneWeight), model[4], "one key (method 11)");
    ExpectNear(Keys(2, twoKeys, twoWeights), model[5], "two keys (method 12)");
}

TEST_F(GradingPictureTest, BloomLightsBeyondTheSpotLessSoFurtherOutAndOnlyTheHaloShowsAlone)
{
    const std::vector<uint8_t> off = Keys(0, nullptr, nullptr);
    const std::vector<uint8_t> on = Bloom(scene, 0, nullptr, nullptr);
    const std::vector<uint8_t> halo = Bloom(scene, 0, nullptr, nullptr, true);
    ASSERT_EQ(off.size(), on.size());
    ASSERT_EQ(halo.size(), on.size());
    // Row 28 through the spot's middle, rightwards from its edge at x = 32: the blue channel
    // (the background's brightest) rises by less the further out.
    const auto gain = [&](uint32_t x) {
        return int(on[(28 * kSide + x) * 4 + 2]) - int(off[(28 * kSide + x) * 4 + 2]);
    };
    // These columns lie 0, 8 and 24 texels past the spot's edge. The last comparison allows
    // equality, since far out both gains may round to the same byte.
    EXPECT_GT(gain(32), gain(40));
    EXPECT_GT(gain(40), 0);
    EXPECT_GE(gain(40), gain(56));
    // Alone, the halo is dark away from the spot and bright next to it.
    const auto red = [&](const std::vector<uint8_t>& image, uint32_t x, uint32_t y) {
        return int(image[(y * kSide + x) * 4]);
    };
    EXPECT_GT(red(halo, 33, 28), red(halo, 60, 60));
    // The plain background is brighter here than the halo image, which shows that the scene itself
    // was left out.
    EXPECT_LT(red(halo, 60, 60), red(off, 60, 60));
}

TEST_F(GradingPictureTest, WithNothingAboveTheThresholdAndNoKeyTheCompositeIsTheSRGBBlit)
{
    // The four images come from the same device, so they are compared byte for byte, without
    // ExpectNear's one step of tolerance.
    const std::vector<uint8_t> blit = Run([&] { blitter.BlitToSRGB(target, plainScene, kExposure); });
    const std::vector<uint8_t> noKey =
        Run([&] { blitter.ApplyColorKeys(target, plainScene, 0, nullptr, nullptr, kExposure); });
    const std::vector<uint8_t> bloomed = Bloom(plainScene, 0, nullptr, nullptr);
    // Three keys composite as none (method 8, weights 1, 1, 1).
    const uint16_t three[3] = {blue, blue, blue};
    const float weights[3] = {1.0f, 1.0f, 1.0f};
    const std::vector<uint8_t> threeKeys = Bloom(plainScene, 3, three, weights);
    // Four empty images would compare equal; this makes sure that the blit drew something.
    ASSERT_EQ(blit.size(), size_t(kSide * kSide * 4));
    EXPECT_EQ(noKey, blit);
    EXPECT_EQ(bloomed, blit);
    EXPECT_EQ(threeKeys, blit);
}
} // namespace GradingPictureTests
