// Refitting 1,000 wall runs of 10 units against evaluating the same Bezier chains directly at
// as many points as the fits give (21 a run), in the same run. No goal: the fit samples each
// chain a hundred times and evaluates it three more times a unit by its nature; the ratio says
// what that costs over plain evaluation.
#include "Graphics/WorldView/Landmarks/WallCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kRuns = 1000;

// Gently bent chains of five segments, about ten units long, each a little different.
std::vector<std::vector<ZhqVector3>> Curves()
{
    std::vector<std::vector<ZhqVector3>> curves(kRuns);
    for (int r = 0; r < kRuns; ++r)
        for (int i = 0; i <= 10; ++i)
        {
            const float x = static_cast<float>(i) * 1.0f;
            const float bend = std::sin(static_cast<float>(i + r) * 0.3f) * 0.4f;
            curves[r].push_back({x, static_cast<float>(r) * 3.0f + bend, 0.1f * static_cast<float>(i)});
        }
    return curves;
}

void WallRunRefit(benchmark::State& state)
{
    const auto curves = Curves();
    WorldView::ResampledWallCurve out;
    for (auto _ : state)
        for (const auto& curve : curves)
        {
            WorldView::WallCurveMath::Resample(curve.data(), curve.size(), 1.0f, out);
            benchmark::DoNotOptimize(out.points.data());
        }
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(WallRunRefit);

void WallRunDirectEvaluation(benchmark::State& state)
{
    const auto curves = Curves();
    for (auto _ : state)
        for (const auto& curve : curves)
            for (int k = 0; k <= 20; ++k)
            {
                const WorldView::WallCurvePoint at =
                    WorldView::WallCurveMath::Evaluate(curve, static_cast<float>(k) / 20.0f);
                benchmark::DoNotOptimize(at);
            }
    state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(WallRunDirectEvaluation);
} // namespace
