// Laying out a 1,000-character paragraph with wrapping against a plain loop that sums the same
// cached advances and compares with the wrap width. The goal: at most 3 times the plain loop
// per character.
#include "KilnUI/Controls/TextControl/TextLayout.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
class TableAdvances final : public KilnUI::TextMeasure
{
public:
    TableAdvances()
    {
        for (int i = 0; i < 128; ++i)
            advances[i] = 6.0f + static_cast<float>(i % 7);
    }
    uint32_t ResizeFace(uint32_t face, uint8_t) override { return face; }
    float GetAdvance(uint32_t, uint32_t codePoint) override { return advances[codePoint & 127]; }
    const KilnUI::TextIcon* FindIcon(const char*, uint32_t) override { return nullptr; }
    bool FindColorSet(const char*, uint32_t, KilnUI::ColorSet&) override { return false; }
    bool FindColor(const char*, uint32_t, uint32_t&) override { return false; }
    float advances[128];
};

std::string Paragraph()
{
    const char* words[] = {"alpha", "bravo", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
    std::string text;
    for (int i = 0; text.size() < 1000; ++i)
        text += std::string(words[i % 8]) + " ";
    text.resize(1000);
    return text;
}

void BM_TextLayout_Paragraph(benchmark::State& state)
{
    std::string text = Paragraph();
    TableAdvances measure;
    KilnUI::TextLayoutInput input;
    input.text = text.data();
    input.length = static_cast<uint32_t>(text.size());
    input.flags = KilnUI::TextLayoutInput::WRAP;
    input.face = 1;
    input.fontSize = 18;
    input.widthLimit = 300.0f;
    KilnUI::TextLayoutResult result;
    for (auto _ : state)
    {
        KilnUI::LayOutText(input, measure, result);
        benchmark::DoNotOptimize(result.rows);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLayout_Paragraph);

void BM_TextLayout_PlainSum(benchmark::State& state)
{
    const std::string text = Paragraph();
    TableAdvances measure;
    // Through the same interface the layout uses (kept opaque so the call stays a real one).
    KilnUI::TextMeasure* opaque = &measure;
    benchmark::DoNotOptimize(opaque);
    KilnUI::TextMeasure& virtualMeasure = *opaque;
    for (auto _ : state)
    {
        float pen = 0.0f;
        uint32_t lines = 1;
        for (char c : text)
        {
            const float end = pen + virtualMeasure.GetAdvance(1, static_cast<uint8_t>(c));
            if (end >= 300.0f)
            {
                ++lines;
                pen = end - pen;
            }
            else
                pen = end;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextLayout_PlainSum);
} // namespace
