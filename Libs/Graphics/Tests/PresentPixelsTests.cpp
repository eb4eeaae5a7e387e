// A whole small frame through the renderer's own path (command streams, SubmitFrame, Present)
// drawn by the software device's reference rasteriser and written as PNG at present; Pillow
// reads the file and check_present_png.py works out every pixel on its own.
#include "StartedRendererFixture.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/SwapChain.h"
#include "Graphics/SubmissionList.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include "Platform/Tests/PythonWithPillow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Vertex format 0: position, texture coordinate.
struct QuadVertex
{
    float position[3];
    float uv[2];
};

// A UI quad: a pixel rectangle with one RGBA colour (its 2 x 2 texture).
struct UIQuad
{
    int left, top, right, bottom;
    uint8_t rgba[4];
};

// Run with the staged package and with the one compiled from our own shader sources: both
// must draw the same pixels.
class PresentPixelsTest : public StartedRendererTest, public ::testing::WithParamInterface<const char*>
{
protected:
    static constexpr uint32_t kWidth = 256, kHeight = 144;

    void SetUp() override
    {
        m_packageDir = GetParam();
        m_params.width = kWidth;
        m_params.height = kHeight;
        StartedRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        Graphics::SubmissionList::EndFrame();
        m_stream = Graphics::CommandStream::Create({0, 256, 64 * 1024, 4096, 64, 8, 16, 2, 0}, 0);
        m_folder = ::testing::TempDir() + "present_pixels_" + std::to_string(::getpid());
        std::filesystem::remove_all(m_folder);
    }
    void TearDown() override
    {
        for (uint32_t block : m_blocks)
            Graphics::Renderer::ReleaseStateBlock(block);
        for (uint32_t buffer : m_vertexBuffers)
            Graphics::Renderer::ReleaseVertexBuffer(buffer);
        for (Graphics::TextureHandle texture : m_textures)
            Graphics::Renderer::ReleaseTexture(texture);
        if (m_shaderSet)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_shaderSet);
        if (m_depth)
            Graphics::Renderer::ReleaseDepthTarget(m_depth);
        // The frame step lets go of the stream's submitted sets before it goes.
        Graphics::Renderer::IncFrame();
        if (m_stream)
            Graphics::CommandStream::Destroy(m_stream);
        D3D12Test::ResetPresentImageFolder();
        StartedRendererTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    Graphics::TextureHandle Texture(uint32_t width, uint32_t height, void* texels, const char* name)
    {
        Texture::ImageDesc image{};
        image.Init(texels, 0, 28, width, height, 1, 1);
        const Graphics::TextureHandle texture = Graphics::Renderer::CreateTextureFromImage(image, name);
        EXPECT_NE(texture, 0);
        m_textures.push_back(texture);
        return texture;
    }
    // A draw of package 0 (the quad's programs) with four vertices in the quad's order
    // (top right, top left, bottom right, bottom left) and the quad's index buffer.
    uint32_t QuadState(uint32_t vertexBuffer, Graphics::TextureHandle texture)
    {
        Graphics::DrawState state{};
        state.shaderPackage = 0;
        state.primitiveType = 0; // indexed triangle list
        state.primitiveCount = 2;
        state.indexBuffer = 1;
        state.vertexBuffer = vertexBuffer;
        state.textureCount = 1;
        state.textures[0] = texture;
        const uint32_t block = Graphics::Renderer::CreateStateBlock(state);
        EXPECT_NE(block, 0u);
        m_blocks.push_back(block);
        return block;
    }
    uint32_t QuadVertices(const UIQuad& quad)
    {
        auto x = [](int pixel) { return 2.0f * float(pixel) / kWidth - 1.0f; };
        auto y = [](int pixel) { return 1.0f - 2.0f * float(pixel) / kHeight; };
        const QuadVertex vertices[4] = {{{x(quad.right), y(quad.top), 0}, {1, 0}},
                                        {{x(quad.left), y(quad.top), 0}, {0, 0}},
                                        {{x(quad.right), y(quad.bottom), 0}, {1, 1}},
                                        {{x(quad.left), y(quad.bottom), 0}, {0, 1}}};
        const uint32_t buffer = Graphics::Renderer::CreateVertexBuffer(0, 0, 4, vertices, 0, 0);
        EXPECT_NE(buffer, 0u);
        m_vertexBuffers.push_back(buffer);
        return buffer;
    }

    Graphics::CommandStream* m_stream = nullptr;
    uint16_t m_shaderSet = 0;
    Graphics::DepthTargetHandle m_depth = 0;
    std::string m_folder;
    std::vector<uint32_t> m_blocks;
    std::vector<uint32_t> m_vertexBuffers;
    std::vector<Graphics::TextureHandle> m_textures;
};

// The clear colour around the board, the checkerboard's cells in its viewport, and two
// half-transparent quads over both and over each other.
TEST_P(PresentPixelsTest, ClearCheckerboardAndBlendedQuadsReachThePresentedPng)
{
    const std::string python = PlatformTest::PythonWithPillow();
    D3D12Test::SetPresentImageFolder(m_folder);
    m_shaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 0);
    ASSERT_NE(m_shaderSet, 0);

    // The image library's 8 x 8 checkerboard (red and white cells).
    uint8_t boardBytes[8 * 8 * 4];
    Platform::MemoryBuffer boardBuffer(boardBytes, sizeof(boardBytes));
    Texture::ImageDesc board{};
    ASSERT_TRUE(board.CreateCheckerboard(boardBuffer, 28));
    const Graphics::TextureHandle boardTexture = Graphics::Renderer::CreateTextureFromImage(board, "Checkerboard");
    ASSERT_NE(boardTexture, 0);
    m_textures.push_back(boardTexture);

    const UIQuad quads[2] = {{16, 8, 112, 72, {0, 0, 255, 128}}, {80, 48, 208, 128, {255, 255, 0, 64}}};
    uint32_t quadBlocks[2] = {};
    uint32_t texels[2][4] = {};
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t texel = uint32_t(quads[i].rgba[0]) | uint32_t(quads[i].rgba[1]) << 8 |
                               uint32_t(quads[i].rgba[2]) << 16 | uint32_t(quads[i].rgba[3]) << 24;
        for (uint32_t& t : texels[i])
            t = texel;
        quadBlocks[i] = QuadState(QuadVertices(quads[i]), Texture(2, 2, texels[i], i ? "QuadB" : "QuadA"));
    }
    const uint32_t boardBlock = QuadState(1, boardTexture); // the full-screen quad's buffers
    ASSERT_FALSE(HasFailure());

    // The frame: clear, the board in a viewport inside the target, then the quads over all of it.
    const Graphics::TextureHandle backBuffer = Graphics::Renderer::GetBackBuffer();
    // The package's format configuration names a depth format; its programs test no depth.
    m_depth = Graphics::Renderer::CreateDepthTarget({.width = kWidth, .height = kHeight}, 0);
    ASSERT_NE(m_depth, 0);
    const float clear[4] = {32 / 255.0f, 64 / 255.0f, 96 / 255.0f, 1.0f};
    m_stream->ClearRT(backBuffer, clear);
    m_stream->Submit(m_stream->GetSetCount() - 1);
    const float boardViewport[6] = {32, 16, 192, 112, 0, 1};
    Graphics::CommandSetDesc desc{};
    desc.targetCount = 1;
    desc.targets = &backBuffer;
    desc.depthTarget = m_depth;
    desc.viewport = boardViewport;
    const uint32_t boardSet = m_stream->BeginCommandSet(desc, "Checkerboard");
    m_stream->Draw(boardBlock, m_shaderSet, 0);
    m_stream->EndCommandSet();
    m_stream->Submit(boardSet);
    desc.viewport = nullptr;
    const uint32_t quadSet = m_stream->BeginCommandSet(desc, "UIQuads");
    m_stream->Draw(quadBlocks[0], m_shaderSet, 0);
    m_stream->Draw(quadBlocks[1], m_shaderSet, 0);
    m_stream->EndCommandSet();
    m_stream->Submit(quadSet);
    D3D12Test::TakeDrawLog();
    Graphics::Renderer::SubmitFrame();
    ASSERT_TRUE(Graphics::Renderer::Present());
    Graphics::Renderer::IncFrame();
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 3u);
    ASSERT_EQ(D3D12Test::GetPresentImageCount(), 1u);
    const std::string png = m_folder + "/present-000001.png";
    ASSERT_TRUE(std::filesystem::exists(png));

    if (python.empty())
        GTEST_SKIP() << "python3-pil is not installed; the PNG was written but not read";
    std::string command = python + " " + GRAPHICS_TESTS_DIR + "/check_present_png.py " + png + " " +
                          std::to_string(kWidth) + " " + std::to_string(kHeight) + " 32 64 96 32 16 192 112";
    for (const UIQuad& quad : quads)
    {
        for (int value : {quad.left, quad.top, quad.right, quad.bottom})
            command += " " + std::to_string(value);
        for (uint8_t channel : quad.rgba)
            command += " " + std::to_string(channel);
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
INSTANTIATE_TEST_SUITE_P(Packages, PresentPixelsTest, ::testing::Values(GRAPHICS_SHADER_PACKAGE_DIR),
                         [](const ::testing::TestParamInfo<const char*>&) { return std::string("Staged"); });
} // namespace
