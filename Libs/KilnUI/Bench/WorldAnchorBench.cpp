// UpdatePosition of 10,000 world anchors against a plain loop that takes the same points (read
// from the anchors) through the same matrices: the copy's view matrix, the projection, the
// divide. The goal: at most twice the plain loop. Anchors spread over a 1280 x 720 UI area
// seen through a perspective camera, one copy of the map, the camera still.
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
    // Each anchor's point through the copy's view matrix and the projection, then the divide.
    float PlainLoop() const
    {
        const KilnUI::WorldViewState& state = KilnUI::GetWorldViewState();
        const ZhqMatrixRow& v = state.copyViews[0];
        const ZhqMatrixRow& m = state.projection;
        float sum = 0.0f;
        for (const KilnUI::WorldAnchorControl* anchor : anchors)
        {
            const ZhqVector3 p = anchor->GetWorkingWorldPosition();
            const float vx = p.x * v.mRow0.x + p.y * v.mRow1.x + p.z * v.mRow2.x + v.mRow3.x;
            const float vy = p.x * v.mRow0.y + p.y * v.mRow1.y + p.z * v.mRow2.y + v.mRow3.y;
            const float vz = p.x * v.mRow0.z + p.y * v.mRow1.z + p.z * v.mRow2.z + v.mRow3.z;
            const float vw = p.x * v.mRow0.w + p.y * v.mRow1.w + p.z * v.mRow2.w + v.mRow3.w;
            const float x = vx * m.mRow0.x + vy * m.mRow1.x + vz * m.mRow2.x + vw * m.mRow3.x;
            const float y = vx * m.mRow0.y + vy * m.mRow1.y + vz * m.mRow2.y + vw * m.mRow3.y;
            const float w = vx * m.mRow0.w + vy * m.mRow1.w + vz * m.mRow2.w + vw * m.mRow3.w;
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
