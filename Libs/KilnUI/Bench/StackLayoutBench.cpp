// One stacking pass over 10,000 children (a right stack wrapping every 100 pixels) against a
// plain loop over the same children that adds each height and the spacing. Both run in turn
// in one benchmark and it reports the quotient of the summed times ("ratio", the goal is at
// most 2).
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
        settings.growth = static_cast<int32_t>(KilnUI::StackType::Right);
        settings.wrapGrowth = static_cast<int32_t>(KilnUI::StackType::Down);
        settings.wrapLimit = 100.0f;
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

void StackPassOverPlainLoop(benchmark::State& state)
{
    StackBenchData data;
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
BENCHMARK(StackPassOverPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
