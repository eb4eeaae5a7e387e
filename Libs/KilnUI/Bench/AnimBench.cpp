// Updating 10,000 running slide animations against a plain loop that advances the same
// progress, evaluates the same easing and writes the same whole-pixel offsets into the same
// controls. The goal: at most 2 times the plain loop. A third loop writes into a packed array
// instead, to show what the controls' size costs in memory traffic.
#include "KilnUI/Controls/Anim/Easing.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kSlides = 10000;
constexpr float kFrame = 1.0f / 60.0f;

float SlideSpeed(int i)
{
    return 0.05f + 0.0001f * static_cast<float>(i % 97);
}

std::vector<std::unique_ptr<KilnUI::SlideAnim>> MakeSlides()
{
    std::vector<std::unique_ptr<KilnUI::SlideAnim>> slides;
    slides.reserve(kSlides);
    for (int i = 0; i < kSlides; ++i)
    {
        auto slide = std::make_unique<KilnUI::SlideAnim>();
        slide->SetEndVal(100.0f, -50.0f);
        slide->SetSpeed(SlideSpeed(i));
        slide->SetFunction(KilnUI::ANIM_OUT_QUAD);
        slide->Initialize();
        slides.push_back(std::move(slide));
    }
    return slides;
}

void BM_Anim_SlideUpdate(benchmark::State& state)
{
    std::vector<std::unique_ptr<KilnUI::SlideAnim>> slides = MakeSlides();
    for (auto _ : state)
    {
        for (auto& slide : slides)
            slide->Update(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlides);
}
BENCHMARK(BM_Anim_SlideUpdate);

void BM_Anim_PlainLoopSameControls(benchmark::State& state)
{
    std::vector<std::unique_ptr<KilnUI::SlideAnim>> slides = MakeSlides();
    std::vector<float> progress(kSlides, 0.0f);
    std::vector<float> speed(kSlides);
    for (int i = 0; i < kSlides; ++i)
        speed[size_t(i)] = SlideSpeed(i);
    int32_t function = KilnUI::ANIM_OUT_QUAD;
    benchmark::DoNotOptimize(function);
    for (auto _ : state)
    {
        for (size_t i = 0; i < slides.size(); ++i)
        {
            float& p = progress[i];
            p += kFrame * speed[i];
            if (p >= 1.0f)
                p = 0.0f;
            const float v = KilnUI::Ease(function, p, 2.0f);
            slides[i]->SetOffsetVal(100.0f * v, -50.0f * v);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlides);
}
BENCHMARK(BM_Anim_PlainLoopSameControls);

void BM_Anim_PlainLoopPacked(benchmark::State& state)
{
    struct Plain
    {
        float progress = 0.0f;
        float speed = 1.0f;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::vector<Plain> slides(kSlides);
    for (int i = 0; i < kSlides; ++i)
        slides[size_t(i)].speed = SlideSpeed(i);
    int32_t function = KilnUI::ANIM_OUT_QUAD;
    benchmark::DoNotOptimize(function); // the easing is looked up at run time, as the controls do
    for (auto _ : state)
    {
        for (Plain& slide : slides)
        {
            slide.progress += kFrame * slide.speed;
            if (slide.progress >= 1.0f)
                slide.progress = 0.0f;
            const float v = KilnUI::Ease(function, slide.progress, 2.0f);
            const float x = std::trunc(100.0f * v);
            const float y = std::trunc(-50.0f * v);
            if (x != slide.x || y != slide.y)
                slide.x = x, slide.y = y;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlides);
}
BENCHMARK(BM_Anim_PlainLoopPacked);
} // namespace
