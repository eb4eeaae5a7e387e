// The font system and the text renderer against their plain references: cold glyphs against
// FreeType's own load and render, cached advances against a hash map, and the frame's vertex
// sweep against a loop writing the same vertices from precomputed metrics.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "Font/FontSystem.h"
#include "Font/GlyphVertex.h"
#include "Font/TextRenderer.h"
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"

namespace
{
constexpr const char* kBenchFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A started font system with DejaVu Sans at 18 pixels.
struct BenchFonts
{
    Font::FontSystem fonts;
    uint32_t face = Font::kNoFace;
    BenchFonts()
    {
        fonts.Initialize();
        fonts.Lock(0);
        face = fonts.FindOrLoadFace(kBenchFont, 18, 1.0f);
    }
    ~BenchFonts()
    {
        fonts.Unlock(0);
        fonts.Shutdown();
        Graphics::EndCommandFrame();
    }
};

void BM_ColdGlyphs_FontSystem(benchmark::State& state)
{
    BenchFonts bench;
    if (bench.face == Font::kNoFace)
        return state.SkipWithError("DejaVu Sans is missing");
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.fonts.PurgeAll();
        Graphics::EndCommandFrame();
        state.ResumeTiming();
        for (uint32_t c = 0x20; c < 0x7F; ++c)
        {
            Font::GlyphMetrics glyph;
            benchmark::DoNotOptimize(bench.fonts.GetGlyph(bench.face, c, glyph));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 95);
}
BENCHMARK(BM_ColdGlyphs_FontSystem)->Unit(benchmark::kMicrosecond);

void BM_ColdGlyphs_FreeTypeLoadRender(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kBenchFont, 0, &face) != 0)
        return state.SkipWithError("DejaVu Sans is missing");
    FT_Set_Pixel_Sizes(face, 0, 18);
    for (auto _ : state)
    {
        for (uint32_t c = 0x20; c < 0x7F; ++c)
        {
            FT_Load_Char(face, c, FT_LOAD_FORCE_AUTOHINT);
            benchmark::DoNotOptimize(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 95);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_ColdGlyphs_FreeTypeLoadRender)->Unit(benchmark::kMicrosecond);

// The FreeType part of a cold glyph alone: load, render, and the stroke copy rendered too.
void BM_ColdGlyphs_FreeTypeWithStroke(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kBenchFont, 0, &face) != 0 ||
        FT_Stroker_New(library, &stroker) != 0)
        return state.SkipWithError("DejaVu Sans is missing");
    FT_Set_Pixel_Sizes(face, 0, 18);
    FT_Stroker_Set(stroker, 100, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    for (auto _ : state)
    {
        for (uint32_t c = 0x20; c < 0x7F; ++c)
        {
            FT_Load_Char(face, c, FT_LOAD_FORCE_AUTOHINT);
            FT_Glyph copy = nullptr;
            FT_Get_Glyph(face->glyph, &copy);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT);
            FT_Glyph_Stroke(&copy, stroker, 1);
            FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_LIGHT, nullptr, 1);
            FT_Done_Glyph(copy);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 95);
    FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_ColdGlyphs_FreeTypeWithStroke)->Unit(benchmark::kMicrosecond);

// The keys a screen of text measures: 95 code points over 4 faces.
std::vector<uint64_t> AdvanceKeys()
{
    std::vector<uint64_t> keys;
    for (uint64_t face = 0; face < 4; ++face)
        for (uint32_t c = 0x20; c < 0x7F; ++c)
            keys.push_back((face << 32) | c);
    return keys;
}

void BM_CachedAdvance_FontSystem(benchmark::State& state)
{
    BenchFonts bench;
    if (bench.face == Font::kNoFace)
        return state.SkipWithError("DejaVu Sans is missing");
    uint32_t faces[4];
    for (uint8_t i = 0; i < 4; ++i)
        faces[i] = bench.fonts.FindOrLoadFace(kBenchFont, uint8_t(14 + 2 * i), 1.0f);
    const std::vector<uint64_t> keys = AdvanceKeys();
    for (uint64_t key : keys)
        bench.fonts.GetAdvance(faces[key >> 32], uint32_t(key));
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (uint64_t key : keys)
            sum += bench.fonts.GetAdvance(faces[key >> 32], uint32_t(key));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * keys.size()));
}
BENCHMARK(BM_CachedAdvance_FontSystem);

void BM_CachedAdvance_UnorderedMap(benchmark::State& state)
{
    const std::vector<uint64_t> keys = AdvanceKeys();
    std::unordered_map<uint64_t, float> map;
    for (uint64_t key : keys)
        map[key] = float(key & 0xFF) * 0.5f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (uint64_t key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * keys.size()));
}
BENCHMARK(BM_CachedAdvance_UnorderedMap);

// 10,000 glyphs queued as 100 runs of 100 letters.
std::string RunText(int i)
{
    std::string text;
    for (int c = 0; c < 100; ++c)
        text += char('a' + (c + i) % 26);
    return text;
}

void BM_EndFrame_TextRenderer(benchmark::State& state)
{
    BenchFonts bench;
    if (bench.face == Font::kNoFace)
        return state.SkipWithError("DejaVu Sans is missing");
    Font::TextRenderer text;
    text.Initialize(&bench.fonts);
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = 512;
    desc.nodeConstantBudget = 512 * 1024;
    desc.commandSets = 4;
    desc.stateRecords = 512;
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(desc, 0);
    const uint16_t targets[1] = {1};
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back(RunText(i));
    for (auto _ : state)
    {
        state.PauseTiming();
        stream->Reset();
        stream->BeginCommandSet(73, 1, targets, 0, nullptr, 0, "Text", 0);
        for (int i = 0; i < 100; ++i)
        {
            Font::TextRenderer::Run run;
            run.face = bench.face;
            run.x = 10.0f;
            run.y = float(20 * i);
            run.text = texts[size_t(i)].c_str();
            run.length = uint32_t(texts[size_t(i)].size());
            text.SubmitText(stream, run);
        }
        stream->EndCommandSet();
        state.ResumeTiming();
        text.EndFrame(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    text.Shutdown();
    Graphics::CommandStream::Destroy(stream);
}
BENCHMARK(BM_EndFrame_TextRenderer)->Unit(benchmark::kMicrosecond);

void BM_EndFrame_PlainVertexLoop(benchmark::State& state)
{
    BenchFonts bench;
    if (bench.face == Font::kNoFace)
        return state.SkipWithError("DejaVu Sans is missing");
    // Metrics fetched once, before timing: the reference only writes.
    std::vector<Font::GlyphMetrics> metrics(26);
    for (uint32_t c = 0; c < 26; ++c)
        bench.fonts.GetGlyph(bench.face, 'a' + c, metrics[c]);
    std::vector<Font::GlyphVertex> vertices(40000);
    for (auto _ : state)
    {
        Font::GlyphVertex* out = vertices.data();
        for (int i = 0; i < 100; ++i)
        {
            float pen = 10.0f;
            const float y = float(20 * i);
            for (int c = 0; c < 100; ++c, out += 4)
            {
                const Font::GlyphMetrics& g = metrics[size_t((c + i) % 26)];
                const float x0 = pen + g.bearingX;
                const float y0 = y + g.topOffset;
                const Font::GlyphVertex corner = {0,     0,      0,     0xFFFFFFFFu,      0xFFFFFFFFu,      0,
                                                  0,     g.left, g.top, g.right - g.left, g.bottom - g.top, g.fill,
                                                  g.fill};
                out[0] = corner, out[0].x = x0, out[0].y = y0, out[0].u = g.left, out[0].v = g.top;
                out[1] = corner, out[1].x = x0 + g.quadSize, out[1].y = y0, out[1].u = g.right, out[1].v = g.top;
                out[2] = corner, out[2].x = x0 + g.quadSize, out[2].y = y0 + g.quadSize, out[2].u = g.right,
                out[2].v = g.bottom;
                out[3] = corner, out[3].x = x0, out[3].y = y0 + g.quadSize, out[3].u = g.left, out[3].v = g.bottom;
                pen += g.advance;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_EndFrame_PlainVertexLoop)->Unit(benchmark::kMicrosecond);
} // namespace
