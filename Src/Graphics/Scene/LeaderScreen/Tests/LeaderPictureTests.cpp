// The fixture leader in three dimensions on the software device: a figure of coloured quads
// before a background figure, seen through the entry's camera with the screen offset. The
// frame goes through the renderer as a game frame does: its depth pre-pass (pipeline 35, depth
// alone), the light rig's shadow passes into the 16-bit shadow map (34), then its main and
// additive passes tested against the depth (31, 32), draw the scene's package, whose pixel
// shader names the device's model path; each draw's record places the node by the actor
// transform and the actor's view block (a light's, in the shadow passes) views it. The main colour target makes the
// checked-in picture (Fixtures/leader_scene.png); Tools/PictureCheck/golden_picture_check.py (Pillow) compares them
// pixel by pixel within a small tolerance.
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

#include "BLP/Package/Hash.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/LeaderScreen/Tests/LeaderFixture.h"
#include "Graphics/ShaderRegistry.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace LeaderPictureTests
{
using LeaderTest::FixtureLeader;

constexpr uint32_t kWidth = 96, kHeight = 64;
// VF_Coloured: position, normal, two colours, one texture coordinate.
constexpr uint32_t kVertexFormat = 6, kVertexStride = 40, kColourAt = 24;

struct Quad
{
    float x0, z0, x1, z1, y; // upright in the x-z plane, y the depth from the camera
    std::array<uint8_t, 4> colour;
};

// Colours the picture is read by.
constexpr std::array<uint8_t, 4> kBackdrop = {40, 60, 150, 255};
constexpr std::array<uint8_t, 4> kCloth = {190, 30, 30, 255};
constexpr std::array<uint8_t, 4> kSkin = {230, 180, 130, 255};
constexpr std::array<uint8_t, 4> kGlass = {40, 220, 220, 255};
constexpr std::array<uint8_t, 4> kDepthOnly = {30, 240, 30, 255};

// The quads' buffers, made and given back with the test.
struct QuadBuffers
{
    std::vector<uint32_t> vertexBuffers, indexBuffers;

    void Place(LeaderRenderNode& node, const Quad& quad)
    {
        std::vector<uint8_t> bytes(4 * kVertexStride, 0);
        const float corners[4][3] = {{quad.x0, quad.y, quad.z0},
                                     {quad.x1, quad.y, quad.z0},
                                     {quad.x1, quad.y, quad.z1},
                                     {quad.x0, quad.y, quad.z1}};
        for (int i = 0; i < 4; ++i)
        {
            std::memcpy(&bytes[size_t(i) * kVertexStride], corners[i], sizeof corners[i]);
            std::memcpy(&bytes[size_t(i) * kVertexStride + kColourAt], quad.colour.data(), 4);
        }
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        const uint32_t vertices = Graphics::Renderer::CreateVertexBuffer(0, kVertexFormat, 4, bytes.data(), 0, 0);
        const uint32_t index = Graphics::Renderer::CreateIndexBuffer(0, 0, 6, indices, 0, 0);
        ASSERT_NE(vertices, 0u);
        ASSERT_NE(index, 0u);
        vertexBuffers.push_back(vertices);
        indexBuffers.push_back(index);
        node.m_State.vertexBuffer = vertices;
        node.m_State.indexBuffer = index;
        node.m_State.primitiveType = 0;
        node.m_State.primitiveCount = 2;
    }
    ~QuadBuffers()
    {
        for (uint32_t handle : vertexBuffers)
            Graphics::Renderer::ReleaseVertexBuffer(handle);
        for (uint32_t handle : indexBuffers)
            Graphics::Renderer::ReleaseIndexBuffer(handle);
    }
};

class LeaderPictureTest : public WorldViewRendererTest, protected LeaderTest::LeaderStage
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        ASSERT_TRUE(CreateStage(kWidth, kHeight, 256, {"leader picture", "leader picture", "leader picture"}));
    }
    void TearDown() override
    {
        ReleaseStage();
        if (clears != nullptr)
            Graphics::CommandStream::Destroy(clears);
        WorldViewRendererTest::TearDown();
    }

    // The frame just recorded, submitted to the device; the main colour target's bytes, as the
    // leader's main-pass draws name it.
    std::vector<uint8_t> SubmitAndReadMainColour()
    {
        std::vector<uint8_t> pixels;
        D3D12Test::TakeDrawLog();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        ID3D12Resource* target = nullptr;
        lastLog = D3D12Test::TakeDrawLog();
        for (const D3D12Test::DrawLogEntry& entry : lastLog)
            if (target == nullptr && entry.targetCount == 1 && entry.depth != nullptr &&
                entry.vertexBuffer.StrideInBytes == kVertexStride)
                target = entry.targets[0];
        EXPECT_NE(target, nullptr) << "the main pass draws the leader's nodes";
        if (target == nullptr)
            return pixels;
        // The scene's back buffer holds 10 bits a channel: each channel back to 8 bits, rounded.
        std::vector<uint32_t> texels(size_t{kWidth} * kHeight);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(target, 0, texels.data(), texels.size() * 4));
        pixels.reserve(texels.size() * 4);
        for (uint32_t texel : texels)
        {
            for (uint32_t c = 0; c < 3; ++c)
            {
                const uint32_t value = (texel >> (10 * c)) & 1023u;
                pixels.push_back(uint8_t((value * 255u + 511u) / 1023u));
            }
            pixels.push_back(uint8_t((texel >> 30) * 85u));
        }
        return pixels;
    }

    // One frame of the figures, both seen from 50 units in front along +Y (+Z up), the leader
    // `leaderAt` pixels across, over opaque grey: the UI the resolve target holds, which the
    // frame copies into the main colour before the figures, scaled by the entry's exposure.
    std::vector<uint8_t> RenderFigures(FixtureLeader& leader, FixtureLeader* background, float leaderAt)
    {
        for (FixtureLeader* figure : {&leader, background})
            if (figure != nullptr)
                ZhqMatrixRow::LookAt(figure->entry.m_CamInfo.mat, {0.0f, -50.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
                                     {0.0f, 0.0f, 1.0f});
        // The buffers' bytes reach the device at a frame's end.
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
        if (background != nullptr)
            LeaderScene_SetActor(renderer, &background->entry, 1, 7);
        LeaderScene_SetPosition(renderer, leaderAt, float(kHeight) / 2.0f);
        const float grey[4] = {64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1.0f};
        if (clears == nullptr)
        {
            Graphics::CommandStreamDesc clearDesc = {};
            clearDesc.commandSets = 1;
            clears = Graphics::CommandStream::Create(clearDesc, 0);
        }
        EXPECT_NE(clears, nullptr);
        if (clears == nullptr)
            return {};
        clears->Submit(clears->ClearRT(frame.resolveTarget, grey));
        const float clear[4] = {1.3f, 0.3f, 0.3f, 1.0f};
        LeaderCamera camera;
        LeaderScene_Render(renderer, clear, frame, camera, nullptr, false, false, true, true);
        return SubmitAndReadMainColour();
    }

    Graphics::CommandStream* clears = nullptr;
    std::vector<D3D12Test::DrawLogEntry> lastLog; // the last submitted frame's draws
};

size_t CountColour(const std::vector<uint8_t>& pixels, const std::array<uint8_t, 4>& colour)
{
    size_t n = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        n += pixels[i] == colour[0] && pixels[i + 1] == colour[1] && pixels[i + 2] == colour[2] ? 1 : 0;
    return n;
}

// The middle of the columns a colour spans, counting pixel centres; -1 when it is not there.
double MiddleColumn(const std::vector<uint8_t>& pixels, const std::array<uint8_t, 4>& colour)
{
    size_t first = kWidth, last = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] == colour[0] && pixels[i + 1] == colour[1] && pixels[i + 2] == colour[2])
        {
            first = std::min(first, (i / 4) % kWidth);
            last = std::max(last, (i / 4) % kWidth);
        }
    return first <= last ? (double(first) + double(last) + 1.0) / 2.0 : -1.0;
}

TEST_F(LeaderPictureTest, TheFixtureLeaderMakesTheCheckedInPicture)
{
    // The leader: a cloth body and a skin head (opaque), a cloth veil over the face that only
    // writes depth and a glass jewel drawn additively (transparent); the background a backdrop.
    FixtureLeader leader({{2}, {4}}, {{2}, {8}}, {}, {}, 0);
    FixtureLeader background({{6}}, {}, {}, {}, 0);
    QuadBuffers buffers;
    LeaderRenderNode* opaque = leader.entry.m_pGroups[LeaderHeadEntry::kRender];
    LeaderRenderNode* transparent = leader.entry.m_pGroups[LeaderHeadEntry::kTransparent];
    buffers.Place(opaque[0], {-6.0f, -10.0f, 6.0f, 2.0f, 0.0f, kCloth});
    buffers.Place(opaque[1], {-3.0f, 2.0f, 3.0f, 8.0f, 0.0f, kSkin});
    buffers.Place(transparent[0], {-2.0f, 4.0f, 2.0f, 6.0f, -1.0f, kDepthOnly});
    buffers.Place(transparent[1], {-1.0f, -2.0f, 1.0f, 0.0f, -0.5f, kGlass});
    buffers.Place(background.entry.m_pGroups[LeaderHeadEntry::kRender][0],
                  {-20.0f, -12.0f, 20.0f, 12.0f, 40.0f, kBackdrop});
    // The leader stands 16 pixels right of the centre.
    constexpr float kLeaderAt = float(kWidth) / 2.0f + 16.0f;
    const std::vector<uint8_t> pixels = RenderFigures(leader, &background, kLeaderAt);
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight * 4);

    EXPECT_EQ(CountColour(pixels, kDepthOnly), 0u) << "a transparent node other than glass only writes depth";
    // The veil's depth, nearer than the face, keeps the face from being drawn behind it: the
    // backdrop (drawn before the leader) shows through there, rows 12 to 18 round the leader's column.
    const size_t veilPixel = size_t{15} * kWidth + size_t(kLeaderAt);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * veilPixel, pixels.begin() + 4 * veilPixel + 3),
              std::vector<uint8_t>(kBackdrop.begin(), kBackdrop.begin() + 3))
        << "the depth pre-pass is drawn and the main pass tests against it";
    EXPECT_GT(CountColour(pixels, kGlass), 0u) << "glass is drawn by the additive pass";
    EXPECT_GT(CountColour(pixels, kSkin), CountColour(pixels, kGlass));
    // The backdrop stays centred; the leader's window moved, so the leader stands where asked.
    EXPECT_NEAR(MiddleColumn(pixels, kBackdrop), kWidth / 2.0, 1.0);
    EXPECT_NEAR(MiddleColumn(pixels, kCloth), kLeaderAt, 1.0);

    const std::string python = WorldViewTest::PythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow compares the picture";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("leader-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "leader.rgba").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    const std::string fixtures = SCENE_GRAPHICS_FIXTURES_DIR;
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + std::string(GOLDEN_PICTURE_CHECK) + " " + raw + " " + std::to_string(kWidth) + " " +
            std::to_string(kHeight) + " " + fixtures + "/leader_scene.png" +
            // Set after a change that moves the picture, once a person has looked at it.
            (std::getenv("AUREVANT_WRITE_GOLDEN") ? " --write" : ""),
        status);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
}

// Two overlapping opaque nodes a few units apart in depth, the farther the larger: the main
// pass draws its list in order, the pre-pass in reverse, and the nearer shows whole either way.
TEST_F(LeaderPictureTest, TheNearerNodeHidesTheFartherWhateverTheirOrder)
{
    {
        // A stage made after another test's reads the view block only from its second frame on:
        // one frame first, whose picture is not looked at.
        FixtureLeader first({{2}}, {}, {}, {}, 0);
        QuadBuffers buffers;
        buffers.Place(first.entry.m_pGroups[LeaderHeadEntry::kRender][0], {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, kSkin});
        RenderFigures(first, nullptr, float(kWidth) / 2.0f);
    }
    std::vector<uint8_t> pictures[2];
    for (int nearFirst = 0; nearFirst < 2; ++nearFirst)
    {
        SCOPED_TRACE(nearFirst ? "near node first" : "far node first");
        FixtureLeader leader({{2}, {2}}, {}, {}, {}, 0);
        QuadBuffers buffers;
        LeaderRenderNode* opaque = leader.entry.m_pGroups[LeaderHeadEntry::kRender];
        buffers.Place(opaque[nearFirst ? 0 : 1], {-4.0f, -4.0f, 4.0f, 4.0f, -3.0f, kSkin});
        buffers.Place(opaque[nearFirst ? 1 : 0], {-8.0f, -8.0f, 8.0f, 8.0f, 3.0f, kCloth});
        pictures[nearFirst] = RenderFigures(leader, nullptr, float(kWidth) / 2.0f);
        ASSERT_EQ(pictures[nearFirst].size(), size_t{kWidth} * kHeight * 4);
        EXPECT_GT(CountColour(pictures[nearFirst], kSkin), 0u) << "the nearer node shows";
        EXPECT_GT(CountColour(pictures[nearFirst], kCloth), 0u) << "the farther node shows round the nearer";
    }
    EXPECT_EQ(CountColour(pictures[0], kSkin), CountColour(pictures[1], kSkin));
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the order of the nodes changes nothing";
}
// The rig's lights each draw the leader's shadow nodes into their quadrant of the 16-bit
// shadow depth target, placed by the light's fitted shadow matrix; with one light only the
// top-left quadrant is written and the others keep the clear depth.
TEST_F(LeaderPictureTest, EachLightDrawsTheShadowNodesIntoItsQuadrantOfTheShadowMap)
{
    constexpr uint32_t kShadowSize = 256, kHalf = kShadowSize / 2;
    for (uint32_t lights : {1u, 3u})
    {
        SCOPED_TRACE(testing::Message() << lights << " lights");
        LeaderTest::FixtureRig rig(lights);
        LeaderScene_SetLightRig(renderer, &rig.entry);
        // A shadow node in the middle of the figure's bounds (x -1..1, z 0..2), facing the
        // lights, which shine along +Y as the camera looks.
        FixtureLeader leader({{2}}, {}, {}, {{20}}, 0);
        QuadBuffers buffers;
        buffers.Place(leader.entry.m_pGroups[LeaderHeadEntry::kRender][0], {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, kSkin});
        buffers.Place(leader.entry.m_pGroups[LeaderHeadEntry::kShadow][0], {-0.5f, 0.5f, 0.5f, 1.5f, 0.0f, kCloth});
        RenderFigures(leader, nullptr, float(kWidth) / 2.0f);
        ID3D12Resource* shadow = nullptr;
        size_t shadowDraws = 0;
        for (const D3D12Test::DrawLogEntry& entry : lastLog)
            if (entry.targetCount == 0 && entry.depth != nullptr && entry.viewport.Width == float(kHalf))
            {
                shadow = entry.depth;
                ++shadowDraws;
            }
        ASSERT_NE(shadow, nullptr) << "the shadow pass draws into the shadow map";
        EXPECT_EQ(shadowDraws, lights) << "each light draws the one shadow node once";
        std::vector<uint16_t> depth(size_t{kShadowSize} * kShadowSize);
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(shadow, 0, depth.data(), depth.size() * 2));
        for (uint32_t quadrant = 0; quadrant < 4; ++quadrant)
        {
            SCOPED_TRACE(testing::Message() << "quadrant " << quadrant);
            const uint32_t x0 = kHalf * (quadrant % 2), y0 = kHalf * (quadrant / 2);
            uint32_t written = 0, minX = kShadowSize, maxX = 0, minY = kShadowSize, maxY = 0;
            for (uint32_t y = y0; y < y0 + kHalf; ++y)
                for (uint32_t x = x0; x < x0 + kHalf; ++x)
                    if (depth[size_t(y) * kShadowSize + x] != 0xFFFF)
                    {
                        ++written;
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
            if (quadrant >= lights)
            {
                EXPECT_EQ(written, 0u) << "a quadrant without a light keeps the clear depth";
                continue;
            }
            // The fit frames the bounds' circle (radius sqrt 2) in the quadrant: the node, a
            // unit square at the circle's centre, covers about 128 / (2 sqrt 2) texels a side,
            // half way from the light to the far plane.
            EXPECT_GT(written, 30u * 30u);
            EXPECT_LT(written, 60u * 60u);
            EXPECT_NEAR((minX + maxX + 1) / 2.0, x0 + kHalf / 2.0, 2.0);
            EXPECT_NEAR((minY + maxY + 1) / 2.0, y0 + kHalf / 2.0, 2.0);
            EXPECT_NEAR(depth[size_t(y0 + kHalf / 2) * kShadowSize + x0 + kHalf / 2] / 65535.0, 0.5, 0.02);
        }
    }
}
// The census of a leader frame with every node kind and a light: the software device ran a
// reference behaviour for each of its draws (none drawn by a pipeline without one, none the
// reference path could not run).
TEST_F(LeaderPictureTest, EveryDrawOfALeaderFrameRunsAReferenceBehaviour)
{
    LeaderTest::FixtureRig rig(1);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    FixtureLeader leader({{2}}, {{2}, {8}}, {}, {{20}}, 0);
    FixtureLeader background({{6}}, {}, {}, {}, 0);
    QuadBuffers buffers;
    buffers.Place(leader.entry.m_pGroups[LeaderHeadEntry::kRender][0], {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, kSkin});
    LeaderRenderNode* transparent = leader.entry.m_pGroups[LeaderHeadEntry::kTransparent];
    buffers.Place(transparent[0], {-2.0f, 4.0f, 2.0f, 6.0f, -1.0f, kDepthOnly});
    buffers.Place(transparent[1], {-1.0f, -2.0f, 1.0f, 0.0f, -0.5f, kGlass});
    buffers.Place(leader.entry.m_pGroups[LeaderHeadEntry::kShadow][0], {-0.5f, 0.5f, 0.5f, 1.5f, 0.0f, kCloth});
    buffers.Place(background.entry.m_pGroups[LeaderHeadEntry::kRender][0],
                  {-20.0f, -12.0f, 20.0f, 12.0f, 40.0f, kBackdrop});
    const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
    RenderFigures(leader, &background, float(kWidth) / 2.0f);
    EXPECT_GT(lastLog.size(), 4u);
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
    size_t without = 0;
    for (const D3D12Test::DrawLogEntry& entry : lastLog)
        without += entry.kind != D3D12Test::DrawLogEntry::Dispatch && entry.behaviour == 0 ? 1u : 0u;
    EXPECT_EQ(without, 0u) << "of " << lastLog.size() << " draws";
}
} // namespace LeaderPictureTests
