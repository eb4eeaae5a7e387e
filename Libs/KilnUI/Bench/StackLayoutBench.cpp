// One stacking pass over 10,000 children against a plain loop over the same children that adds
// each height and the spacing. Both run in turn in one benchmark and it reports the quotient of
// the summed times ("ratio").
// - DownStackOverPlainLoop is the goal case (ratio at most 2): a down stack without wrapping
//   does exactly the plain loop's work (each child's height plus the spacing) and then places
//   the child and widens the bounds, so the ratio is the price of the layout itself.
// - StackPassOverPlainLoop, a right stack wrapping every 100 pixels, is reported beside it: it
//   also ends a row every few children, work the plain loop has no counterpart for.
#include "KilnUI/Controls/Containers/StackLayout.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
struct StackBenchData
{
    std::vector<KilnUI::StackChild> children;
    std::vector<ZhqVector2> positions;
    KilnUI::StackSettings settings;

    StackBenchData() : children(10000), positions(10000)
    {
        for (size_t i = 0; i < children.size(); ++i)
        {
            KilnUI::StackChild& c = children[i];
            c.size = ZhqVector2(float(5 + i % 7), float(3 + i % 5));
            c.totalSize = c.size;
            c.visMax = c.size;
        }
        settings.padding = ZhqVector2(2.0f, 2.0f);
    }
};

float PlainHeights(const StackBenchData& data)
{
    float y = 0.0f;
    for (const KilnUI::StackChild& c : data.children)
        y += c.size.y + data.settings.padding.y;
    return y;
}

void RunPassAgainstPlainLoop(benchmark::State& state, StackBenchData& data)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration pass{}, plain{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const KilnUI::StackPassResult r = KilnUI::RunStackPass(
            data.settings, data.children.data(), data.children.size(), data.positions.data(), ZhqVector2());
        benchmark::DoNotOptimize(r);
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(PlainHeights(data));
        const Clock::time_point end = Clock::now();
        pass += middle - start;
        plain += end - middle;
    }
    const double plainTicks = double(plain.count());
    state.counters["ratio"] = plainTicks > 0 ? double(pass.count()) / plainTicks : 0.0;
}

// The goal case: growth down, no wrapping, default settings but the spacing.
void DownStackOverPlainLoop(benchmark::State& state)
{
    StackBenchData data;
    RunPassAgainstPlainLoop(state, data);
}
BENCHMARK(DownStackOverPlainLoop)->Unit(benchmark::kMicrosecond);

// A right stack wrapping down every 100 pixels (about nine children a row).
void StackPassOverPlainLoop(benchmark::State& state)
{
    StackBenchData data;
    data.settings.growth = static_cast<int32_t>(KilnUI::StackType::Right);
    data.settings.wrapGrowth = static_cast<int32_t>(KilnUI::StackType::Down);
    data.settings.wrapLimit = 100.0f;
    RunPassAgainstPlainLoop(state, data);
}
BENCHMARK(StackPassOverPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
