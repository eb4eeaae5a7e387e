// ReprocessAnchoring of a 10,000-control tree (100 panels of 99 children, anchored in turn
// left, centre and right) against a plain recursive walk that adds each control's offset to
// its parent's. The goal: at most twice the plain walk.
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
struct Tree
{
    KilnUI::ControlBase* root = nullptr;

    Tree()
    {
        root = KilnUI::ControlBase::Create();
        root->SetSizeVal(1280, 720);
        const char* anchors[] = {"L,T", "C,C", "R,B"};
        for (int p = 0; p < 100; ++p)
        {
            KilnUI::ControlBase* panel = KilnUI::ControlBase::Create();
            panel->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
            root->AddChild(panel);
            panel->SetSizeVal(400, 300);
            panel->SetOffsetVal(float(p % 10) * 5, float(p / 10) * 5);
            for (int c = 0; c < 99; ++c)
            {
                KilnUI::ControlBase* child = KilnUI::ControlBase::Create();
                child->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
                panel->AddChild(child);
                child->SetAnchor(anchors[c % 3]);
                child->SetSizeVal(20, 10);
                child->SetOffsetVal(float(c % 7), float(c % 5));
            }
        }
    }
    ~Tree()
    {
        root->DestroyControl();
        KilnUI::ResetClassCachesForTests();
    }
};

float PlainWalk(const KilnUI::ControlBase* control, float parentX)
{
    const float x = parentX + control->GetOffset().x;
    float sum = x;
    for (int32_t i = 0; i < control->GetNumChildren(); ++i)
        sum += PlainWalk(control->GetChildAt(i), x);
    return sum;
}

void ReprocessAnchoring(benchmark::State& state)
{
    Tree tree;
    for (auto _ : state)
    {
        tree.root->ReprocessAnchoring();
        benchmark::DoNotOptimize(tree.root->GetChildAt(0)->GetAnchoredOffset());
    }
}
BENCHMARK(ReprocessAnchoring)->Unit(benchmark::kMicrosecond);

void PlainRecursiveWalk(benchmark::State& state)
{
    Tree tree;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainWalk(tree.root, 0.0f));
}
BENCHMARK(PlainRecursiveWalk)->Unit(benchmark::kMicrosecond);

// Both passes in turn over the same tree, each timed on its own: on a shared machine the two
// benchmarks above run under different loads, so their quotient wanders; this one reports
// the quotient of the summed times ("ratio", the goal is at most 2).
void AnchoringOverPlainWalk(benchmark::State& state)
{
    Tree tree;
    using Clock = std::chrono::steady_clock;
    Clock::duration anchoring{}, plain{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        tree.root->ReprocessAnchoring();
        benchmark::DoNotOptimize(tree.root->GetChildAt(0)->GetAnchoredOffset());
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(PlainWalk(tree.root, 0.0f));
        const Clock::time_point end = Clock::now();
        anchoring += middle - start;
        plain += end - middle;
    }
    const double plainTicks = double(plain.count());
    state.counters["ratio"] = plainTicks > 0 ? double(anchoring.count()) / plainTicks : 0.0;
}
BENCHMARK(AnchoringOverPlainWalk)->Unit(benchmark::kMicrosecond);
} // namespace
