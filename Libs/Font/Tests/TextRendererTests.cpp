// The text renderer from what it records: draws, their constants and bindings, and the glyph
// quads EndFrame writes into the shared vertex buffer.
#include "FontTestSupport.h"

#include <unistd.h>

#include "Font/GlyphVertex.h"
#include "Font/TextDrawRecord.h"
#include "Font/TextRenderer.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"

namespace
{
using Font::TextRenderer;
using Style = Font::TextRenderer::Style;

// One draw copied out of the stream. The constants pointer inside the record still points at the
// stream's memory, so it can be read only while the stream lives; the other two members are
// copies, and they stay zeroed when the draw has no constants or no state of its own.
struct RecordedTextDraw
{
    Graphics::DrawRecord record;
    Graphics::DrawState state;
    Font::TextDrawRecord constants;
};

// Adds a text renderer and a recording stream with an open command set to the started font system.
// SubmitText shows up at once in Draws(), while the quads can be checked through Vertices() only
// after EndFrame has written them.
class TextRendererTest : public FontTest::FontSystemFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: the text renderer is given a pointer to m_Fonts, and the face is
        // loaded from it.
        FontSystemFixture::SetUp();
        ASSERT_TRUE(m_Text.Initialize(&m_Fonts));
        m_Face = m_Fonts.FindOrLoadFace(FontTest::kSansPath, 18, 1.0f);
        ASSERT_NE(m_Face, Font::kNoFace);
        Graphics::CommandStreamDesc desc{};
        desc.nodeDraws = 256;
        desc.nodeConstantBudget = 256 * 1024;
        desc.commandSets = 8;
        desc.stateRecords = 256;
        m_Stream = Graphics::CommandStream::Create(desc, 0);
        ASSERT_NE(m_Stream, nullptr);
        const uint16_t targets[1] = {1};
        m_Set = m_Stream->BeginCommandSet(73, 1, targets, 0, nullptr, 0, "Text", 0);
        ASSERT_NE(m_Set, Graphics::kNoRecord);
        m_Text.Lock(0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The open set is closed and the command frame ended before the
        // stream is destroyed, and the text renderer shuts down before the font system it points
        // to.
        m_Text.Unlock(0);
        if (m_Stream->IsSetOpen())
            m_Stream->EndCommandSet();
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(m_Stream);
        m_Text.Shutdown();
        FontSystemFixture::TearDown();
    }

    // The run keeps the caller's pointer, so the text must outlive its submission. The length is
    // in bytes, not code points, and strlen stops at the first zero byte; tests with exact buffers
    // replace both fields afterwards.
    TextRenderer::Run MakeRun(const char* text, Style style = Style::None)
    {
        TextRenderer::Run run;
        run.face = m_Face;
        run.style = style;
        run.x = 10.0f;
        run.y = 40.0f;
        run.color = 0xFF112233u;
        run.effectColor = 0x80000000u;
        run.text = text;
        run.length = uint32_t(std::strlen(text));
        return run;
    }
    // Returns all draws recorded since the stream was created, not just those of the last run. A
    // test that submits several runs has to remember the earlier count and look at the difference.
    // A stream without a node gives an empty list.
    std::vector<RecordedTextDraw> Draws() const
    {
        std::vector<RecordedTextDraw> draws;
        const Graphics::CommandStreamNode* node = m_Stream->GetNode();
        const auto* device = static_cast<const Graphics::CommandStreamD3D12*>(m_Stream);
        for (uint32_t i = 0; node && i < node->GetDrawCount(); ++i)
        {
            RecordedTextDraw draw{};
            draw.record = node->GetDraws()[i];
            // The size is checked before the copy so that a draw with a smaller constant block is
            // not read past its end; its constants then stay zero.
            if (draw.record.constants && draw.record.constantSize >= sizeof(Font::TextDrawRecord))
                std::memcpy(&draw.constants, draw.record.constants, sizeof(Font::TextDrawRecord));
            // The flag bit says that the value is an index into this stream's own state table. It
            // must be masked off before indexing.
            if (draw.record.state & Graphics::kStreamStateBit)
                draw.state = device->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
            draws.push_back(draw);
        }
        return draws;
    }
    // Valid until the next call.
    const Font::GlyphVertex* Vertices()
    {
        // The bytes are kept in a member because the returned pointer points into them. The buffer
        // always has its full size, so quads past those written this frame hold nothing a test
        // should rely on.
        m_VertexBytes = Graphics::Renderer::ReadVertexBufferData(m_Text.GetVertexBuffer());
        EXPECT_EQ(m_VertexBytes.size(), TextRenderer::kVertexCount * sizeof(Font::GlyphVertex));
        return reinterpret_cast<const Font::GlyphVertex*>(m_VertexBytes.data());
    }
    // The corners EndFrame must write for a glyph at the pen.
    void ExpectQuad(const Font::GlyphVertex* quad, uint32_t codePoint, float penX, float baseline, uint32_t color,
                    uint32_t second)
    {
        Font::GlyphMetrics glyph;
        // A failed ASSERT here leaves only this helper; the calling test carries on with its next
        // check.
        ASSERT_TRUE(m_Fonts.GetGlyph(m_Face, codePoint, glyph));
        // The quad covers the whole atlas cell, and the bitmap sits one margin in from the cell's
        // top left. Moving the quad back by the margin puts the bitmap itself at pen plus bearing.
        const float margin = float(m_Fonts.GetFaceMetrics(m_Face).marginOffset);
        const float x0 = penX + glyph.bearingX - margin;
        const float y0 = baseline + glyph.topOffset - margin;
        // Corners run from top left to top right, bottom right and bottom left, with y growing
        // downwards. The index pattern 0, 1, 2, 0, 2, 3 relies on this order.
        const float xs[4] = {x0, x0 + glyph.quadSize, x0 + glyph.quadSize, x0};
        const float ys[4] = {y0, y0, y0 + glyph.quadSize, y0 + glyph.quadSize};
        const float us[4] = {glyph.left, glyph.right, glyph.right, glyph.left};
        const float vs[4] = {glyph.top, glyph.top, glyph.bottom, glyph.bottom};
        for (int corner = 0; corner < 4; ++corner)
        {
            SCOPED_TRACE(corner);
            // Positions are compared exactly, with no tolerance, so the expected values must round
            // the same way as those EndFrame computes.
            EXPECT_EQ(quad[corner].x, xs[corner]);
            EXPECT_EQ(quad[corner].y, ys[corner]);
            EXPECT_EQ(quad[corner].z, 0.0f);
            EXPECT_EQ(quad[corner].u, us[corner]);
            EXPECT_EQ(quad[corner].v, vs[corner]);
            EXPECT_EQ(quad[corner].color, color);
            EXPECT_EQ(quad[corner].gradientColor, second);
            // In texture coordinates, not pixels: a 32-pixel block in the 2048-pixel map is
            // 0.015625 wide.
            EXPECT_EQ(quad[corner].cellWidth, glyph.right - glyph.left);
            EXPECT_EQ(quad[corner].fill, glyph.fill);
            EXPECT_EQ(quad[corner].fill2, glyph.fill);
        }
    }

    TextRenderer m_Text;
    std::vector<uint8_t> m_VertexBytes;
    uint32_t m_Face = Font::kNoFace;
    // Created in SetUp and owned by the fixture, which must destroy it by hand.
    Graphics::CommandStream* m_Stream = nullptr;
    uint32_t m_Set = 0;
};

// The effect must be recorded before the text so that the text covers it. Both passes use the
// plain glyph map; the shadow differs only in position and colour.
TEST_F(TextRendererTest, ShadowedRunDrawsTheEffectFirstAtOnePixelOffset)
{
    TextRenderer::Run run = MakeRun("Hi", Style::DropShadow);
    run.gradientColor = 0xFF0000FFu;
    m_Text.SubmitText(m_Stream, run);
    const std::vector<RecordedTextDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].constants.x, 11.0f);
    EXPECT_EQ(draws[0].constants.y, 41.0f);
    EXPECT_EQ(draws[1].constants.x, 10.0f);
    EXPECT_EQ(draws[1].constants.y, 40.0f);
    const Font::GlyphTextures maps = m_Fonts.GetTextures();
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].state.textures[0], maps.glyph);
        EXPECT_EQ(draws[i].state.textureCount, 1u);
        // Two glyphs of two triangles each. At six indices per glyph the second pass therefore
        // starts at index 12.
        EXPECT_EQ(draws[i].state.primitiveCount, 4u);
        EXPECT_EQ(draws[i].state.firstIndex, 12u * i);
        EXPECT_EQ(draws[i].state.vertexBuffer, m_Text.GetVertexBuffer());
        EXPECT_EQ(draws[i].state.indexBuffer, m_Text.GetIndexBuffer());
        EXPECT_EQ(draws[i].record.method, TextRenderer::kPlainVariant);
        EXPECT_EQ(draws[i].record.shaderSet, Graphics::ShaderSet::Find("FontShader")->instance);
    }
    m_Text.EndFrame(0);
    const Font::GlyphVertex* vertices = Vertices();
    ASSERT_NE(vertices, nullptr);
    // Effect pass: the effect colour twice, no gradient; then the text with its gradient.
    ExpectQuad(vertices, 'H', 11.0f, 41.0f, run.effectColor, run.effectColor);
    // The effect pass holds the first 2 x 4 = 8 vertices, so the text's 'H' starts at vertex 8 and
    // its 'i' at vertex 12.
    ExpectQuad(vertices + 8, 'H', 10.0f, 40.0f, run.color, run.gradientColor);
    ExpectQuad(vertices + 12, 'i', 10.0f + m_Fonts.GetAdvance(m_Face, 'H'), 40.0f, run.color, run.gradientColor);
    // EndFrame also resets the frame's counters, so the next run starts at quad 0 again.
    EXPECT_EQ(m_Text.GetGlyphCounter(), 0u);
    EXPECT_EQ(m_Text.GetQueuedBytes(), 0u);

    // The index buffer: quad q uses 4q + 0, 1, 2, 0, 2, 3.
    const std::vector<uint8_t> indexBytes = Graphics::Renderer::ReadIndexBufferData(m_Text.GetIndexBuffer());
    ASSERT_EQ(indexBytes.size(), TextRenderer::kIndexCount * 2);
    const auto* indices = reinterpret_cast<const uint16_t*>(indexBytes.data());
    // The last quad by that pattern: 43684 = 4 x 10921, so the buffer serves 10922 quads with
    // 65532 indices, and the highest vertex, 43687, still fits in 16 bits.
    const uint16_t last[6] = {43684, 43685, 43686, 43684, 43686, 43687};
    EXPECT_TRUE(std::equal(last, last + 6, indices + TextRenderer::kIndexCount - 6));
}

TEST_F(TextRendererTest, EffectMapsVariantsAndStyles)
{
    const Font::GlyphTextures maps = m_Fonts.GetTextures();
    const struct
    {
        Style style;
        bool clip;
        size_t draws;
        uint16_t effectMap;
        uint16_t variant;
    } rows[] = {
        {Style::None, false, 1, 0, TextRenderer::kPlainVariant},
        {Style::Glow, true, 2, maps.glow, TextRenderer::kClippedVariant},
        {Style::Stroke, false, 2, maps.stroke, TextRenderer::kPlainVariant},
        {Style(4), false, 0, 0, 0},
    };
    // All rows share one stream, so each looks only at the draws added since its start. The style
    // value 4 matches no case and drops the whole run, its plain text pass included.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(uint32_t(row.style));
        const size_t before = Draws().size();
        TextRenderer::Run run = MakeRun("ab", row.style);
        run.clip = row.clip;
        const float clip[4] = {1, 2, 300, 400};
        std::memcpy(run.clipBox, clip, sizeof(clip));
        m_Text.SubmitText(m_Stream, run);
        const std::vector<RecordedTextDraw> draws = Draws();
        ASSERT_EQ(draws.size() - before, row.draws);
        for (size_t i = before; i < draws.size(); ++i)
        {
            EXPECT_EQ(draws[i].record.method, row.variant);
            // With two draws the first one is the effect and binds the effect's map; the last one
            // is the text and binds the glyph map.
            EXPECT_EQ(draws[i].state.textures[0], i == before && row.draws == 2 ? row.effectMap : maps.glyph);
            // The clip box reaches the constants even for unclipped runs; only the shader variant
            // decides whether clipping applies.
            EXPECT_EQ(draws[i].constants.clip[2], 300.0f);
        }
    }

    const struct
    {
        const char* name;
        bool known;
        Style style;
    } names[] = {{"Drop Shadow", true, Style::DropShadow},
                 {"Shadow", true, Style::DropShadow},
                 {"glow", true, Style::Glow},
                 {"Stroke", true, Style::Stroke},
                 {"x", false, Style::None},
                 {"S", false, Style::None},
                 {"", false, Style::None}};
    for (const auto& row : names)
    {
        SCOPED_TRACE(row.name);
        // Starts as Glow so that an unknown name is seen to write None rather than leave the
        // caller's value alone.
        Style style = Style::Glow;
        EXPECT_EQ(TextRenderer::ParseStyle(row.name, style), row.known);
        EXPECT_EQ(style, row.style);
    }
}

TEST_F(TextRendererTest, FrameGlyphBudgetDropsTheRunThatWouldPassIt)
{
    const std::string full(TextRenderer::kMaxGlyphsPerFrame, 'a');
    const std::string over(TextRenderer::kMaxQuads, 'a');
    // A run over the budget is dropped whole, not cut short, and uses none of it: the full-sized
    // run after it still fits. The limit is inclusive, so one more glyph is then refused.
    m_Text.SubmitText(m_Stream, MakeRun(over.c_str()));
    EXPECT_EQ(Draws().size(), 0u);
    m_Text.SubmitText(m_Stream, MakeRun(full.c_str()));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].state.primitiveCount, 2 * TextRenderer::kMaxGlyphsPerFrame);
    m_Text.SubmitText(m_Stream, MakeRun("a"));
    EXPECT_EQ(Draws().size(), 1u);
    m_Text.EndFrame(0);
    const Font::GlyphVertex* vertices = Vertices();
    const float advance = m_Fonts.GetAdvance(m_Face, 'a');
    float pen = 10.0f;
    // Added up step by step, because a single multiplication could round to a different float than
    // the renderer's running pen. The last of N glyphs stands after N - 1 advances.
    for (uint32_t i = 0; i + 1 < TextRenderer::kMaxGlyphsPerFrame; ++i)
        pen += advance;
    ExpectQuad(vertices + 4 * (TextRenderer::kMaxGlyphsPerFrame - 1), 'a', pen, 40.0f, 0xFF112233u, 0xFF112233u);
}

TEST_F(TextRendererTest, MissingCodePointKeepsTheOtherGlyphsInPlaceAndKerningAdds)
{
    // The literal is split because 'B' is a hex digit and would otherwise be read as part of the
    // last escape. The three bytes decode to 0x4E2D.
    TextRenderer::Run run = MakeRun("A\xE4\xB8\xAD"
                                    "B");
    run.kerning = 2;
    m_Text.SubmitText(m_Stream, run);
    ASSERT_EQ(Draws().size(), 1u);
    // Three glyphs, so the missing one keeps its quad. That is why 'B' is found at vertex 8 and
    // not 4, and why its pen includes the missing glyph's advance and two kernings.
    EXPECT_EQ(Draws()[0].state.primitiveCount, 6u);
    m_Text.EndFrame(0);
    const Font::GlyphVertex* vertices = Vertices();
    const float penB = 10.0f + m_Fonts.GetAdvance(m_Face, 'A') + 2.0f + m_Fonts.GetAdvance(m_Face, 0x4E2D) + 2.0f;
    ExpectQuad(vertices, 'A', 10.0f, 40.0f, run.color, run.color);
    ExpectQuad(vertices + 8, 'B', penB, 40.0f, run.color, run.color);
}

TEST_F(TextRendererTest, LayersBindTheirBuffersAndTheProjection)
{
    float projection[16];
    for (int i = 0; i < 16; ++i)
        projection[i] = float(i) * 0.5f;
    // One call more than there are buffers: the extra layer binds nothing, as the pair count
    // shows.
    for (uint32_t layer = 0; layer < TextRenderer::kLayerCount + 1; ++layer)
        m_Text.BeginLayer(m_Stream, projection);
    EXPECT_EQ(m_Stream->GetBindingPairCount(), TextRenderer::kLayerCount);
    for (uint32_t layer = 0; layer < TextRenderer::kLayerCount; ++layer)
    {
        const uint8_t* bytes = Graphics::Renderer::MapBuffer(m_Text.GetLayerBuffer(layer));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::memcmp(bytes, projection, 64), 0);
    }
    // The next frame starts at the first buffer again.
    m_Text.EndFrame(0);
    m_Text.BeginLayer(m_Stream, projection);
    // The count runs on for the whole stream, so one more pair shows that EndFrame made a buffer
    // available again.
    EXPECT_EQ(m_Stream->GetBindingPairCount(), TextRenderer::kLayerCount + 1);
}

TEST_F(TextRendererTest, RecordsAndVerticesReadBackWithStruct)
{
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    // A space has zero metrics and an empty cell, so the printed vertices depend on the font only
    // through the margin.
    TextRenderer::Run run = MakeRun(" ");
    run.x = 3.5f;
    run.y = 7.25f;
    run.alpha = 0.75f;
    const float rotation[4] = {0.5f, -1.0f, 1.0f, 0.5f};
    std::memcpy(run.rotation, rotation, sizeof(rotation));
    run.extraFirst = 0.125f;
    run.extraSecond = 2.0f;
    const float clip[4] = {4, 8, 16, 32};
    std::memcpy(run.clipBox, clip, sizeof(clip));
    run.color = 0x01020304u;
    run.gradientColor = 0xA0B0C0D0u;
    m_Text.SubmitText(m_Stream, run);
    const std::vector<RecordedTextDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    m_Text.EndFrame(0);

    char path[] = "/tmp/font-records-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp has already created the file; only its name is needed, as the stream below opens it
    // again.
    close(fd);
    {
        std::ofstream file(path, std::ios::binary);
        // The script's input is a count followed by that many items, twice: one record of 112
        // bytes, then four vertices of 52 bytes. A change to either struct's layout must be
        // matched here and in the script.
        const uint32_t one = 1;
        file.write(reinterpret_cast<const char*>(&one), 4);
        file.write(reinterpret_cast<const char*>(draws[0].record.constants), 112);
        const uint32_t four = 4;
        file.write(reinterpret_cast<const char*>(&four), 4);
        file.write(reinterpret_cast<const char*>(Vertices()), 4 * 52);
    }
    const std::string command = std::string("python3 ") + FONT_TESTS_DIR + "/text_records.py " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    // pclose returns the script's exit status, so a script that fails is caught even if it printed
    // something.
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path);
    // A space: an empty quad at the pen, both colours, zero cell values.
    const std::string expected =
        "record 0 pos 3.5 7.25 alpha 0.75 rot 0.5 -1 1 0.5 extra2 2 extra1 0.125 clip 4 8 16 32 one 1 zero 0 zeros 1\n";
    const std::string corner = "xyz " + std::to_string(int(3.5f - float(m_Fonts.GetFaceMetrics(m_Face).marginOffset)));
    EXPECT_EQ(output.substr(0, expected.size()), expected);
    for (int i = 0; i < 4; ++i)
    {
        const std::string line = "vertex " + std::to_string(i) + " xyz ";
        EXPECT_NE(output.find(line), std::string::npos);
    }
    EXPECT_NE(output.find("colors 01020304 a0b0c0d0 uv 0 0 cell 0 0 0 0 fill 0 0"), std::string::npos) << output;
    const float margin = float(m_Fonts.GetFaceMetrics(m_Face).marginOffset);
    char first[128];
    // Both bearings are zero for a space, so the first corner is simply the position minus the
    // margin. %g drops trailing zeros, as the script's output does.
    std::snprintf(first, sizeof(first), "vertex 0 xyz %g %g 0 ", double(3.5f - margin), double(7.25f - margin));
    EXPECT_NE(output.find(first), std::string::npos) << output;
}

// Counting and drawing must split broken text in the same way, or a draw's triangle count would
// not match its quads. A cut sequence counts as one point, and a stray byte as one each; in the
// broken pair the '(' is not swallowed but counts by itself.
TEST_F(TextRendererTest, HostileUtf8CountsAndDrawsTheSameQuads)
{
    const struct
    {
        std::string text;
        uint32_t points;
    } rows[] = {
        {"ab\xC3", 3},                   // ends inside a 2-byte sequence
        {"\xE4\xB8", 1},                 // cut 3-byte sequence
        {"\xF0\x9F\x98", 1},             // cut 4-byte sequence
        {"\x80\x80x", 3},                // lone continuation bytes
        {"\xF5\xFF\xFE", 3},             // never valid
        {"\xC3(", 2},                    // broken: the next byte is no continuation
        {"\xC3\xA9\xF0\x9F\x98\x80", 2}, // whole sequences
        {"", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.text));
        EXPECT_EQ(Font::CountCodePoints(row.text.data(), uint32_t(row.text.size())), row.points);
        // Only the row's bytes exist: ASan sees any read past them.
        std::vector<char> exact(row.text.begin(), row.text.end());
        TextRenderer::Run run = MakeRun("");
        // Replaces the empty literal with a buffer that has no terminating zero, so only the
        // length can stop the reader.
        run.text = exact.data();
        run.length = uint32_t(exact.size());
        const uint32_t before = m_Text.GetGlyphCounter();
        m_Text.SubmitText(m_Stream, run);
        EXPECT_EQ(m_Text.GetGlyphCounter() - before, row.points);
        m_Text.EndFrame(0);
    }
    std::string mixed;
    // The pieces join across their borders: E4 B8 and 80 make one whole sequence, followed by 'z'
    // and a stray FF. Each round is 5 bytes and 3 points, so 9000 bytes are 1800 rounds and 5400
    // points.
    for (int i = 0; mixed.size() < 9000; ++i)
        mixed += (i % 3 == 0) ? "\xE4\xB8" : (i % 3 == 1 ? "\x80z" : "\xFF");
    mixed.resize(9000);
    std::vector<char> exact(mixed.begin(), mixed.end());
    TextRenderer::Run run = MakeRun("");
    run.text = exact.data();
    run.length = uint32_t(exact.size());
    m_Text.SubmitText(m_Stream, run);
    const uint32_t count = m_Text.GetGlyphCounter();
    EXPECT_EQ(count, Font::CountCodePoints(exact.data(), uint32_t(exact.size())));
    ASSERT_EQ(Draws().back().state.primitiveCount, 2 * count);
    m_Text.EndFrame(0);
    TextRenderer::Run none = MakeRun("");
    // A null text counts as empty whatever its length says; nothing is read and no quad is taken.
    none.text = nullptr;
    none.length = 50;
    m_Text.SubmitText(m_Stream, none);
    EXPECT_EQ(m_Text.GetGlyphCounter(), 0u);
}

TEST_F(TextRendererTest, StreamWithoutConstantSpaceRecordsNoDraw)
{
    Graphics::CommandStreamDesc desc{};
    desc.commandSets = 2;
    desc.stateRecords = 8; // no node: no constant memory and no draws
    Graphics::CommandStream* bare = Graphics::CommandStream::Create(desc, 0);
    ASSERT_NE(bare, nullptr);
    // Two glyphs in two passes take four quads although neither pass can be recorded. EndFrame
    // then clears them like those of any other run.
    m_Text.SubmitText(bare, MakeRun("ab", Style::Glow));
    EXPECT_EQ(bare->GetDrawCount(), 0u);
    EXPECT_EQ(m_Text.GetGlyphCounter(), 4u); // the quads keep their places in the frame
    m_Text.EndFrame(0);
    Graphics::CommandStream::Destroy(bare);
}
} // namespace
