// UpdatePosition of 10,000 world anchors against a plain loop that multiplies the same points
// by the same view-projection matrix. The goal: at most twice the plain loop. Anchors spread
// over a 1280 x 720 UI area seen through a perspective camera, one copy of the map.
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/WorldViewState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
constexpr int kAnchors = 10000;

struct AnchorField
{
    std::vector<KilnUI::WorldAnchorControl*> anchors;
    std::vector<ZhqVector3> points;

    AnchorField()
    {
        KilnUI::GetScreenMetrics().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        ZhqMatrixRow view;
        ZhqMatrixRow::LookAt(view, ZhqVector3{0, -40, 60}, ZhqVector3{0, 0, 0}, ZhqVector3{0, 0, 1});
        ZhqMatrixRow projection;
        ZhqMatrixRow::PerspectiveFov(projection, 0.8f, 1280.0f / 720.0f, 1.0f, 500.0f);
        const ZhqVector3 offset{0, 0, 0};
        KilnUI::GetWorldViewState().Publish(1, &offset, &view, projection);
        for (int i = 0; i < kAnchors; ++i)
        {
            KilnUI::WorldAnchorControl* anchor = KilnUI::WorldAnchorControl::Create();
            anchor->SetSizeVal(20, 10);
            const ZhqVector3 point{float(i % 100) * 0.4f - 20.0f, float(i / 100) * 0.4f - 20.0f, 0.0f};
            anchor->SetWorldPosition(point);
            anchors.push_back(anchor);
            points.push_back(point);
        }
    }
    ~AnchorField()
    {
        for (KilnUI::WorldAnchorControl* anchor : anchors)
            anchor->DestroyControl();
        KilnUI::GetWorldViewState().Clear();
        KilnUI::ResetClassCachesForTests();
    }
    void UpdateAll()
    {
        for (KilnUI::WorldAnchorControl* anchor : anchors)
            anchor->UpdatePosition();
        benchmark::DoNotOptimize(anchors[0]->GetOffset());
    }
    float PlainLoop() const
    {
        const ZhqMatrixRow& m = KilnUI::GetWorldViewState().copyViewProjections[0];
        float sum = 0.0f;
        for (const ZhqVector3& p : points)
        {
            const float x = p.x * m.mRow0.x + p.y * m.mRow1.x + p.z * m.mRow2.x + m.mRow3.x;
            const float y = p.x * m.mRow0.y + p.y * m.mRow1.y + p.z * m.mRow2.y + m.mRow3.y;
            const float w = p.x * m.mRow0.w + p.y * m.mRow1.w + p.z * m.mRow2.w + m.mRow3.w;
            sum += x / w + y / w;
        }
        return sum;
    }
};

void UpdateWorldAnchors(benchmark::State& state)
{
    AnchorField field;
    for (auto _ : state)
        field.UpdateAll();
}
BENCHMARK(UpdateWorldAnchors)->Unit(benchmark::kMicrosecond);

void PlainProjectionLoop(benchmark::State& state)
{
    AnchorField field;
    for (auto _ : state)
        benchmark::DoNotOptimize(field.PlainLoop());
}
BENCHMARK(PlainProjectionLoop)->Unit(benchmark::kMicrosecond);

// Both in turn, each timed on its own; "ratio" is the quotient of the summed times (goal: at
// most 2), steadier than comparing the two benchmarks above on a shared machine.
void AnchorsOverPlainLoop(benchmark::State& state)
{
    AnchorField field;
    using Clock = std::chrono::steady_clock;
    Clock::duration anchors{}, plain{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        field.UpdateAll();
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(field.PlainLoop());
        const Clock::time_point end = Clock::now();
        anchors += middle - start;
        plain += end - middle;
    }
    const double plainTicks = double(plain.count());
    state.counters["ratio"] = plainTicks > 0 ? double(anchors.count()) / plainTicks : 0.0;
}
BENCHMARK(AnchorsOverPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
