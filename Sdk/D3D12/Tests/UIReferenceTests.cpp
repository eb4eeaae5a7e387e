// The UI sets' reference behaviours: records laid out as the UI writes them become pixels where
// the records put them; the expected pixels are worked out here from the rules (pixel centres,
// the record's fields), not by the device. Draws the path cannot run leave the target alone
// and are counted.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using B = D3D12ShaderBlob::Behaviour;

constexpr UINT kWidth = 32, kHeight = 16;
constexpr uint32_t kClear = 0xFF202020; // opaque grey, RGBA8 little-endian
constexpr UINT kRecordOffset = 256;     // record bytes start here in the upload buffer
constexpr UINT kVertexOffset = 4096;
constexpr UINT kIndexOffset = 8192;
constexpr UINT kBufferBytes = 16384;

// A record being written: little-endian floats and words at byte offsets.
struct Record
{
    std::vector<uint8_t> bytes;
    explicit Record(size_t size) : bytes(size, 0) {}
    Record& F(size_t offset, std::initializer_list<float> values)
    {
        for (float value : values)
        {
            std::memcpy(bytes.data() + offset, &value, 4);
            offset += 4;
        }
        return *this;
    }
    Record& U(size_t offset, uint32_t value)
    {
        std::memcpy(bytes.data() + offset, &value, 4);
        return *this;
    }
};

// A quad record: size, position, colour, opacity, identity rotation, whole texture.
Record Quad(float x, float y, float w, float h, std::initializer_list<float> color)
{
    Record r(208);
    r.F(0, {w, h, x, y}).F(16, {1, 1, 0, 0}).F(32, {1, 0, 0, 1}).F(48, {1, 1, 0, 0}).F(64, {1, 1, 0, 0});
    r.F(80, {1, 1, 0, 0}).F(96, color).F(124, {1});
    return r;
}

struct GlyphCorner
{
    float x, y, z;
    uint32_t color, gradient;
    float u, v;
    float rest[6];
};
static_assert(sizeof(GlyphCorner) == 52, "the text renderer's corner");

class UIReferenceTest : public ReferenceDrawTest
{
protected:
    UIReferenceTest() : ReferenceDrawTest(kWidth, kHeight, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameter 0 the draw's record, 1 the texture table.
        const D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 4, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[2] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[1].DescriptorTable = {1, &range};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.MaxLOD = 16.0f;
        const D3D12_ROOT_SIGNATURE_DESC root{2, parameters, 1, &sampler,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        // Every entry a null view until a texture takes it, as the renderer fills its tables.
        D3D12_SHADER_RESOURCE_VIEW_DESC null{};
        null.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        null.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        null.Texture2D.MipLevels = 1;
        for (UINT slot = 0; slot < 4; ++slot)
            m_device->CreateShaderResourceView(nullptr, &null, Entry(slot));
    }
    // A texture of the texel bytes, row by row, viewed at table entry `slot`.
    void SetTexture(UINT slot, DXGI_FORMAT format, UINT width, UINT height, const void* texels, size_t bytes)
    {
        ReferenceDrawTest::SetTexture(Entry(slot), format, width, height, texels, bytes);
    }
    ID3D12PipelineState* Pipeline(uint8_t behaviour)
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = behaviour;
        pixel.outputCount = 1;
        pixel.textureTable = 1;
        pixel.textureEntries = 0xF;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const D3D12_RENDER_TARGET_BLEND_DESC blend = D3D12Test::PictureAlphaBlend();
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
            D3D12Test::PictureDesc(m_root, vs, ps, {}, blend, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT);
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }
    struct DrawCase
    {
        uint8_t behaviour;
        Record record;
        UINT count = 6; // the draw's vertex count: a quad's two triangles (the text set: two a glyph)
        UINT start = 0; // its first index
        UINT recordAt = kRecordOffset;
        bool bindRecord = true;
    };
    // Clears the target and runs one draw of the behaviour with the record at root buffer 0
    // and the glyph buffers at their offsets (a point-list draw, as the UI records them).
    void Run(const DrawCase& draw)
    {
        Write(draw.recordAt, draw.record.bytes.data(),
              std::min<size_t>(draw.record.bytes.size(), kBufferBytes - draw.recordAt));
        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        if (draw.bindRecord)
            m_list->SetGraphicsRootConstantBufferView(0, m_buffer->GetGPUVirtualAddress() + draw.recordAt);
        m_list->SetGraphicsRootDescriptorTable(1, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(Pipeline(draw.behaviour));
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
        const D3D12_VERTEX_BUFFER_VIEW vertices{m_buffer->GetGPUVirtualAddress() + kVertexOffset, 4096, 52};
        m_list->IASetVertexBuffers(0, 1, &vertices);
        const D3D12_INDEX_BUFFER_VIEW indices{m_buffer->GetGPUVirtualAddress() + kIndexOffset, 1024,
                                              DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&indices);
        m_list->DrawInstanced(draw.count, 1, draw.start, 0);
        Execute();
    }
};

bool In(UINT x, UINT y, UINT left, UINT top, UINT right, UINT bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// Quads, colour boxes, masks, clipping and rotation: which pixels each covers and their colour.
TEST_F(UIReferenceTest, QuadsAndColourBoxesCoverTheirRectangles)
{
    // Texture (entry 0): a 2x1 of opaque blue and opaque green; mask (entry 1): left half on.
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    SetTexture(0, DXGI_FORMAT_R8G8B8A8_UNORM, 2, 1, texels, sizeof(texels));
    const uint8_t mask[2] = {255, 0};
    SetTexture(1, DXGI_FORMAT_R8_UNORM, 2, 1, mask, sizeof(mask));
    const uint32_t red = 0xFF0000FF;
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        Record record;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"colour box", B::kUIColorBox, Quad(4, 2, 8, 6, {1, 0, 0, 1}),
         [&](UINT x, UINT y) { return In(x, y, 4, 2, 12, 8) ? red : kClear; }},
        {"colour box at opacity 0", B::kUIColorBox, Quad(4, 2, 8, 6, {1, 0, 0, 1}).F(124, {0}),
         [&](UINT, UINT) { return kClear; }},
        {"clipped colour box", B::kUIColorBoxClipped, Quad(4, 2, 8, 6, {1, 0, 0, 1}).F(128, {6, 20, 0, 5}),
         [&](UINT x, UINT y) { return In(x, y, 6, 2, 12, 5) ? red : kClear; }},
        {"an unclipped box keeps no stale clip", B::kUIColorBox, Quad(4, 2, 8, 6, {1, 0, 0, 1}).F(128, {6, 20, 0, 5}),
         [&](UINT x, UINT y) { return In(x, y, 4, 2, 12, 8) ? red : kClear; }},
        {"textured quad", B::kUIQuad, Quad(8, 4, 16, 8, {1, 1, 1, 1}),
         [&](UINT x, UINT y) {
             return In(x, y, 8, 4, 16, 12) ? texels[0] : In(x, y, 16, 4, 24, 12) ? texels[1] : kClear;
         }},
        {"tinted quad of the texture's second half", B::kUIQuad,
         Quad(8, 4, 16, 8, {1, 0, 1, 1}).F(16, {0.5f, 1, 0.5f, 0}),
         [&](UINT x, UINT y) { return In(x, y, 8, 4, 24, 12) ? 0xFF000000u : kClear; }},
        {"masked quad", B::kUIMaskedQuad, Quad(8, 4, 16, 8, {1, 1, 1, 1}),
         [&](UINT x, UINT y) { return In(x, y, 8, 4, 16, 12) ? texels[0] : kClear; }},
        {"quarter turn about the centre", B::kUIQuad, Quad(4, 6, 12, 4, {1, 1, 1, 1}).F(32, {0, -1, 1, 0}),
         [&](UINT x, UINT y) { return In(x, y, 8, 2, 12, 14) ? (y < 8 ? texels[0] : texels[1]) : kClear; }},
        {"clipped textured quad", B::kUIQuad, Quad(8, 4, 16, 8, {1, 1, 1, 1}).F(128, {0, 12, 0, 16}),
         [&](UINT x, UINT y) { return In(x, y, 8, 4, 12, 12) ? texels[0] : kClear; }},
    };
    for (const Case& c : cases)
    {
        Run({c.behaviour, c.record});
        ExpectPixels(c.name, c.expected);
    }
}

// Text: glyph quads of the vertex buffer, the glyph map's coverage, colour and gradient, alpha,
// the run's rotation and clip box.
TEST_F(UIReferenceTest, TextDrawsGlyphCoverageInItsColours)
{
    // Glyph map 4x4: coverage 255 in the left column pair, 0 elsewhere.
    uint8_t map[16];
    for (int i = 0; i < 16; ++i)
        map[i] = (i % 4) < 2 ? 255 : 0;
    SetTexture(0, DXGI_FORMAT_R8_UNORM, 4, 4, map, sizeof(map));
    // One glyph over pixels [4, 12) x [2, 10): red on top, blue at the bottom.
    const uint32_t red = 0xFF0000FF, blue = 0xFFFF0000;
    // The expectations name the covered pixels (0) and the untouched ones; covered pixels are
    // opaque, red fading into blue from the glyph's top to its bottom.
    const GlyphCorner corners[4] = {
        {4, 2, 0, red, blue, 0, 0, {}},
        {12, 2, 0, red, blue, 1, 0, {}},
        {12, 10, 0, red, blue, 1, 1, {}},
        {4, 10, 0, red, blue, 0, 1, {}},
    };
    Write(kVertexOffset, corners, sizeof(corners));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    Write(kIndexOffset, indices, sizeof(indices));
    Record plain(112);
    plain.F(0, {4, 10}).F(28, {1}).F(32, {1, 0, 0, 1});
    Record clipped = plain;
    clipped.F(64, {0, 0, 32, 6}); // left, top, right, bottom
    Record faded = plain;
    faded.F(28, {0});
    Record turned = plain;
    turned.F(0, {4, 2}).F(32, {-1, 0, 0, -1}); // half a turn about (4, 2): onto [-4, 4) x [-6, 2)
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        Record record;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"plain", B::kUIText, plain, [&](UINT x, UINT y) { return In(x, y, 4, 2, 8, 10) ? 0u : kClear; }},
        {"clipped", B::kUITextClipped, clipped, [&](UINT x, UINT y) { return In(x, y, 4, 2, 8, 6) ? 0u : kClear; }},
        {"alpha 0", B::kUIText, faded, [&](UINT, UINT) { return kClear; }},
        {"half a turn", B::kUIText, turned, [&](UINT x, UINT y) { return In(x, y, 0, 0, 4, 2) ? 0u : kClear; }},
    };
    for (const Case& c : cases)
    {
        Run({c.behaviour, c.record, 4, 0});
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const uint32_t pixel = Pixel(x, y);
                if (c.expected(x, y) == kClear)
                {
                    EXPECT_EQ(pixel, kClear) << c.name << " at (" << x << ", " << y << ")";
                    continue;
                }
                // Covered: red fades into blue from top to bottom of the glyph quad.
                const uint32_t r = pixel & 0xFF, b = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF;
                EXPECT_EQ(g, 0u) << c.name << " at (" << x << ", " << y << ")";
                EXPECT_NEAR(double(r + b), 255.0, 1.0) << c.name << " at (" << x << ", " << y << ")";
            }
    }
    // Top row mostly red, bottom row mostly blue.
    Run({B::kUIText, plain, 4, 0});
    EXPECT_GT(Pixel(5, 2) & 0xFF, (Pixel(5, 2) >> 16) & 0xFF);
    EXPECT_LT(Pixel(5, 9) & 0xFF, (Pixel(5, 9) >> 16) & 0xFF);
}

// Lines: a band of the record's width along the segment, at the record's position; grids: the
// nine pieces of the record, each its own rectangle of the texture.
TEST_F(UIReferenceTest, LinesAndGridsCoverWhatTheirRecordsPlace)
{
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    SetTexture(1, DXGI_FORMAT_R8G8B8A8_UNORM, 2, 1, texels, sizeof(texels));
    const uint32_t green = 0xFF00FF00;
    Record line(160);
    line.F(0, {0, 1, 0, 1}).F(16, {2, 1}).F(28, {1}).F(128, {0, 4, 2}).F(144, {20, 4, 2});
    Record steep = line;
    steep.F(128, {4, 0, 2}).F(144, {4, 12, 2}); // x = 6, y from 1 to 13
    Record clippedLine = line;
    clippedLine.F(48, {0, 10, 0, 16});
    Record grid(528);
    // Piece 0 at [2, 6) x [2, 6) with the texture's left texel, piece 1 at [10, 14) x [2, 6) its right.
    grid.F(0, {4, 4, 2, 2}).F(16, {4, 4, 10, 2});
    grid.F(144, {0.5f, 1, 0, 0}).F(160, {0.5f, 1, 0.5f, 0});
    grid.F(288, {1, 1, 0, 0}).F(304, {1, 1, 0, 0});
    grid.F(432, {1, 1, 1, 1}).F(460, {1});
    Record clippedGrid = grid;
    clippedGrid.F(480, {0, 12, 0, 4});
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        Record record;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"line", B::kUILine, line, [&](UINT x, UINT y) { return In(x, y, 2, 4, 22, 6) ? green : kClear; }},
        {"steep line", B::kUILine, steep, [&](UINT x, UINT y) { return In(x, y, 5, 1, 7, 13) ? green : kClear; }},
        {"clipped line", B::kUILineClipped, clippedLine,
         [&](UINT x, UINT y) { return In(x, y, 2, 4, 10, 6) ? green : kClear; }},
        {"grid", B::kUIGrid, grid,
         [&](UINT x, UINT y) {
             return In(x, y, 2, 2, 6, 6) ? texels[0] : In(x, y, 10, 2, 14, 6) ? texels[1] : kClear;
         }},
        {"clipped grid", B::kUIGridClipped, clippedGrid,
         [&](UINT x, UINT y) {
             return In(x, y, 2, 2, 6, 4) ? texels[0] : In(x, y, 10, 2, 12, 4) ? texels[1] : kClear;
         }},
    };
    for (const Case& c : cases)
    {
        Run({c.behaviour, c.record});
        ExpectPixels(c.name, c.expected);
    }
}

// A draw the reference path cannot run writes nothing and is counted, each reason on its own.
TEST_F(UIReferenceTest, DrawsThePathCannotRunDrawNothingAndAreCounted)
{
    const GlyphCorner corners[4] = {{4, 2, 0, ~0u, ~0u, 0, 0, {}},
                                    {12, 2, 0, ~0u, ~0u, 1, 0, {}},
                                    {12, 10, 0, ~0u, ~0u, 1, 1, {}},
                                    {4, 10, 0, ~0u, ~0u, 0, 1, {}}};
    Write(kVertexOffset, corners, sizeof(corners));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 300}; // the last corner lies past the vertex buffer
    Write(kIndexOffset, indices, sizeof(indices));
    Record text(112);
    text.F(28, {1}).F(32, {1, 0, 0, 1});
    DrawCase shortRecord{B::kUIColorBox, Quad(0, 0, 32, 16, {1, 0, 0, 1})};
    shortRecord.recordAt = kBufferBytes - 100; // the record would run past the buffer
    DrawCase unbound{B::kUIColorBox, Quad(0, 0, 32, 16, {1, 0, 0, 1})};
    unbound.bindRecord = false;
    const DrawCase cases[] = {
        shortRecord,
        unbound,
        {B::kUIPerspectiveQuad, Quad(0, 0, 32, 16, {1, 0, 0, 1})},
        {B::kUIText, text, 4, 0},
        {B::kUIColorBox, Quad(0, 0, 32, 16, {1, 0, 0, 1}).F(0, {std::nanf("")})},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const uint64_t before = D3D12Test::GetUndrawnReferenceCount();
        Run(cases[i]);
        EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), before + 1) << "case " << i;
        ExpectPixels("case " + std::to_string(i), [](UINT, UINT) { return kClear; });
    }
    // A draw of no vertices draws nothing, as on a device, and is counted apart.
    const uint64_t empty = D3D12Test::GetEmptyDrawCount();
    DrawCase none{B::kUIColorBox, Quad(0, 0, 32, 16, {1, 0, 0, 1})};
    none.count = 0;
    Run(none);
    EXPECT_EQ(D3D12Test::GetEmptyDrawCount(), empty + 1);
    ExpectPixels("no vertices", [](UINT, UINT) { return kClear; });
    // The glyph whose corners all lie in the buffer still draws.
    const uint64_t before = D3D12Test::GetUndrawnReferenceCount();
    Run({B::kUIColorBox, Quad(0, 0, 32, 16, {1, 0, 0, 1})});
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), before);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);
}
} // namespace
