// A mouse move routed by the UI manager through a root context of 10,000 visible controls
// (100 panels of 99 children, none under the pointer takes the move) against a plain
// recursive walk that calls TestHit on the same controls. The goal: at most twice the plain
// walk.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Sets up a root context with overlapping panels and their children, then times how a pointer
// event is handled by the manager and by a bare recursive hit test. The constructor makes the
// manager global before it creates controls, and lays out the tree before it hands the root to the
// manager. Both benchmarks build their own tree and use the point 300, 200, which lies inside many
// panels at once: panel 12, for one, spans 160 to 560 across and 40 to 340 down.
struct RoutingTree
{
    std::unique_ptr<KilnUI::KilnUI_UIManager> manager;
    KilnUI::ContextBase* root = nullptr;

    RoutingTree()
    {
        manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
        manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        root = KilnUI::ContextBase::Create();
        root->SetSizeVal(1280, 720);
        for (int p = 0; p < 100; ++p)
        {
            KilnUI::ControlBase* panel = KilnUI::ControlBase::Create();
            panel->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
            root->AddChild(panel);
            panel->SetSizeVal(400, 300);
            panel->SetOffsetVal(float(p % 10) * 80, float(p / 10) * 40);
            for (int c = 0; c < 99; ++c)
            {
                KilnUI::ControlBase* child = KilnUI::ControlBase::Create();
                child->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
                panel->AddChild(child);
                child->SetSizeVal(20, 10);
                child->SetOffsetVal(float(c % 11) * 30, float(c / 11) * 12);
            }
        }
        // Runs once every size and offset is set, since PlainHitWalk reads the anchored offsets
        // and not the values given above.
        root->ReprocessAnchoring();
        manager->AddRootContext(root);
        // Same point as the event in RouteMouseMove, so the pointer stays where it is from the
        // first iteration on.
        manager->SetMousePos(300, 200);
    }
    ~RoutingTree()
    {
        // The root leaves the manager before it is destroyed, so the manager isn't left with a
        // dead pointer. The manager is held by pointer so that it can be deleted before the class
        // caches are reset.
        manager->RemoveRootContext(root);
        root->DestroyControl();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        manager.reset();
        KilnUI::ResetClassCachesForTests();
    }
};

// Tests every control without pruning: a miss on a panel still descends into its children, which
// makes 10,001 TestHit calls with the root. Returns the number of hits. Origin is the summed
// offset of the ancestors, so a panel at 160, 40 under a root at zero passes 160, 40 to its
// children.
int32_t PlainHitWalk(KilnUI::ControlBase* control, const ZhqVector2& point, const ZhqVector2& origin)
{
    int32_t hits = control->TestHit(point, origin) ? 1 : 0;
    const ZhqVector2& offset = control->GetAnchoredOffset();
    const ZhqVector2 inner(origin.x + offset.x, origin.y + offset.y);
    // Goes from the last child to the first; with no children the body never runs. The order has
    // no effect on the count.
    for (int32_t i = control->GetNumChildren(); i-- > 0;)
        hits += PlainHitWalk(control->GetChildAt(i), point, inner);
    return hits;
}

void RouteMouseMove(benchmark::State& state)
{
    RoutingTree tree;
    const KilnUI::InputStruct move = KilnUI::InputStruct::Pointer(12, 300, 200);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.manager->ProcessInput(move));
}
BENCHMARK(RouteMouseMove)->Unit(benchmark::kMicrosecond);

void PlainTestHitWalk(benchmark::State& state)
{
    RoutingTree tree;
    const ZhqVector2 point(300, 200);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainHitWalk(tree.root, point, KilnUI::ControlBase::NO_OFFSET));
}
BENCHMARK(PlainTestHitWalk)->Unit(benchmark::kMicrosecond);
} // namespace
