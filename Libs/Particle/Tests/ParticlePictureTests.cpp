// The fixture effect's 200 camera-facing particles drawn for one view on the software device:
// the frame's own vertices and the shared quad pattern through the particle form of the world
// path, seen from straight above and blended over the target, make the checked-in picture
// (Fixtures/particles.png); Tools/PictureCheck/golden_picture_check.py (Pillow) compares them pixel by pixel within a
// small tolerance. Our kit is deterministic, so the picture is the same on every run.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ParticlePicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "D3D12/Tests/ReferenceDrawTest.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Tests/ParticleTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ParticlePictureTests
{
constexpr UINT kWidth = 96, kHeight = 64;
constexpr UINT kViewAt = 0, kIndicesAt = 256, kVerticesAt = 16384;
constexpr uint32_t kParticles = 200;
constexpr UINT kBufferBytes = kVerticesAt + kParticles * 4 * 112;

// The one view drawn.
uint8_t FirstViewOnly(void*, uint32_t, uint32_t view, const Particle::ParticleVisibilityQuery&)
{
    return view == 0 ? 1 : 0;
}

// The effect's vertices after a few frames: one burst of 200 small quads flying out of the
// emitter's plane in a cone, their colour fading over the 100 seconds they live.
std::vector<uint8_t> FixtureVertices()
{
    Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
    settings.maxParticles = 1024;
    ParticleTesting::Harness harness(settings);
    Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, 112);
    harness.system.SetVisibilityQuery(FirstViewOnly);
    // Seen from a camera far above, as the effect system's hand-off sets the fade each frame.
    const float eye[3] = {0.0f, 0.0f, 100.0f};
    harness.system.SetDistanceFade(eye, 1.0f);
    const std::string emitter =
        R"({"burst": 200, "renderType": 1, "extents": [0.5, 0.5, 0, 0], "colour": [1, 1, 1, 1],)"
        R"( "parameter0": [1, 0.7, 0.3, 0.8], "parameter1": [1, 0.7, 0.3, 0.8], "parameter2": [0.3, 0.6, 1, 0.5],)"
        R"( "parameter3": [0.3, 0.6, 1, 0.5], "colourFraction1": 0.5, "colourFraction2": 0.6,)"
        R"( "floats": {"108": 100, "112": 30, "116": 40}})";
    EXPECT_TRUE(harness.Register(ParticleTesting::OneEmitter(emitter), 7001));
    EXPECT_GE(harness.Create(7001), 0);
    std::vector<uint8_t> vertices;
    for (int frame = 0; frame < 4; ++frame)
        harness.system.Update(0.1f);
    // A quad batch's first index is six a quad into the shared pattern, four vertices each.
    for (const Particle::ParticleBatch& batch : harness.system.RenderBuffer().Batches())
    {
        const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(batch.vertexBuffer);
        const size_t first = size_t{batch.firstIndex} / 6 * 4 * 112, count = size_t{batch.triangleCount} * 2 * 112;
        if (batch.primitiveMode == 0 && first + count <= bytes.size())
            vertices.insert(vertices.end(), bytes.begin() + long(first), bytes.begin() + long(first + count));
    }
    return vertices;
}

class ParticlePictureTest : public ReferenceDrawTest
{
protected:
    ParticlePictureTest() : ReferenceDrawTest(kWidth, kHeight, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        D3D12_ROOT_PARAMETER view{};
        view.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        view.Descriptor.ShaderRegister = 8;
        const D3D12_ROOT_SIGNATURE_DESC root{1, &view, 0, nullptr,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
    }
    // The particle vertex's layout (vertex format 17) and the pixel shader naming the particle
    // path, blended as the particle pipelines blend.
    ID3D12PipelineState* Pipeline()
    {
        ID3D12PipelineState* pipeline = D3D12Test::CreateParticlePicturePipeline(m_device, m_root);
        EXPECT_NE(pipeline, nullptr);
        return Keep(pipeline);
    }
    // The vertices' quads, two triangles each in the render buffer's shared pattern, through
    // the view-projection; the target's bytes.
    std::vector<uint8_t> Draw(const std::vector<uint8_t>& vertices, const float viewProjection[16])
    {
        const UINT quads = UINT(vertices.size() / (4 * 112));
        std::vector<uint16_t> indices;
        for (UINT q = 0; q < quads; ++q)
        {
            const uint16_t n = uint16_t(4 * q);
            indices.insert(indices.end(),
                           {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1), uint16_t(n + 3)});
        }
        Write(kViewAt, viewProjection, 64);
        Write(kIndicesAt, indices.data(), indices.size() * 2);
        Write(kVerticesAt, vertices.data(), vertices.size());
        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + kViewAt);
        m_list->SetPipelineState(Pipeline());
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vb{base + kVerticesAt, UINT(vertices.size()), 112};
        m_list->IASetVertexBuffers(0, 1, &vb);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kIndicesAt, UINT(indices.size() * 2), DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        Execute();
        std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, 0, pixels.data(), pixels.size()));
        return pixels;
    }
};

std::string PythonWithPillow()
{
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return python;
    return std::string();
}

TEST_F(ParticlePictureTest, TwoHundredCameraFacingParticlesMakeTheCheckedInPicture)
{
    const std::vector<uint8_t> vertices = FixtureVertices();
    ASSERT_EQ(vertices.size(), size_t{kParticles} * 4 * 112) << "one quad a particle";
    // Straight down over the emitter's plane, x -12..12 and y -8..8 (the cone's spread).
    const float viewProjection[16] = {1.0f / 12, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    const std::vector<uint8_t> pixels = Draw(vertices, viewProjection);
    size_t covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += (pixels[i] != 32 || pixels[i + 1] != 32 || pixels[i + 2] != 32) ? 1 : 0;
    EXPECT_GT(covered, 200u) << "the particles cover the picture";

    const std::string python = PythonWithPillow();
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow compares the picture";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("particle-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "particles.rgba").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    const std::string fixtures = PARTICLE_FIXTURES_DIR;
    const std::string command = python + " " + std::string(GOLDEN_PICTURE_CHECK) + " " + raw + " " +
                                std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + fixtures +
                                "/particles.png" +
                                // Set after a change that moves the picture, once a person has looked at it.
                                (std::getenv("AUREVANT_WRITE_GOLDEN") ? " --write" : "") + " 2>&1";
    std::string output;
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        status = pclose(pipe);
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
}
} // namespace ParticlePictureTests
